// Where the reader is: the filter's first result stands just under the toolbar whatever the page
// was scrolled to, with the lines after it drawn; clearing the filter brings back the line the
// reader was at, at the same height in the window. On a real export and on generated pages of
// 20,000 links in the nested shapes (where only the groups near the screen are laid out).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { RARE_WORD, writeExport } from './bench/make_export.js';
import {
  clickButton, expectedFilter, FILTER, fill, folderStates, openFolders, openPage, sample,
  startBrowser, test, textOf, waitFor, waitForEqual,
} from './support.js';

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-place-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

/**
 * What the window shows of the tree, as drawn (no group laid out for the reading): the bottom
 * of the toolbar, and the lines between it and the bottom of the window, each with its index
 * among the tree's anchors, its title and the top of its box. Lines out of the layout are left
 * out first: those of a group far from the screen may be hidden="until-found", whose boxes
 * Chromium makes up when asked where they stand (each time at the cost of laying them out).
 */
const onScreen = (page) => page.evaluate(() => {
  const edge = document.getElementById('qm-bar').getBoundingClientRect().bottom;
  const lines = [];
  document.querySelectorAll('main a[href]').forEach((a, index) => {
    if (!a.checkVisibility()) return;
    const box = a.getBoundingClientRect();
    if (box.height > 0 && box.bottom > edge && box.top < window.innerHeight) {
      // The title, without the address that the filter may show after it.
      const text = [...a.childNodes].filter((n) => n.className !== 'qm-address').map((n) => n.textContent).join('');
      lines.push({ index, text, top: Math.round(box.top) });
    }
  });
  return { edge: Math.round(edge), lines };
});

/** Scrolls the window to `share` of the page's height, at once, and waits until it stays. */
async function scrollTo(page, share) {
  await page.evaluate((share) => window.scrollTo({
    top: share * (document.documentElement.scrollHeight - window.innerHeight), behavior: 'instant',
  }), share);
  let last = null;
  await waitFor(page, 'the window to settle', () => onScreen(page), (now) => {
    const same = JSON.stringify(now) === JSON.stringify(last);
    last = now;
    return same && now.lines.length > 0;
  });
  return last;
}

/**
 * Filters for `query` from where the window is and checks that the results start just under
 * the toolbar and fill the window; then clears the filter with Escape and checks that the
 * line the reader was at is back at its height.
 */
async function filterAndClear(page, query) {
  const place = (await onScreen(page)).lines[0];
  const expected = await expectedFilter(page, query);
  assert.ok(expected.entries.length > 0, `"${query}" matches`);
  await fill(page, FILTER, query);
  await waitForEqual(page, `the status for "${query}"`, () => textOf(page, '#qm-status'), expected.status);
  const shown = await waitFor(page, `the results of "${query}" on screen`, () => onScreen(page), ({ edge, lines }) =>
    lines.length >= Math.min(expected.entries.length, 10)
    && lines[0].top >= edge && lines[0].top <= edge + 16
    && lines.every((line, k) => line.text === expected.entries[k]));
  assert.equal(shown.lines[0].text, expected.entries[0]);

  await page.focus(FILTER);
  await page.press('Escape');
  await waitFor(page, `line ${place.index} back at ${place.top} px`, () => onScreen(page), ({ lines }) =>
    lines.some((line) => line.index === place.index && Math.abs(line.top - place.top) <= 1));
}

const real = sample('mozilla-1.html');
const pages = [
  { what: 'a real export', file: real, query: 'perl' },
  ...['chrome', 'folder', 'deep'].map((shape) => {
    const file = path.join(dir, `${shape}.html`);
    writeExport(file, 20000, shape);
    return { what: `20,000 links, ${shape} shape`, file, query: RARE_WORD };
  }),
];

for (const { what, file, query } of pages) {
  test(`${what}: the filter's results show under the toolbar, and clearing it keeps the place`, async () => {
    const view = await openPage(browser, file);
    const { page } = view;
    await clickButton(page, 'Expand all');
    await waitForEqual(page, 'every folder open', async () => (await openFolders(page)).unmarked.length === 0
      && (await folderStates(page)).every((s) => s.visible), true);
    // Far down the expanded tree, then once more from the end.
    for (const share of [0.7, 1]) {
      await scrollTo(page, share);
      await filterAndClear(page, query);
    }
    await view.assertClean();
  });
}
