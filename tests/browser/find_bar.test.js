// The browser's own find bar, as people use it: in a headed Chromium on an X display of the
// test's own (Xvfb under openbox), a click on the page, Ctrl+F and a title typed into the bar with
// real key presses (xdotool), a letter every 30, 60 or 120 ms, in a tree whose folders are all
// closed. The bar moves its match from line to line as the title grows; once the whole title is
// typed, every folder around its line is to be open and the line shown in the window, below the
// toolbar. Pages of 20,000 links in every shape, and a real export. (window.find() from a script
// neither shows a match nor sends beforematch as the bar does: find.test.js covers what it can.)
// Chromium only: Firefox and WebKit do not find what closed folders hold (FIND_FAR in the
// template).
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { promisify } from 'node:util';
import { writeExport } from './bench/make_export.js';
import { programs, until } from './engines.js';
import { clickButton, engine, makePage, sample, test } from './support.js';

const run = promisify(execFile);

const skip = engine !== 'chromium' ? 'the page keeps closed folders findable in Chromium only (FIND_FAR in the template)'
  : ['Xvfb', 'openbox', 'xdotool', 'xprop'].find((tool) => !onPath(tool))
    ? 'Xvfb, openbox, xdotool and xprop are needed (scripts/install_deps.sh installs them)' : false;

function onPath(tool) {
  return (process.env.PATH || '').split(path.delimiter).some((dir) => fs.existsSync(path.join(dir, tool)));
}

// How long the bar may take to show the match once the last letter is typed.
const SHOWN_MS = 5000;
const SPEEDS = (process.env.QUILLMAP_FIND_BAR_SPEEDS || '30,60,120').split(',').map(Number);
const TITLES = Number(process.env.QUILLMAP_FIND_BAR_TITLES || 2);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-find-bar-'));
const started = [];
const stopDisplay = () => {
  for (const child of started.reverse()) if (child.exitCode === null) child.kill();
  started.length = 0;
};
process.on('exit', () => {
  stopDisplay();
  fs.rmSync(dir, { recursive: true, force: true });
});

/**
 * An X display of this test's own (so that no other window takes the keys), with openbox to
 * give the browser's window the focus: Xvfb chooses a free display and writes its number once
 * it takes clients.
 */
async function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  started.push(xvfb);
  const number = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not report its display')), 30000);
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.endsWith('\n')) { clearTimeout(timer); resolve(text.trim()); }
    });
    xvfb.once('exit', () => reject(new Error('Xvfb ended')));
  });
  const env = { ...process.env, DISPLAY: `:${number}` };
  delete env.WAYLAND_DISPLAY;
  const wmLog = path.join(dir, 'openbox.log');
  const wm = spawn('openbox', ['--sm-disable'], { env, stdio: ['ignore', 'ignore', fs.openSync(wmLog, 'w')] });
  started.push(wm);
  await until('openbox to manage the screen', 30000, async () =>
    /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test((await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env })).stdout))
    .catch((e) => { throw new Error(`${e.message} (display ${env.DISPLAY}): ${fs.readFileSync(wmLog, 'utf8')}`); });
  return env;
}

let env, browser, page;
const faults = [];  // the page's script errors and console errors

before(async () => {
  if (skip) return;
  env = await startDisplay();
  const { chromium } = await import('playwright-core');
  browser = await chromium.launch({
    executablePath: programs.chromium,
    headless: false,
    env,
    args: ['--no-sandbox', '--no-first-run', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--window-position=0,0', '--window-size=1000,850'],
  });
  // The window's own size, as a person has it (no emulated viewport).
  const context = await browser.newContext({ viewport: null });
  page = await context.newPage();
  page.on('pageerror', (e) => faults.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') faults.push(m.text()); });
});
after(async () => {
  await browser?.close();
  stopDisplay();
});

/** Runs xdotool on the test's display. */
const xdotool = (...args) => run('xdotool', args, { env });

/**
 * Titles of links at least `depth` folders down (or anywhere, for 0), spread over the tree,
 * that the bar finds once only (the whole page's text, its case ignored) and that xdotool types
 * as they are (ASCII letters, digits and spaces), at most `count`.
 */
const targets = (depth, count) => page.evaluate(([depth, count]) => {
  const text = document.body.textContent.toLowerCase();
  const once = (s) => text.indexOf(s) === text.lastIndexOf(s);
  const levels = (a) => {
    let n = 0;
    for (let b = a.closest('div[id^="display"]'); b; b = b.parentElement.closest('div[id^="display"]')) n++;
    return n;
  };
  const fit = [...document.querySelectorAll('main a.qm-link')].filter((a) => {
    const title = a.textContent;
    return /^[A-Za-z0-9 ]{12,32}$/.test(title) && title.trim() === title && levels(a) >= depth && once(title.toLowerCase());
  });
  const picked = [];
  for (let k = 0; k < count && fit.length; k++) picked.push(fit[Math.floor(((k + 0.5) / count) * fit.length)].textContent);
  return picked;
}, [depth, count]);

/**
 * How the window shows the line of the link titled `title`: the folders around it still closed
 * (their blocks' ids), how the elements around it are hidden (innermost first: a block's id or
 * "lines", and its hidden attribute), whether its line is laid out, and where it stands against
 * the toolbar's bottom and the window's.
 */
const lineShown = (title) => page.evaluate((title) => {
  const a = [...document.querySelectorAll('main a[href]')].find((a) => a.textContent === title);
  const closed = [], hidden = [];
  for (let el = a.parentElement; el && el.tagName !== 'MAIN'; el = el.parentElement) {
    if (el.hasAttribute('hidden')) hidden.push(`${el.id || 'lines'}: "${el.getAttribute('hidden')}"`);
  }
  for (let b = a.closest('div[id^="display"]'); b; b = b.parentElement.closest('div[id^="display"]')) {
    const anchor = document.querySelector(`a:has(> img#img${b.id.slice('display'.length)})`);
    if (b.hasAttribute('hidden') || b.style.display === 'none' || anchor?.getAttribute('aria-expanded') !== 'true') {
      closed.push(b.id);
    }
  }
  const box = a.getBoundingClientRect();
  const bar = document.getElementById('qm-bar').getBoundingClientRect().bottom;
  return {
    closed, hidden, laidOut: a.checkVisibility() && box.height > 0,
    top: Math.round(box.top), bottom: Math.round(box.bottom), bar: Math.round(bar), height: window.innerHeight,
  };
}, title);

const isShown = (s) => s.closed.length === 0 && s.laidOut && s.top >= s.bar - 1 && s.bottom <= s.height + 1;

/**
 * The keys the page has seen since it was opened (keydown), and whether the heading was
 * clicked.
 */
const keysSeen = () => page.evaluate(() => window.quillmapKeys);

/**
 * Opens the page afresh, every folder closed, and gives it the keyboard focus as a person does,
 * by a click on its heading (once the bar opens, the keys go there and the page sees none).
 * The bar is opened as soon as that is done, while the page may still be busy with work it left
 * for later: what the bar is to find is findable from the first frame.
 */
async function openClosed(url) {
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  await page.evaluate(() => document.fonts.ready);
  const open = await page.evaluate(() => [...document.querySelectorAll('main div[id^="display"]')]
    .filter((b) => !b.hasAttribute('hidden') && b.style.display !== 'none').length);
  if (open) await clickButton(page, 'Collapse all');
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.evaluate(() => {
    const seen = window.quillmapKeys = { keys: [], clicked: false };
    window.addEventListener('keydown', (e) => {
      if (e.key !== 'Control') seen.keys.push(e.ctrlKey ? `ctrl+${e.key}` : e.key);
    }, true);
    document.querySelector('h1').addEventListener('click', () => { seen.clicked = true; });
  });
  await xdotool('search', '--sync', '--onlyvisible', '--class', 'chromium', 'windowactivate', '--sync');
  // (The window's content starts below its own bar: outerHeight - innerHeight.)
  const [x, y] = await page.evaluate(() => {
    const box = document.querySelector('h1').getBoundingClientRect();
    return [window.screenX + box.left + 4, window.screenY + window.outerHeight - window.innerHeight + box.top + box.height / 2]
      .map(Math.round);
  });
  await xdotool('mousemove', String(x), String(y), 'click', '1');
  await until('the page clicked', SHOWN_MS, async () => (await keysSeen()).clicked);
}

/**
 * Types `title` into the find bar at `delay` ms a letter; returns null once the line is shown
 * as it should be, or what the window showed after SHOWN_MS. Empties and closes the bar after.
 */
async function findWithBar(title, delay) {
  await xdotool('key', '--clearmodifiers', 'ctrl+f');
  // The page sees Ctrl+F first and leaves it to the browser, which opens its bar.
  await until('Ctrl+F seen by the page', SHOWN_MS, async () => (await keysSeen()).keys.includes('ctrl+f'));
  await xdotool('type', '--delay', String(delay), title);
  const { keys } = await keysSeen();
  assert.deepEqual(keys.filter((key) => key !== 'ctrl+f'), [], 'keys typed into the find bar, none into the page');
  let last;
  try {
    await until('the match shown', SHOWN_MS, async () => isShown(last = await lineShown(title)));
    return null;
  } catch {
    return last;
  } finally {
    // Emptied, the bar forgets the search: the next one starts afresh on the next page.
    await xdotool('key', 'ctrl+a', 'BackSpace', 'Escape');
  }
}

// (How many folders down the titles are: in the flat shape none, in the folder shape one.)
const cases = [];
for (const [shape, depth] of [['flat', 0], ['folder', 1], ['deep', 2], ['chrome', 2]]) {
  const file = path.join(dir, `${shape}.html`);
  if (!skip) writeExport(file, 20000, shape);
  cases.push([`20,000 links, ${shape} shape`, file, depth]);
}
cases.push(['firefox-1.html', sample('firefox-1.html'), 2]);

for (const [name, file, depth] of cases) {
  test(`${name}, folders closed: the find bar shows a title typed into it, the folders around it open`, { skip }, async (t) => {
    const { url } = makePage(file);
    await openClosed(url);
    const titles = await targets(depth, TITLES);
    assert.ok(titles.length > 0, 'titles to find');
    let tries = 0;
    for (const delay of SPEEDS) {
      await t.test(`${delay} ms a letter`, async () => {
        const missed = [];
        for (const title of titles) {
          if (tries++) await openClosed(url);
          const seen = await findWithBar(title, delay);
          if (seen) missed.push({ title, seen });
        }
        assert.deepEqual(missed, [], `every match shown within ${SHOWN_MS} ms of the last key`);
      });
    }
    assert.deepEqual(faults, [], 'script and console errors');
  });
}
