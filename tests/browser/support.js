// Shared pieces of the browser tests: pages made from exports by the real library, and a
// browser of the run's engine (engines.js) that opens them from file:// and records anything
// that goes wrong there (console errors, script errors, requests that leave the page's folder,
// a replaced page).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { isDeepStrictEqual } from 'node:util';
import { test as nodeTest } from 'node:test';
import { ENGINES, launch } from './engines.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');

// CTest passes these; the defaults fit a build in build/ of this checkout (whose bin folder holds
// the template the build assembles, and the pictures).
export const settings = {
  library: process.env.QUILLMAP_LIBRARY || path.join(repo, 'build', 'bin', 'libquillcore.so'),
  dataDir: process.env.QUILLMAP_DATA_DIR || path.join(repo, 'build', 'bin'),
  samplesDir: process.env.QUILLMAP_SAMPLES_DIR || path.join(repo, 'tests', 'data', 'samples'),
  python: process.env.QUILLMAP_PYTHON || 'python3',
};

// How long a condition in the page may take to come true.
export const WAIT_MS = 5000;

/** A real export from tests/data/samples. */
export const sample = (name) => path.join(settings.samplesDir, name);
/** A hand-made export from tests/browser/fixtures. */
export const handMade = (name) => path.join(here, 'fixtures', name);

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-browser-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

/** An export written by a test (text), in the run's scratch folder. Returns its path. */
export function writeExport(name, text) {
  const file = path.join(fs.mkdtempSync(path.join(scratch, 'export-')), name);
  fs.writeFileSync(file, text);
  return file;
}

const converted = new Map();

/**
 * Converts an export with the library and the real template into a folder of its own, with
 * the two folder pictures beside the page, as the program lays them out.
 * Returns { dir, file, url }.
 */
export function makePage(exportPath) {
  if (converted.has(exportPath)) return converted.get(exportPath);
  const dir = fs.mkdtempSync(path.join(scratch, path.basename(exportPath, '.html') + '-'));
  for (const picture of ['folder1.gif', 'folder2.gif']) {
    fs.copyFileSync(path.join(settings.dataDir, picture), path.join(dir, picture));
  }
  const file = path.join(dir, 'Quillmap.htm');
  execFileSync(settings.python, [path.join(here, 'convert.py'), settings.library, exportPath, file,
    path.join(settings.dataDir, 'source_normal.htm')], { stdio: ['ignore', 'inherit', 'inherit'] });
  const page = { dir, file, url: pathToFileURL(file).href };
  converted.set(exportPath, page);
  return page;
}

/**
 * The engine this run of the suite drives (QUILLMAP_ENGINE: chromium, firefox or webkit;
 * run_tests.sh runs the suite once for each). Every test's name ends with it.
 */
export const engine = process.env.QUILLMAP_ENGINE || 'chromium';
if (!ENGINES.includes(engine)) throw new Error(`QUILLMAP_ENGINE=${engine}: one of ${ENGINES.join(', ')}`);

/** node:test's test(), its name followed by the engine. */
export const test = (name, ...rest) => nodeTest(`${name} [${engine}]`, ...rest);

/**
 * A browser of this run's engine with a fresh profile. Options: languages, the preferred
 * languages its pages see (English unless told; see engines.js).
 */
export function startBrowser(options = {}) {
  return launch(engine, fs.mkdtempSync(path.join(scratch, 'profile-')), options);
}

/**
 * Opens the page made from an export. Options: viewport, colorScheme ('light' or 'dark').
 * The returned view records what would be a fault; call view.assertClean() at the end.
 */
export async function openPage(browser, exportPath, options = {}) {
  const made = makePage(exportPath);
  const page = await browser.newPage(options);
  await page.goto(made.url);
  // A token in the page's own window: if a link replaced the document, the token is gone.
  const view = { page, made, token: randomUUID(), pictures: new Set() };
  await page.evaluate((token) => { window.quillmapTestToken = token; }, view.token);
  await loadedUrls(view);  // the pictures shown at the start
  await assertInMain(page);
  view.assertClean = () => assertClean(view);
  return view;
}

/**
 * The tree's lines (its anchors and blocks) stand inside the page's main landmark, as the
 * browser's HTML parser built it: a screen reader's landmark list leads to them.
 */
export async function assertInMain(page) {
  const outside = await page.evaluate(() => {
    const main = document.querySelector('main, [role="main"]');
    const lines = document.querySelectorAll('a[href], div[id^="display"]');
    if (!main) return { main: false, outside: lines.length };
    return { main: true, outside: [...lines].filter((el) => !main.contains(el)).length };
  });
  assert.deepEqual(outside, { main: true, outside: 0 }, 'the tree is inside the main landmark');
}

/**
 * Everything the page has asked for so far: the requests the engine saw (Chromium). Firefox
 * and WebKit report no requests of a file:// page: there it is the page's address, the
 * pictures it shows (loaded), and every request that reached the network trap (engines.js).
 */
export async function loadedUrls(view) {
  const { page, made } = view;
  if (page.seesRequests) return page.faults.requests;
  const pictures = await page.evaluate(() => [...document.images]
    .filter((img) => img.complete && img.naturalWidth > 0).map((img) => img.currentSrc));
  for (const picture of pictures) view.pictures.add(picture);
  return [made.url, ...view.pictures, ...page.trapped()];
}

async function assertClean(view) {
  const { page, made } = view;
  const faults = page.pageFaults ? await page.pageFaults() : page.faults;
  assert.deepEqual(faults.console, [], 'console errors');
  assert.deepEqual(faults.errors, [], 'script errors');
  const allowed = new Set([made.url, ...['folder1.gif', 'folder2.gif'].map(
    (name) => pathToFileURL(path.join(made.dir, name)).href)]);
  const strays = (await loadedUrls(view)).filter((url) => !allowed.has(url) && !url.startsWith('data:'));
  assert.deepEqual(strays, [], 'requests other than the page and its pictures');
  assert.equal(await page.url(), made.url, 'the page navigated away');
  const token = await page.evaluate(() => window.quillmapTestToken);
  assert.equal(token, view.token, 'the document was replaced');
  await page.close();
}

/**
 * Reads the page with read(page) until done(result) holds, once a frame; fails with `what`
 * and the last result after WAIT_MS. Returns the last result.
 */
export async function waitFor(page, what, read, done) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const result = await read(page);
    if (done(result)) return result;
    if (Date.now() > deadline) {
      throw new Error(`waited ${WAIT_MS} ms for ${what}; last seen: ${JSON.stringify(result)}`);
    }
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  }
}

/** Waits until read(page) deep-equals expected. */
export function waitForEqual(page, what, read, expected) {
  return waitFor(page, what, read, (result) => isDeepStrictEqual(result, expected));
}

/**
 * A large tree lays out only the groups of lines near the screen: in a group far from it
 * (qm-far) every line is out of the layout (hidden, or hidden="until-found"), so that
 * checkVisibility() there says nothing of what the tree shows. The readings below put this style in for the moment they read, which
 * lays such a group out as if it were near; what then shows inside it (the lines the filter
 * leaves, the blocks that are open) goes by the page's own marks.
 */
const LAY_OUT_FAR = `main .qm-chunk.qm-far { height: auto !important; }
main .qm-chunk.qm-far > .qm-lines { display: block !important; content-visibility: visible !important; }`;

/**
 * Runs read() in the page with every group laid out (LAY_OUT_FAR), in one script, so that the
 * page does nothing in between. The page refuses code made of strings, so the script is
 * handed to the driver whole rather than built in the page.
 */
export const readLaidOut = (page, read, arg) => page.run(`return ((css, arg) => {
  const style = document.createElement('style');
  style.textContent = css;
  document.head.append(style);
  try {
    return (${read})(arg);
  } finally {
    style.remove();
  }
})(${JSON.stringify(LAY_OUT_FAR)}, ${JSON.stringify(arg)});`);

/**
 * The folders in page order: { n, title, shown, visible, picture, expanded } where shown is the
 * block's own display setting, visible whether it is on screen (its folders above it open too),
 * picture the image's src attribute and expanded the anchor's aria-expanded attribute.
 */
export function folderStates(page) {
  return readLaidOut(page, () => {
    const folderLink = /Display\('([^']*)'\);\s*ImageChange\('([^']*)'\)/;
    const states = [];
    for (const a of document.querySelectorAll('a[href]')) {
      const m = folderLink.exec(a.getAttribute('href'));
      if (!m) continue;
      const block = document.getElementById(m[1]);
      const img = document.getElementById(m[2]);
      states.push({
        n: Number(m[1].replace('display', '')),
        title: a.textContent.trim(),
        // (A closed block may be hidden="until-found" rather than display: none: laid out, with
        // nothing inside it.)
        shown: block.style.display !== 'none' && !block.hasAttribute('hidden'),
        visible: block.checkVisibility() && getComputedStyle(block).contentVisibility !== 'hidden',
        picture: img.getAttribute('src'),
        expanded: a.getAttribute('aria-expanded'),
      });
    }
    return states;
  });
}

/**
 * The titles of the tree's entries (folders and links) that are on screen, in page order: an
 * anchor's text without the address that the filter may show after it (.qm-address).
 */
export function visibleTitles(page) {
  return readLaidOut(page, () => [...document.querySelectorAll('a[href]')]
    .filter((a) => a.checkVisibility())
    .map((a) => [...a.childNodes].filter((n) => !n.classList?.contains('qm-address')).map((n) => n.textContent).join('').trim()));
}

/** A selector for the anchor of folder n (its picture's parent). */
export const folderAnchor = (n) => `a:has(> img#img${n})`;

/**
 * The numbers of the folders whose blocks are shown, of those on screen, of those showing the
 * open picture and of those whose anchor tells assistive technology that it is expanded (both
 * must always be the shown ones: see expectTree), and of those whose anchor tells neither.
 */
export async function openFolders(page) {
  const states = await folderStates(page);
  const numbers = (keep) => states.filter(keep).map((s) => s.n);
  return {
    shown: numbers((s) => s.shown),
    visible: numbers((s) => s.visible),
    openPicture: numbers((s) => s.picture === 'folder2.gif'),
    expanded: numbers((s) => s.expanded === 'true'),
    unmarked: numbers((s) => s.expanded !== 'true' && s.expanded !== 'false'),
  };
}

/** What openFolders() reads when the given folders are shown and the given ones visible. */
export const expectTree = (shown, visible = shown) =>
  ({ shown, visible, openPicture: shown, expanded: shown, unmarked: [] });

/** Waits until folder n's block is shown or hidden, with the matching picture. */
export function waitForFolder(page, n, open) {
  const read = async () => (await folderStates(page)).find((s) => s.n === n);
  return waitFor(page, `folder ${n} ${open ? 'open' : 'closed'}`, read, (s) =>
    s.shown === open && s.visible === open && s.picture === (open ? 'folder2.gif' : 'folder1.gif')
    && s.expanded === String(open));
}

/** Clicks a toolbar button by its text. */
export async function clickButton(page, text) {
  const id = await page.evaluate((text) =>
    [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text)?.id, text);
  assert.ok(id, `a button "${text}" with an id`);
  await page.click(`#${id}`);
}

/** The filter box's selector. */
export const FILTER = '#qm-filter';

/**
 * Puts text into the filter box as a person would: the box focused, its text selected, then
 * the new text typed over it (or deleted, for an empty one).
 */
export async function fill(page, selector, text) {
  await page.focus(selector);
  await page.evaluate((selector) => document.querySelector(selector).select(), selector);
  if (text) await page.type(text);
  else await page.press('Backspace');
}

/** The text of the first element that matches selector (null when none does). */
export const textOf = (page, selector) =>
  page.evaluate((selector) => document.querySelector(selector)?.textContent ?? null, selector);

/** An attribute of the first element that matches selector. */
export const attributeOf = (page, selector, name) => page.evaluate(([selector, name]) =>
  document.querySelector(selector)?.getAttribute(name) ?? null, [selector, name]);

/** The text of the tree's entries on screen, in page order. */
export const shownEntries = (page) => readLaidOut(page, () => [...document.querySelectorAll('a[href]')]
  .filter((a) => a.checkVisibility())
  .map((a) => [...a.childNodes].filter((n) => !n.classList?.contains('qm-address')).map((n) => n.textContent).join('')));

/**
 * The filter's rule read straight from the page's lines: an entry matches when each word of the
 * query is in its title or (a link) its address, ignoring case and accents; it is kept when it
 * matches, when a folder above it matches, or when it is a folder with a match inside, which is
 * then open; the entries on screen are those kept whose folders are all open. An entry belongs
 * to the folder block nearest around it (none: the top level). Returns { entries, open, status }.
 */
export const expectedFilter = (page, query) => page.evaluate((query) => {
  const folderLink = /Display\('display(\d+)'\);\s*ImageChange\('img\d+'\)/;
  const fold = (text) => text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replaceAll('ς', 'σ');
  const words = fold(query).split(/\s+/).filter(Boolean);
  // Without the address that the filter may show after a title.
  const title = (a) => [...a.childNodes].filter((n) => !n.classList?.contains('qm-address')).map((n) => n.textContent).join('');
  const anchors = [...document.querySelectorAll('a[href]')];
  const held = new Map();  // block (null: the top level) -> its entries in page order
  for (const a of anchors) {
    const block = a.parentElement.closest('div[id^="display"]');
    if (!held.has(block)) held.set(block, []);
    held.get(block).push(a);
  }
  const open = [];
  // Returns the number of matches in the block and the entries of it on screen.
  const visit = (block, insideMatch) => {
    let found = 0;
    const onScreen = [];
    for (const a of held.get(block) || []) {
      const m = folderLink.exec(a.getAttribute('href'));
      const text = fold(m ? title(a) : `${title(a)}\n${a.getAttribute('href')}`);
      const self = words.every((word) => text.includes(word));
      const [inner, inside] = m
        ? visit(document.getElementById(`display${m[1]}`), insideMatch || self) : [0, []];
      if (insideMatch || self || inner > 0) onScreen.push(a);
      if (inner > 0) {
        open.push(Number(m[1]));
        onScreen.push(...inside);
      }
      found += inner + (self ? 1 : 0);
    }
    return [found, onScreen];
  };
  const [found, onScreen] = visit(null, false);
  const shown = new Set(onScreen);
  return {
    entries: anchors.filter((a) => shown.has(a)).map(title),
    open: open.sort((x, y) => x - y),
    // (English, the tests' language, writes thousands with a comma.)
    status: found === 0 ? 'Nothing matches.' : found === 1 ? '1 match' : `${found.toLocaleString('en')} matches`,
  };
}, query);

/**
 * Types `query` into the filter and waits until the status and the open folders are what the
 * plain reading of the rule (expectedFilter) gives. Returns that reading, for the entries.
 */
export async function filterAsRead(page, query) {
  const expected = await expectedFilter(page, query);
  await fill(page, FILTER, query);
  await waitForEqual(page, `the status for "${query}"`, () => textOf(page, '#qm-status'), expected.status);
  // The pictures' src attributes may follow a few frames later.
  await waitForEqual(page, `the folders for "${query}"`, openFolders, expectTree(expected.open));
  return expected;
}
