// A flat export, as bookmark services write it: a few thousand links at the top level, most with
// a <DD> description under them, and the same links once more in one folder. The top level and
// the folder are each large enough to be drawn only near the screen; the filter, clearing it,
// Expand all and Collapse all (also while filtering) must still show exactly the entries that a plain reading of the
// rules over the page's own lines gives.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { RARE_WORD, writeExport } from './bench/make_export.js';
import {
  clickButton, expectTree, FILTER, fill, filterAsRead, openFolders, openPage, shownEntries,
  startBrowser, test, textOf, waitFor, waitForEqual,
} from './support.js';

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-flat-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
const flat = path.join(dir, 'flat.html');
const LINKS = 2500;
const made = writeExport(flat, LINKS, 'flat', { repeatInFolder: true });

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

/** Every entry's text in page order, and those at the top level. */
const allEntries = (page) => page.evaluate(() => {
  const anchors = [...document.querySelectorAll('a[href]')];
  return {
    all: anchors.map((a) => a.textContent),
    top: anchors.filter((a) => !a.parentElement.closest('div[id^="display"]')).map((a) => a.textContent),
  };
});

test('a flat export: its links and one folder, Expand all shows them all, Collapse all the top', async () => {
  const view = await openPage(browser, flat);
  const { page } = view;
  const { all, top } = await allEntries(page);
  // The descriptions are no entries: the links twice and the folder.
  assert.equal(made.folders, 1);
  assert.equal(all.length, 2 * LINKS + 1);
  assert.equal(top.length, LINKS + 1);
  assert.equal(await textOf(page, '#qm-status'), `${(2 * LINKS).toLocaleString('en')} links, 1 folder`);
  assert.deepEqual(await shownEntries(page), top, 'at first, the top level');

  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'the folder open', openFolders, expectTree([1]));
  await waitForEqual(page, 'every entry shown', shownEntries, all);
  await clickButton(page, 'Collapse all');
  await waitForEqual(page, 'the folder closed', openFolders, expectTree([]));
  await waitForEqual(page, 'the top level shown', shownEntries, top);
  await view.assertClean();
});

test('a flat export: the filter shows what a plain reading of its rule shows, and clearing it the tree as it was',
  async () => {
    const view = await openPage(browser, flat);
    const { page } = view;
    const status = () => textOf(page, '#qm-status');
    const summary = await status();
    // With the folder open, as a user may have left it.
    await clickButton(page, 'Expand all');
    await waitForEqual(page, 'the folder open', openFolders, expectTree([1]));
    const { all } = await allEntries(page);
    // A rare word, a common letter, part of an address, a word with an entity, the folder's own
    // title (everything in it stays shown), and no match.
    for (const query of [RARE_WORD, 'a', 'hub.io/', 'isn\'t', 'café', 'the same', 'zz no such']) {
      const expected = await filterAsRead(page, query);
      await waitForEqual(page, `the entries for "${query}"`, shownEntries, expected.entries);
    }
    await fill(page, FILTER, '');
    await waitFor(page, 'the summary', status, (text) => text === summary);
    await waitForEqual(page, 'the tree as it was', openFolders, expectTree([1]));
    await waitForEqual(page, 'every entry shown again', shownEntries, all);

    // Collapse all while filtering closes the folder within the results and keeps the query;
    // clearing then gives back the folder open.
    const rare = await filterAsRead(page, RARE_WORD);
    await clickButton(page, 'Collapse all');
    await waitForEqual(page, 'the folder closed', openFolders, expectTree([]));
    assert.equal(await page.evaluate((selector) => document.querySelector(selector).value, FILTER), RARE_WORD);
    // The matches at the top level, and the folder that holds the others.
    await waitForEqual(page, 'the matches at the top level', shownEntries,
      rare.entries.slice(0, rare.entries.indexOf('The same links') + 1));
    await fill(page, FILTER, '');
    await waitForEqual(page, 'the folder open again', openFolders, expectTree([1]));
    await waitForEqual(page, 'every entry shown again', shownEntries, all);
    await view.assertClean();
  });
