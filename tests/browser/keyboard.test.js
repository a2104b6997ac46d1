// The keyboard alone works the tree as a tree: it is one tab stop (the line last focused), Up
// and Down go from line to line as shown, Right opens a folder or enters it, Left closes it or
// goes to the folder around, Home and End, Space and Enter open and close a folder. The focused
// line shows a focus ring and stands whole between the toolbar and the bottom of the window.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before } from 'node:test';
import {
  expectTree, folderStates, handMade, openFolders, openPage, sample, startBrowser, test, waitFor,
  waitForEqual, waitForFolder,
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
