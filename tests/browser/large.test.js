// A generated export large enough that the page lays out only the folder blocks near the
// screen and writes the pictures' src attributes between frames: Expand all and Collapse all
// still reach every folder and picture, and the filter shows exactly what a plain reading of
// its rule over the page's own lines shows.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { writeExport } from './bench/make_export.js';
import {
  clickButton, expectedFilter, expectTree, FILTER, fill, folderStates, openFolders, openPage, shownEntries, startBrowser, test, textOf,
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


test('a large tree: the filter shows the matches, their folders and what matching folders hold',
  async () => {
    const view = await openPage(browser, large);
    const { page } = view;
    const status = () => textOf(page, '#qm-status');
    const summary = await status();
    // A title word, a folder name, part of an address, a word with an entity, and no match.
    for (const query of ['alpha 1', 'tools', 'hub.io/', 'isn\'t', 'café', 'zz no such']) {
      const expected = await expectedFilter(page, query);
      await fill(page, FILTER, query);
      await waitForEqual(page, `the status for "${query}"`, status, expected.status);
      // The pictures' src attributes may follow a few frames later.
      await waitForEqual(page, `the folders for "${query}"`, openFolders, expectTree(expected.open));
      assert.deepEqual(await shownEntries(page), expected.entries, query);
    }
    await fill(page, FILTER, '');
    await waitForEqual(page, 'the tree as it was', openFolders, expectTree([]));
    await waitFor(page, 'the summary', status, (text) => text === summary);
    await view.assertClean();
  });

/**
 * The height that every open block the browser may skip carries for those times, against what
 * the block shows when everything is laid out: the lines it shows (entries on screen in it,
 * and a line for each open empty folder; one at least) and its real height, which can only be
 * more (a long title takes two lines or three) or a little less (an empty folder's line is
 * lower). Returns the number of open blocks, the number
 * of those the browser may skip, and the skipped ones that differ, as { n, lines, given, real }
 * with heights in lines.
 */
const misjudgedBlocks = (page) => page.evaluate(() => {
  const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
  const open = [...document.querySelectorAll('div[id^="display"]')].filter((block) => block.checkVisibility());
  const skipped = open.filter((block) => getComputedStyle(block).contentVisibility === 'auto');
  const all = document.createElement('style');
  all.textContent = 'div[id^="display"], a { content-visibility: visible !important; }';
  document.head.append(all);
  // A line: the lowest line at the top with its margins, which the indentation text keeps apart.
  const top = [...document.querySelectorAll('a[href]')]
    .filter((a) => !a.parentElement.closest('div[id^="display"]') && a.checkVisibility());
  const line = Math.min(...top.map((a) => a.getBoundingClientRect().height)) +
    2 * parseFloat(getComputedStyle(top[0]).marginTop);
  const wrong = [];
  for (const block of skipped) {
    const shown = [...block.querySelectorAll('a[href]')].filter((a) => a.checkVisibility()).length +
      open.filter((inner) => block.contains(inner) && !inner.querySelector('a')).length;
    const lines = Math.max(shown, 1);
    const size = block.style.containIntrinsicBlockSize;
    const given = size.endsWith('rem') ? parseFloat(size) * rem / line : NaN;
    const real = block.getBoundingClientRect().height / line;
    if (!(Math.abs(given - lines) < 0.01 * lines && real > lines - 0.5)) {
      wrong.push({ n: Number(block.id.slice(7)), lines, given, real });
    }
  }
  all.remove();
  return { open: open.length, skipped: skipped.length, wrong };
});

/** The entries the browser lays out now: those in no block that it skips. */
const laidOut = (page) => page.evaluate(() => [...document.querySelectorAll('a[href]')]
  .filter((a) => a.checkVisibility({ contentVisibilityAuto: true })).length);

test('a large tree: the blocks the browser may skip carry the height of the lines they show', async () => {
  const view = await openPage(browser, large);
  const { page } = view;
  const all = (await folderStates(page)).map((s) => s.n);
  const check = async (what, expectedOpen) => {
    const { open, skipped, wrong } = await misjudgedBlocks(page);
    assert.equal(open, expectedOpen, what);
    // Those at the top at least, and never all of them: small ones are laid out with their parent.
    const top = await page.evaluate(() => [...document.querySelectorAll('div[id^="display"]')]
      .filter((block) => !block.parentElement.closest('div[id^="display"]') && block.checkVisibility()).length);
    assert.ok(skipped >= top && skipped < open, `${what}: ${skipped} of ${open} open blocks may be skipped`);
    assert.deepEqual(wrong, [], what);
    // The screen shows some 25 lines: whatever is open, the browser lays out a few screens of
    // them (with the lines it skips one by one), never a large part of the tree.
    await waitFor(page, `${what}: a few screens laid out`, laidOut, (n) => n < (made.links + made.folders) / 20);
  };
  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'every folder open', openFolders, expectTree(all));
  await check('everything open', all.length);

  // Closing a folder three levels down shortens it and every block around it.
  const deep = await page.evaluate(() => Number([...document.querySelectorAll('div[id^="display"]')]
    .find((block) => block.querySelector('a') &&
      block.parentElement.closest('div[id^="display"]')?.parentElement.closest('div[id^="display"]') &&
      !block.parentElement.closest('div[id^="display"]').parentElement.closest('div[id^="display"]')
        .parentElement.closest('div[id^="display"]')).id.slice(7)));
  await page.click(`#img${deep}`);
  await waitForEqual(page, 'one folder closed', openFolders, expectTree(all.filter((n) => n !== deep)));
  await check('one folder closed', all.length - 1);

  // The filter hides lines and closes folders.
  const expected = await expectedFilter(page, 'alpha 1');
  await fill(page, FILTER, 'alpha 1');
  await waitForEqual(page, 'the folders of the filter', openFolders, expectTree(expected.open));
  await check('filtered', expected.open.length);
  await view.assertClean();
});
