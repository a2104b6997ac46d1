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
      const text = [...a.childNodes].filter((n) => !n.classList?.contains('qm-address')).map((n) => n.textContent).join('');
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

// On a phone's narrow screen long titles wrap, so a group coming near may turn out higher than
// the lines it was given: a jump to the end of the expanded tree stays at the end all the same
// (read at every frame for a second, once the first groups have come near).
for (const { what, file } of pages.slice(1)) {
  test(`${what}, a phone's width: a jump to the end stays there`, async () => {
    const view = await openPage(browser, file, { viewport: { width: 390, height: 844 } });
    const { page } = view;
    await clickButton(page, 'Expand all');
    await waitForEqual(page, 'every folder open', async () => (await openFolders(page)).unmarked.length === 0, true);
    const left = await page.run(`return new Promise((done) => {
      const root = document.documentElement, gaps = [];
      window.scrollTo({ top: root.scrollHeight, behavior: 'instant' });
      let frame = 0;
      (function next() {
        if (frame++ >= 2) gaps.push(Math.round(root.scrollHeight - window.innerHeight - window.scrollY));
        if (frame < 62) requestAnimationFrame(next); else done(gaps);
      })();
    });`);
    assert.ok(left.every((gap) => gap <= 1), `pixels left below the window, frame by frame: ${left.join(' ')}`);
    await view.assertClean();
  });
}

// Scrolling through the expanded tree: after a jump, no frame has a group on the screen whose
// lines are not drawn (read at every frame until the tenth), and scrolling by 500 px down or
// up moves the lines by exactly that, whether or not the engine anchors what it shows.
for (const { what, file } of pages.slice(1)) {
  test(`${what}: a jump draws its lines at once, and the lines move with the scrolling`, async () => {
    const view = await openPage(browser, file);
    const { page } = view;
    await clickButton(page, 'Expand all');
    await waitForEqual(page, 'every folder open', async () => (await openFolders(page)).unmarked.length === 0, true);
    for (const share of [0.3, 0.8, 0.55, 0.95, 0.1]) {
      const blank = await page.run(`return new Promise((done) => {
        const root = document.documentElement, frames = [];
        const undrawn = () => [...document.querySelectorAll('.qm-chunk.qm-far')].filter((g) => {
          const box = g.getBoundingClientRect();
          return box.height > 0 && box.bottom > 0 && box.top < window.innerHeight;
        }).length;
        window.scrollTo({ top: ${share} * (root.scrollHeight - window.innerHeight), behavior: 'instant' });
        (function next() {
          frames.push(undrawn());
          if (frames.length < 10) requestAnimationFrame(next); else done(frames);
        })();
      });`);
      // (The first reading is taken before any frame, right after the jump.)
      assert.deepEqual(blank.slice(1), new Array(9).fill(0), `groups undrawn on screen after a jump to ${share}, frame by frame`);
    }
    for (const step of [500, 500, 500, -500, -500, -500]) {
      const moved = await page.run(`return new Promise((done) => {
        const line = [...document.querySelectorAll('main a[href]')].find((a) => {
          const box = a.getBoundingClientRect();
          return box.height > 0 && box.top > window.innerHeight / 2 && box.bottom < window.innerHeight;
        });
        const top = line.getBoundingClientRect().top;
        window.scrollBy({ top: ${step}, behavior: 'instant' });
        let frame = 0;
        (function next() {
          if (++frame < 10) requestAnimationFrame(next);
          else done(Math.round(top - line.getBoundingClientRect().top));
        })();
      });`);
      // (The window itself may scroll by less: an engine that anchors what it shows makes up
      // for groups above the screen that come near at another height than they were given.)
      assert.ok(Math.abs(moved - step) <= 1, `a line moved ${moved} px when scrolling by ${step} px`);
    }
    await view.assertClean();
  });
}
