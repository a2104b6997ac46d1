// The keyboard alone works the tree as a tree: it is one tab stop (the line last focused), Up
// and Down go from line to line as shown, Right opens a folder or enters it, Left closes it or
// goes to the folder around, Home and End, Space and Enter open and close a folder. The focused
// line shows a focus ring and stands whole between the toolbar and the bottom of the window.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before } from 'node:test';
import {
  expectTree, FILTER, fill, folderStates, handMade, openFolders, openPage, sample, startBrowser, test,
  visibleTitles, waitFor, waitForEqual, waitForFolder,
} from './support.js';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

/**
 * The focused element: its id or a tree line's text, the folder number when it is a folder's
 * anchor, whether it shows a focus ring, and whether it stands whole below the toolbar and
 * above the bottom of the window.
 */
const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  const img = a && a.tagName === 'A' && a.querySelector(':scope > img[id^="img"]');
  const style = getComputedStyle(a);
  const box = a.getBoundingClientRect();
  const edge = document.getElementById('qm-bar').getBoundingClientRect().bottom;
  return {
    name: a.id || a.textContent.trim(),
    n: img ? Number(img.id.slice(3)) : null,
    ring: a.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1,
    inView: box.top >= edge - 0.5 && box.bottom <= window.innerHeight + 0.5,
  };
});

/** Waits until the focused line stands whole in view (the window may scroll smoothly). */
const inView = (page) => waitFor(page, 'the focused line in view', () => focused(page), (now) => now.inView);

/** Tabs from the page's start to the tree: the filter, Expand all, Collapse all, the tree. */
async function tabIntoTree(page) {
  const order = [];
  for (let i = 0; i < 4; i++) {
    await page.press('Tab');
    order.push((await focused(page)).name);
  }
  return order;
}

const exports = [handMade('nested.html'), sample('safari-1.html'), sample('netscape-1.html'),
  sample('ie-1.html')];

for (const file of exports) {
  test(`${path.basename(file)}: Down and Right open every folder, the focus always in view`, async () => {
    const view = await openPage(browser, file);
    const { page } = view;
    const folders = (await folderStates(page)).map((s) => s.n);
    assert.ok(folders.length > 0);
    const anchors = await page.evaluate(() => document.querySelectorAll('a[href]').length);
    await tabIntoTree(page);
    const opened = [];
    // Every anchor once: each folder is opened as it comes, so what it holds comes next.
    for (let presses = 0; presses <= anchors; presses++) {
      const now = await inView(page);
      assert.ok(now.ring, `${now.name} shows where the focus is: ${JSON.stringify(now)}`);
      if (now.n !== null && !opened.includes(now.n)) {
        await page.press('ArrowRight');
        await waitForFolder(page, now.n, true);
        opened.push(now.n);
      }
      await page.press('ArrowDown');
    }
    assert.deepEqual(opened, folders, 'folders opened from the keyboard, in page order');
    await waitForEqual(page, 'every folder open', openFolders, expectTree(folders));
    // Back up to the top line by line, the focus in view at every stop.
    for (let presses = 0; presses < anchors; presses++) {
      await page.press('ArrowUp');
      await inView(page);
    }
    await view.assertClean();
  });
}

test('the tree is one tab stop, and its keys move, open and close as a tree\'s do', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  const name = async () => (await focused(page)).name;
  assert.deepEqual(await tabIntoTree(page), ['qm-filter', 'qm-expand', 'qm-collapse', 'Morning news']);
  // [key, the focused line after it, the open folders after it]
  const steps = [
    ['ArrowUp', 'Morning news', []],
    ['ArrowDown', 'Projects', []],
    ['ArrowRight', 'Projects', [1]],
    ['ArrowRight', 'Issue board', [1]],
    ['ArrowDown', 'Garden', [1]],
    ['Space', 'Garden', [1, 2]],
    ['ArrowDown', 'Seed catalogue', [1, 2]],
    ['ArrowLeft', 'Garden', [1, 2]],
    ['ArrowLeft', 'Garden', [1]],
    ['ArrowLeft', 'Projects', [1]],
    ['Enter', 'Projects', []],
    ['End', 'Empty drawer', []],
    ['ArrowRight', 'Empty drawer', [7]],
    ['ArrowRight', 'Empty drawer', [7]],
    ['Home', 'Morning news', [7]],
    ['ArrowDown', 'Projects', [7]],
  ];
  for (const [key, line, open] of steps) {
    await page.press(key);
    await waitForEqual(page, `${key}: the folders`, openFolders, expectTree(open));
    assert.equal(await name(), line, `${key}: the focus`);
  }
  // Shift+Tab leaves the tree for the toolbar; Tab comes back to the line it left.
  await page.press('Shift+Tab');
  assert.equal(await name(), 'qm-collapse');
  await page.press('Tab');
  assert.equal(await name(), 'Projects');
  // A folder closed around the tab stop takes it.
  await page.press('ArrowRight');
  await page.press('ArrowRight');
  assert.equal(await name(), 'Issue board');
  await page.evaluate(() => document.getElementById('qm-collapse').click());
  await waitForFolder(page, 1, false);
  await page.focus('#qm-collapse');
  await page.press('Tab');
  assert.equal(await name(), 'Projects');
  await view.assertClean();
});

// Type-ahead: letters typed on a line go to the next line shown whose title starts with them.
test('typed letters go to the next line shown that starts with them, in any case and accent', async () => {
  const view = await openPage(browser, handMade('letters.html'));
  const { page } = view;
  const name = async () => (await focused(page)).name;
  await tabIntoTree(page);
  assert.equal(await name(), 'Morning news');
  // [keys pressed (typed quickly one after the other), the focused line after them]
  const steps = [
    // The same letter again goes on from line to line; the lines of the closed Garden are passed
    // over, and after the last it goes on from the top.
    [['g'], 'Garden'],
    [['g'], 'Geography'],
    [['G'], 'Gallery'],
    [['g'], 'Garden'],
    // Another key ends what was typed; letters typed quickly make a longer start, from the line
    // reached on.
    [['Home', 'g', 'e'], 'Geography'],
    [['Home', 'g', 'a', 'l'], 'Gallery'],
    [['Home', 'l', 'o', 'd', 'z'], 'Łódź city guide'],
    [['Home', 'e'], 'Éclairs'],
    [['End', 's', 't', 'r', 'a', 's', 's'], 'Straße der Pariser Kommune'],
    [['End', 'm'], 'Morning news'],
    // What no line starts with moves nothing.
    [['q'], 'Morning news'],
    // An open folder's lines are reached.
    [['ArrowDown', 'ArrowRight', 'g'], 'Gear list'],
    [['g'], 'Ginger tea'],
    // Space still opens and closes a folder, "/" goes to the filter.
    [['ArrowLeft', 'Space'], 'Garden'],
  ];
  for (const [keys, line] of steps) {
    for (const key of keys) await page.press(key);
    await inView(page);
    assert.equal(await name(), line, keys.join(' '));
  }
  await waitForEqual(page, 'Garden closed by Space', openFolders, expectTree([]));
  // AltGr, with which a Polish keyboard under Windows types "ł", comes as Ctrl and Alt held
  // together: the letter is typed. Ctrl and Alt without it are a shortcut, left alone.
  const chord = (key, altGraph) => page.evaluate(([key, altGraph]) => document.activeElement.dispatchEvent(
    new KeyboardEvent('keydown', { key, ctrlKey: true, altKey: true, modifierAltGraph: altGraph, bubbles: true, cancelable: true })),
  [key, altGraph]);
  await chord('g', false);
  assert.equal(await name(), 'Garden', 'Ctrl+Alt+G');
  // (WebKit makes no event that says AltGr is held.)
  if (await page.evaluate(() => new KeyboardEvent('keydown', { modifierAltGraph: true }).getModifierState('AltGraph'))) {
    await chord('ł', true);
    assert.equal(await name(), 'Łódź city guide', 'AltGr+ł');
  }
  await page.press('Home');
  await page.press('/');
  assert.equal(await name(), 'qm-filter');
  // Letters typed into the filter stay there.
  await page.type('gal');
  await waitForEqual(page, 'the filter typed into', () => page.evaluate(() => document.getElementById('qm-filter').value), 'gal');
  assert.equal(await name(), 'qm-filter');
  await view.assertClean();
});

test('letters typed slowly each start again; lines the filter hides are passed over', async () => {
  const view = await openPage(browser, handMade('letters.html'));
  const { page } = view;
  const name = async () => (await focused(page)).name;
  await tabIntoTree(page);
  await page.press('g');
  // Letters further apart than half a second are each a start of their own.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.press('e');
  assert.equal(await name(), 'Éclairs');
  // While filtering, only the lines left are reached.
  await fill(page, FILTER, 'ga');
  await waitForEqual(page, 'the filtered lines', visibleTitles, ['Garden', 'Gallery']);
  for (let k = 0; k < 3; k++) await page.press('Tab');
  assert.equal(await name(), 'Garden');
  // [key, the focused line after it]: Geography and Morning news are hidden.
  for (const [key, line] of [['g', 'Gallery'], ['g', 'Garden'], ['m', 'Garden']]) {
    await page.press(key);
    assert.equal(await name(), line, key);
  }
  await view.assertClean();
});
