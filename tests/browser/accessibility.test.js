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
  startBrowser, test, textOf, waitFor, waitForEqual,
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
  if (page.linksNamed) {
    for (const { title } of await folderStates(page)) {
      await waitFor(page, `a link named "${title}"`, () => page.linksNamed(title), (n) => n > 0);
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
