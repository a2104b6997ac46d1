// What assistive technology is told: folder pictures carry an empty text (the folder's title
// names the link), each folder anchor says whether its block is expanded (the tree checks of
// the other tests follow aria-expanded through every way of opening and closing), the filter's
// result is announced in a live region, and axe-core finds nothing in the real exports.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before } from 'node:test';
import {
  attributeOf, clickButton, FILTER, fill, folderStates, handMade, openPage, sample, settings,
  startBrowser, test, textOf, waitFor, waitForEqual, waitForFolder,
} from './support.js';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('folder pictures have an empty text, so a folder is named by its title alone', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  const alts = await page.evaluate(() =>
    [...document.querySelectorAll('img[id^="img"]')].map((img) => img.getAttribute('alt')));
  assert.deepEqual(alts, Array(7).fill(''));
  // The names a screen reader reads: the titles, with no picture's file name in them. Only
  // Chromium (its accessibility tree) and WebKit (WebDriver's computed label) tell a link's
  // name; puppeteer has no accessibility tree over BiDi.
  await clickButton(page, 'Expand all');
  if (page.entriesNamed) {
    for (const { title } of await folderStates(page)) {
      await waitFor(page, `an entry named "${title}"`, () => page.entriesNamed(title), (n) => n > 0);
    }
  }
  await view.assertClean();
});

test('the filter announces its result in a polite live region', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  const live = '[role="status"]';
  assert.equal(await attributeOf(page, live, 'aria-live'), 'polite');
  const summary = '7 links, 7 folders';
  await waitForEqual(page, 'the summary', () => textOf(page, live), summary);
  for (const [query, said] of [['lantern', '1 match'], ['example', '7 matches'],
    ['nothing like it', 'Nothing matches.'], ['', summary]]) {
    await fill(page, FILTER, query);
    await waitForEqual(page, `the status for "${query}"`, () => textOf(page, live), said);
  }
  await view.assertClean();
});

// axe-core's own rules over every real export in the states a user sees it, in light and dark
// colours: a finding of any impact fails.
const audits = fs.readdirSync(settings.samplesDir).filter((name) => name.endsWith('.html')).sort()
  .flatMap((name) => ['light', 'dark'].map((colorScheme) => ({ file: sample(name), colorScheme })));
const states = [
  { name: 'as opened', reach: async () => {} },
  { name: 'expanded', reach: (page) => clickButton(page, 'Expand all') },
  { name: 'filtered', reach: (page) => fill(page, FILTER, 'e') },
];

for (const { file, colorScheme } of audits) {
  test(`${path.basename(file)}, ${colorScheme}: axe-core finds nothing`,
    async () => {
      const view = await openPage(browser, file, { colorScheme });
      const { page } = view;
      await page.run(axeSource);
      for (const { name, reach } of states) {
        await reach(page);
        const found = await page.evaluate(async () => {
          const result = await window.axe.run(document, { resultTypes: ['violations'] });
          return result.violations.map((v) => ({
            id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')),
          }));
        });
        assert.deepEqual(found, [], `${name}: ${JSON.stringify(found)}`);
      }
      await view.assertClean();
    });
}

/**
 * The tree as its attributes tell it, against a plain reading of the page's lines: every line
 * a treeitem at the level of the blocks around it plus one, numbered among the lines of its
 * block, each block a group, all in one tree. With `shown`, the lines shown (while filtering)
 * numbered among those their block shows.
 */
const treeAsTold = (page, shown = false) => page.evaluate((shown) => {
  const lines = [...document.querySelectorAll('main a[href]')].filter((a) => !shown || a.checkVisibility());
  const blockOf = (a) => a.parentElement.closest('div[id^="display"]');
  const siblings = new Map();
  for (const a of lines) {
    if (!siblings.has(blockOf(a))) siblings.set(blockOf(a), []);
    siblings.get(blockOf(a)).push(a);
  }
  const wrong = [];
  for (const a of lines) {
    let depth = 1;
    for (let b = blockOf(a); b; b = b.parentElement.closest('div[id^="display"]')) depth++;
    const own = siblings.get(blockOf(a));
    const expected = `treeitem ${depth} ${own.indexOf(a) + 1}/${own.length}`;
    const told = `${a.getAttribute('role')} ${a.getAttribute('aria-level')} ${a.getAttribute('aria-posinset')}/${a.getAttribute('aria-setsize')}`;
    if (told !== expected) wrong.push(`${a.textContent}: ${told}, not ${expected}`);
  }
  const trees = document.querySelectorAll('main [role="tree"]');
  return {
    wrong,
    trees: trees.length,
    outside: trees.length === 1 ? lines.filter((a) => !trees[0].contains(a)).length : lines.length,
    groups: [...document.querySelectorAll('div[id^="display"]')].every((b) => b.getAttribute('role') === 'group'),
  };
}, shown);

for (const [file, query] of [[handMade('nested.html'), 'seed'], [sample('chrome-2.html'), 'python'],
  [sample('mozilla-1.html'), 'perl']]) {
  test(`${path.basename(file)}: every line is a treeitem with its level and place in its folder`, async () => {
    const view = await openPage(browser, file);
    const { page } = view;
    await clickButton(page, 'Expand all');
    const told = { wrong: [], trees: 1, outside: 0, groups: true };
    await waitForEqual(page, 'the tree as told', () => treeAsTold(page), told);
    // Filtering, each line shown is numbered among those its folder shows; cleared, as before.
    await fill(page, FILTER, query);
    await waitForEqual(page, 'the filtered tree as told', () => treeAsTold(page, true), told);
    await fill(page, FILTER, '');
    await clickButton(page, 'Expand all');
    await waitForEqual(page, 'the tree as told again', () => treeAsTold(page), told);
    await view.assertClean();
  });
}

// What the engine's own accessibility tree says of a link two folders down: Chromium's, through
// its protocol. Puppeteer has no accessibility tree over BiDi, and WebKit's driver tells no level
// (and a role of its own reading), so there the attributes above stand alone.
test('a link two folders down is a treeitem at level 3, inside the groups of its folders', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  await clickButton(page, 'Expand all');
  await waitForFolder(page, 2, true);
  if (page.accessibilityTree) {
    const nodes = await page.accessibilityTree();
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    const seed = nodes.find((node) => node.name?.value === 'Seed catalogue' && !node.ignored);
    assert.ok(seed, 'the link is in the accessibility tree');
    const property = (node, name) => node.properties?.find((p) => p.name === name)?.value.value;
    // (The protocol tells no position in the set: the attributes above show it.)
    assert.deepEqual({ role: seed.role.value, level: property(seed, 'level') }, { role: 'treeitem', level: 3 });
    const around = [];
    for (let node = byId.get(seed.parentId); node; node = byId.get(node.parentId)) {
      if (!node.ignored && !['generic', 'none'].includes(node.role?.value)) around.push(node.role.value);
    }
    assert.deepEqual(around.slice(0, 4), ['group', 'group', 'tree', 'main']);
    const garden = nodes.find((node) => node.name?.value === 'Garden' && !node.ignored);
    assert.deepEqual({ role: garden.role.value, level: property(garden, 'level'), expanded: property(garden, 'expanded') },
      { role: 'treeitem', level: 2, expanded: true });
  }
  await view.assertClean();
});

// The landmarks a screen reader lists: the toolbar is the banner, holding the page's heading, the
// search (the filter box and its two buttons, and nothing else) and the status; the tree is the
// main content. Read from the markup's roles in every engine, and from Chromium's own
// accessibility tree.
test('landmarks: a banner with the heading, a search with the filter and its buttons, the tree in main', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  const landmarks = await page.evaluate(() => {
    // The role an element has as a landmark: its own, or its tag's (a <header> at the top of
    // the body is the banner).
    const role = (el) => el.getAttribute('role') ||
      ({ MAIN: 'main', HEADER: el.parentElement === document.body ? 'banner' : null }[el.tagName] ?? null);
    const landmark = (el) => {
      const around = [];
      for (let p = el.parentElement; p; p = p.parentElement) {
        if (['banner', 'search', 'main', 'navigation', 'region', 'complementary', 'contentinfo'].includes(role(p))) around.push(role(p));
      }
      return around.join(' < ');
    };
    return {
      heading: landmark(document.querySelector('h1')),
      filter: landmark(document.getElementById('qm-filter')),
      buttons: [...document.querySelectorAll('button')].map(landmark),
      status: landmark(document.querySelector('[role="status"]')),
      tree: landmark(document.querySelector('[role="tree"]')),
      headings: document.querySelectorAll('h1, h2, h3, h4, h5, h6, [role="heading"]').length,
      searches: document.querySelectorAll('[role="search"], search').length,
    };
  });
  assert.deepEqual(landmarks, {
    heading: 'banner', filter: 'search < banner', buttons: ['search < banner', 'search < banner'],
    status: 'banner', tree: 'main', headings: 1, searches: 1,
  });
  if (page.accessibilityTree) {
    const nodes = await page.accessibilityTree();
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    const named = (node) => `${node.role?.value}${node.name?.value ? ` "${node.name.value}"` : ''}`;
    const landmarksAround = (node) => {
      const around = [];
      for (let p = byId.get(node.parentId); p; p = byId.get(p.parentId)) {
        if (['banner', 'search', 'main'].includes(p.role?.value)) around.push(p.role.value);
      }
      return around.join(' < ');
    };
    const seen = nodes.filter((node) => !node.ignored &&
      ['heading', 'searchbox', 'button', 'status', 'tree'].includes(node.role?.value))
      .map((node) => `${named(node)} in ${landmarksAround(node)}`).sort();
    // (The protocol's list is in no particular order.)
    assert.deepEqual(seen, [
      'heading "Bookmarks" in banner', 'searchbox "Filter bookmarks" in search < banner',
      'button "Expand all" in search < banner', 'button "Collapse all" in search < banner',
      'status in banner', 'tree "Bookmarks" in main',
    ].sort());
  }
  await view.assertClean();
});
