// A generated export large enough that the page lays out only what is near the screen and
// writes the pictures' src attributes between frames: Expand all and Collapse all still reach
// every folder and picture, the filter shows exactly what a plain reading of its rule over the
// page's own lines shows, and the page is as high as all its lines.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { RARE_WORD, writeExport } from './bench/make_export.js';
import {
  clickButton, expectedFilter, expectTree, FILTER, fill, filterAsRead, folderStates, openFolders, openPage, shownEntries,
  readLaidOut, startBrowser, test,
  textOf,
  waitFor, waitForEqual,
} from './support.js';

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-large-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
const large = path.join(dir, 'large.html');
const made = writeExport(large, 4000);

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('a large tree: Expand all shows every entry, Collapse all only the top', async () => {
  const view = await openPage(browser, large);
  const { page } = view;
  assert.ok(await page.evaluate(() => document.documentElement.classList.contains('qm-large')));
  // The pictures far from the screen get their src between frames after the start: every one.
  await waitForEqual(page, 'every picture written, closed', () => page.evaluate(() =>
    [...document.querySelectorAll('img[id^="img"]')].filter((img) => img.getAttribute('src') !== 'folder1.gif').length), 0);
  const all = (await folderStates(page)).map((s) => s.n);
  assert.equal(all.length, made.folders);
  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'every folder open', openFolders, expectTree(all));
  assert.equal((await shownEntries(page)).length, made.links + made.folders);
  await clickButton(page, 'Collapse all');
  await waitForEqual(page, 'every folder closed', openFolders, expectTree([]));
  const top = await page.evaluate(() => [...document.querySelectorAll('a[href]')]
    .filter((a) => !a.parentElement.closest('div[id^="display"]')).length);
  assert.equal((await shownEntries(page)).length, top);

  // A folder's link followed while the pictures' src attributes are still being written
  // (a folder with no folder inside, so that all the others stay on screen).
  const leaf = await page.evaluate(() => Number([...document.querySelectorAll('div[id^="display"]')]
    .find((block) => !block.querySelector('div[id^="display"]')).id.slice(7)));
  await page.evaluate((n) => {
    document.getElementById('qm-expand').click();
    Display(`display${n}`);
    ImageChange(`img${n}`);
  }, leaf);
  await waitForEqual(page, 'every folder open but one', openFolders,
    expectTree(all.filter((n) => n !== leaf)));
  await view.assertClean();
});

test('a large tree: Down walks the expanded tree line by line, past what was far from the screen, and Up back', async () => {
  const view = await openPage(browser, large);
  const { page } = view;
  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'every folder open', openFolders, expectTree((await folderStates(page)).map((s) => s.n)));
  const lines = await shownEntries(page);
  await page.evaluate(() => document.querySelector('main a[href]').focus());
  // The focused line, once it stands whole between the toolbar and the window's bottom.
  const focused = () => waitFor(page, 'the focused line in view', () => page.evaluate(() => {
    const a = document.activeElement;
    const box = a.getBoundingClientRect();
    const edge = document.getElementById('qm-bar').getBoundingClientRect().bottom;
    return { text: a.textContent, inView: box.top >= edge - 0.5 && box.bottom <= window.innerHeight + 0.5,
      top: box.top, bottom: box.bottom, edge, scrollY: window.scrollY };
  }), (now) => now.inView);
  // Some ten screens down, then back up.
  const down = [];
  for (let i = 1; i <= 300; i++) {
    await page.press('ArrowDown');
    down.push(await focused());
  }
  assert.deepEqual(down.map((f) => f.text), lines.slice(1, 301));
  const up = [];
  for (let i = 299; i >= 0; i--) {
    await page.press('ArrowUp');
    up.push(await focused());
  }
  assert.deepEqual(up.map((f) => f.text), lines.slice(0, 300).reverse());
  await view.assertClean();
});

test('a large tree: the filter shows the matches, their folders and what matching folders hold',
  async () => {
    const view = await openPage(browser, large);
    const { page } = view;
    const status = () => textOf(page, '#qm-status');
    const summary = await status();
    // Title words, a folder name, part of an address, a word with an entity, and no match.
    for (const query of ['alpha 1', 'tools', 'hub.io/', 'isn\'t', 'café', 'zz no such']) {
      const expected = await filterAsRead(page, query);
      // Far from the screen, the lines' marks follow a few frames later.
      await waitForEqual(page, `the entries for "${query}"`, shownEntries, expected.entries);
    }
    await fill(page, FILTER, '');
    await waitForEqual(page, 'the tree as it was', openFolders, expectTree([]));
    await waitFor(page, 'the summary', status, (text) => text === summary);
    await view.assertClean();
  });

/**
 * The page's height as the browser has it now, with the groups far from the screen standing in
 * for their lines, against its height with every line laid out (the scroll bar's truth), in
 * pixels, the height of one line, and the number of open blocks.
 */
const heights = async (page) => {
  const { given, line } = await page.evaluate(() => ({
    given: document.documentElement.scrollHeight,
    line: [...document.querySelectorAll('a.qm-link')].find((a) => a.checkVisibility()).offsetHeight,
  }));
  const { real, open } = await readLaidOut(page, () => ({
    real: document.documentElement.scrollHeight,
    // (A closed block may be laid out with nothing inside it: hidden="until-found".)
    open: [...document.querySelectorAll('div[id^="display"]')]
      .filter((block) => block.checkVisibility() && getComputedStyle(block).contentVisibility !== 'hidden').length,
  }));
  return { given, real, line, open };
};

/** The entries the browser lays out now. */
const laidOut = (page) => page.evaluate(() => [...document.querySelectorAll('a[href]')]
  .filter((a) => a.checkVisibility()).length);

test('a large tree: the browser lays out a few screens of it, and the page is as high as its lines', async () => {
  const view = await openPage(browser, large);
  const { page } = view;
  const all = (await folderStates(page)).map((s) => s.n);
  const check = async (what, expectedOpen) => {
    // The screen shows some 25 lines: whatever is open, the browser lays out a few screens of
    // them, never a large part of the tree.
    await waitFor(page, `${what}: a few screens laid out`, laidOut, (n) => n < (made.links + made.folders) / 20);
    // What it leaves out takes the room its lines take, so the scroll bar tells the truth: at
    // most a tenth less (long titles wrap onto a second line) and never more than two lines over.
    const { given, real, open } = await heights(page);
    assert.equal(open, expectedOpen, what);
    assert.ok(given >= 0.9 * real && given <= real + 64, `${what}: ${given} px high, ${real} px laid out`);
  };
  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'every folder open', openFolders, expectTree(all));
  await check('everything open', all.length);

  // Closing a folder three levels down (with links and no folder inside, so that every other
  // folder stays on screen) shortens it and every block around it.
  const deep = await page.evaluate(() => {
    const levels = (block) => {
      let n = 0;
      for (let b = block; b; b = b.parentElement.closest('div[id^="display"]')) n++;
      return n;
    };
    return Number([...document.querySelectorAll('div[id^="display"]')].find((block) =>
      levels(block) === 3 && block.querySelector('a') && !block.querySelector('div[id^="display"]')).id.slice(7));
  });
  await page.click(`#img${deep}`);
  await waitForEqual(page, 'one folder closed', openFolders, expectTree(all.filter((n) => n !== deep)));
  await check('one folder closed', all.length - 1);
  await view.assertClean();
});

test('a large tree: filtered, the page is as high as the lines it shows', async () => {
  const view = await openPage(browser, large);
  const { page } = view;
  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'every folder open', openFolders, expectTree((await folderStates(page)).map((s) => s.n)));
  await waitFor(page, 'a few screens laid out', laidOut, (n) => n < (made.links + made.folders) / 20);
  await heights(page);  // lays out every line once, as scrolling through the tree would
  // The filter hides lines and closes folders.
  // A word of ordinary titles: the lines the filter shows are one line high, as the groups far
  // from the screen count them (long titles that wrap are the lines they count short).
  const expected = await expectedFilter(page, RARE_WORD);
  await fill(page, FILTER, RARE_WORD);
  await waitForEqual(page, 'the folders of the filter', openFolders, expectTree(expected.open));
  await waitForEqual(page, 'the entries of the filter', shownEntries, expected.entries);
  await waitFor(page, 'filtered: a few screens laid out', laidOut, (n) => n < (made.links + made.folders) / 20);
  const { given, real, line, open } = await heights(page);
  assert.equal(open, expected.open.length);
  assert.ok(Math.abs(given - real) <= 2 * line, `filtered: ${given} px high, ${real} px laid out, lines of ${line} px`);
  await view.assertClean();
});

test('a large tree: typed letters go to the next line shown that starts with them, far from the screen too', async () => {
  const view = await openPage(browser, large);
  const { page } = view;
  // The line that has the focus, once it stands whole between the toolbar and the window's bottom.
  const focused = () => waitFor(page, 'the focused line in view', () => page.evaluate(() => {
    const a = document.activeElement;
    const box = a.getBoundingClientRect();
    const edge = document.getElementById('qm-bar').getBoundingClientRect().bottom;
    return { text: a.textContent, inView: box.top >= edge - 0.5 && box.bottom <= window.innerHeight + 0.5 };
  }), (now) => now.inView);
  // The first of `lines` from index `from` on, round from the top, that starts with `start`
  // (without case and accents: the titles' words are English, French, German, Japanese, Russian).
  const fold = (text) => text.normalize('NFKD').replace(/\p{M}/gu, '').toLowerCase();
  const firstFrom = (lines, from, start) => {
    for (let k = 0; k < lines.length; k++) {
      const line = lines[(from + k) % lines.length];
      if (fold(line).startsWith(start)) return line;
    }
    return null;
  };
  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'every folder open', openFolders, expectTree((await folderStates(page)).map((s) => s.n)));
  const lines = await shownEntries(page);
  await page.evaluate(() => document.querySelector('main a[href]').focus());
  // Words that start titles all over the tree, typed quickly: the first after the top line, far
  // down the tree; from the last line, on from the top.
  for (const [from, word] of [['Home', 'understanding'], ['End', 'how'], ['Home', 'weather'], ['End', 'zz']]) {
    await page.press(from);
    const start = (await focused()).text;
    await page.type(word);
    const expected = firstFrom(lines, (lines.indexOf(start) + 1) % lines.length, word) ?? start;
    assert.equal((await focused()).text, expected, `${from} ${word}`);
  }
  // Closed, the folders hide the lines inside them: only the top's are reached.
  await clickButton(page, 'Collapse all');
  await waitForEqual(page, 'every folder closed', openFolders, expectTree([]));
  await page.evaluate(() => document.querySelector('main a[href]').focus());
  const top = await shownEntries(page);
  await page.press('Home');
  await page.type('o');
  assert.equal((await focused()).text, firstFrom(top, 1, 'o'));
  await view.assertClean();
});
