// The browser's find in page on a large expanded tree, where the groups of lines far from the
// screen are out of the layout: on generated pages of 20,000 links in the nested shapes, titles
// from far groups near the start, the middle and the end are found, and a folder far from the
// screen that is revealed as the browser's find bar reveals a match comes near and into the
// window; in a tree of closed folders, a real export and 20,000 links, a link two folders down is
// found, and the folders around a match open as the find bar shows it. In Chromium only: there
// the page keeps far lines and closed blocks findable (hidden="until-found"); in Firefox and
// WebKit that would cost every closing of a block beyond its time (see FIND_FAR in the
// template), and their find reaches only the lines near the screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { writeExport } from './bench/make_export.js';
import {
  clickButton, engine, expectTree, FILTER, fill, folderStates, openFolders, openPage, sample, startBrowser, test,
  waitFor, waitForEqual,
} from './support.js';

const skip = engine === 'chromium' ? false
  : 'the page keeps far lines findable in Chromium only (FIND_FAR in the template)';

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-find-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

let browser;
before(async () => { if (!skip) browser = await startBrowser(); });
after(async () => { await browser?.close(); });

// The page makes the far groups' lines findable a few hundred lines a frame after Expand all:
// for 20,000 links that takes some seconds, more on a busy machine.
const FINDABLE_MS = 30000;

/**
 * Links whose titles stand once in the tree's text, each the first such at or after a share of
 * the tree's lines, in a group far from the screen: { index, title } with the index among the
 * tree's anchors.
 */
const farTitles = (page, shares) => page.evaluate((shares) => {
  const anchors = [...document.querySelectorAll('main a[href]')];
  const text = document.querySelector('main').textContent;
  const once = (s) => text.indexOf(s) === text.lastIndexOf(s);
  return shares.map((share) => {
    for (let i = Math.floor(share * anchors.length); i < anchors.length; i++) {
      const a = anchors[i], title = a.textContent;
      if (a.classList.contains('qm-link') && title.length >= 12 && a.closest('.qm-far') && once(title)) {
        return { index: i, title };
      }
    }
    return null;
  });
}, shares);

/** Runs the browser's find for `title` from the top of the page; returns whether it found it. */
const find = (page, title) => page.evaluate((title) => {
  window.getSelection().removeAllRanges();
  return window.find(title, true);
}, title);

/**
 * The number of a folder about `share` down the tree's folders whose line stands in a group far
 * from the screen, once the browser's find reaches that group's lines (they are
 * hidden="until-found" and no element around them plain hidden); null while none does.
 */
const farFolder = (page, share) => page.evaluate((share) => {
  const pictures = [...document.querySelectorAll('main a > img[id^="img"]')];
  for (let k = Math.floor(share * pictures.length); k < pictures.length; k++) {
    const lines = pictures[k].closest('.qm-lines[hidden]');
    if (lines && lines.getAttribute('hidden') === 'until-found' && !lines.parentElement.closest('[hidden=""]')) {
      return Number(pictures[k].id.slice(3));
    }
  }
  return null;
}, share);

/** Folder n's line as the window shows it: in a group near the screen, laid out, in the window. */
const folderShown = (page, n) => page.evaluate((n) => {
  const a = document.getElementById(`img${n}`).parentElement;
  const box = a.getBoundingClientRect();
  return { near: !a.closest('.qm-far'), inWindow: box.height > 0 && box.bottom > 0 && box.top < window.innerHeight };
}, n);

/**
 * Reveals folder n's line as the browser's find bar reveals a match (beforematch), by the page's
 * address naming its picture, and waits until the line is near and in the window; then forgets
 * the address. The jump is instant, as the page's own are: a smooth scroll's end is fixed before
 * the groups it passes take their real heights.
 */
async function revealAsFind(page, n) {
  await page.evaluate((n) => {
    document.documentElement.style.scrollBehavior = 'auto';
    window.location.hash = `#img${n}`;
  }, n);
  await waitFor(page, `folder ${n} shown`, () => folderShown(page, n), (now) => now.near && now.inWindow);
  await page.evaluate(() => {
    window.history.replaceState(null, '', window.location.pathname);
    document.documentElement.style.scrollBehavior = '';
  });
}

for (const shape of ['chrome', 'folder', 'deep']) {
  const file = path.join(dir, `${shape}.html`);
  if (!skip) writeExport(file, 20000, shape);
  test(`20,000 links, ${shape} shape, expanded: the browser's find finds titles far from the screen`, { skip }, async () => {
    const view = await openPage(browser, file);
    const { page } = view;
    await clickButton(page, 'Expand all');
    await waitForEqual(page, 'every folder open', async () => (await openFolders(page)).unmarked.length === 0
      && (await folderStates(page)).every((s) => s.visible), true);
    const targets = await farTitles(page, [0.05, 0.5, 0.95]);
    assert.ok(targets.every((t) => t), `a title far from the screen at 5, 50 and 95 %: ${JSON.stringify(targets)}`);
    // A folder's line in such lines, revealed as the find bar reveals a match: its group comes
    // near, and its line stands in the window. (Before window.find(), after whose collapsed
    // selection Chromium reveals the element but no longer scrolls to it.)
    if (shape !== 'folder') {
      const n = await waitFor(page, 'a folder far from the screen, findable', () => farFolder(page, 0.6), (n) => n !== null);
      await revealAsFind(page, n);
    }
    // Chromium's window.find() reaches the text of hidden="until-found" lines (the text of lines
    // out of the layout it would not find) but neither selects nor shows it: it leaves the
    // selection collapsed before them. Its find bar shows them, by the beforematch event, which
    // no driver reaches: the check of that is the jump above.
    for (const { index, title } of targets) {
      const deadline = Date.now() + FINDABLE_MS;
      while (!(await find(page, title))) {
        assert.ok(Date.now() < deadline, `"${title}" (line ${index}) found within ${FINDABLE_MS} ms`);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      }
    }
    await view.assertClean();
  });
}

/**
 * A link and a folder in closed folders, each at least two folders down, whose titles stand once
 * in the tree's text (about `share` down the tree's lines): { link, folder, around } with the
 * folder's number and the numbers of the folders around it, outermost first.
 */
const deepInClosed = (page, share) => page.evaluate((share) => {
  const text = document.querySelector('main').textContent;
  const once = (s) => s.length >= 8 && text.indexOf(s) === text.lastIndexOf(s);
  const around = (a) => {
    const numbers = [];
    for (let b = a.closest('div[id^="display"]'); b; b = b.parentElement.closest('div[id^="display"]')) {
      numbers.unshift(Number(b.id.slice('display'.length)));
    }
    return numbers;
  };
  const anchors = [...document.querySelectorAll('main a[href]')];
  const from = Math.floor(share * anchors.length);
  const pick = (keep) => anchors.slice(from).concat(anchors.slice(0, from))
    .find((a) => keep(a) && around(a).length >= 2 && once(a.textContent));
  const link = pick((a) => a.classList.contains('qm-link'));
  const folder = pick((a) => a.classList.contains('qm-folder'));
  return link && folder && {
    link: link.textContent,
    folder: Number(folder.querySelector('img').id.slice(3)),
    around: around(folder),
  };
}, share);

const deepFile = path.join(dir, 'deep-closed.html');
if (!skip) writeExport(deepFile, 20000, 'deep');
for (const [name, file, share] of [['firefox-1.html', sample('firefox-1.html'), 0], ['20,000 links, deep shape', deepFile, 0.6]]) {
  test(`${name}, folders closed: the browser's find reaches the links inside them, and opens the folders around a match`, { skip }, async () => {
    const view = await openPage(browser, file);
    const { page } = view;
    assert.deepEqual((await openFolders(page)).shown, [], 'every folder starts closed');
    const target = await deepInClosed(page, share);
    assert.ok(target, 'a link and a folder two folders down');
    assert.ok(await find(page, target.link), `"${target.link}" found in its closed folders`);
    // Revealed as the find bar reveals a match: its line comes into the window, and the
    // folders around it open, as if clicked, and no other.
    await revealAsFind(page, target.folder);
    await waitForEqual(page, 'the folders around the match open', () => openFolders(page), expectTree(target.around));
    // While filtering, what a closed folder holds is not searched (the filter's marks there are
    // brought up to date only when it opens).
    // (Not the whole title, which the browser would find in the filter box.)
    await fill(page, FILTER, target.link.slice(0, -1));
    await waitFor(page, 'the link found by the filter', () => find(page, target.link), (found) => found);
    await clickButton(page, 'Collapse all');
    assert.equal(await find(page, target.link), false, 'a link in a closed folder while filtering');
    await view.assertClean();
  });
}
