// The page benchmark: how quickly a converted export of some 20,000 and 100,000 links answers,
// in every shape that collections have (make_export.js: flat, folder, deep, chrome) and in each
// of Chromium, Firefox and WebKit, and how much memory the page's script costs. Generates the
// exports, converts them with the built library and the template, opens each page from
// file:// and times every action inside the page, from the moment it sets the filter's value
// (an input event) or clicks until the first task after the next frame: the same measure in
// every engine. Prints one table per size and engine: a row per action, a column per shape,
// the medians of --runs runs, the worst cell in bold and every cell over its goal marked.
//
//     node bench/page_bench.js [--links 20000,100000] [--runs 1] [--engines chromium,firefox,webkit]
//                              [--shapes flat,folder,deep,chrome] [--template FILE]
//
// Run from tests/browser after a build (QUILLMAP_LIBRARY and the other variables of support.js
// choose the library and data, as for the tests). --template times another template, for
// example the one of an older commit.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { ENGINES, launch } from '../engines.js';
import { settings } from '../support.js';
import { RARE_WORD, SHAPES, writeExport } from './make_export.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: {
    links: { type: 'string', default: '20000,100000' },
    runs: { type: 'string', default: '1' },
    engines: { type: 'string', default: ENGINES.join(',') },
    shapes: { type: 'string', default: SHAPES.join(',') },
    template: { type: 'string', default: path.join(settings.dataDir, 'source_normal.htm') },
  },
});
const sizes = options.links.split(',').map(Number);
const runs = Number(options.runs);
const engines = options.engines.split(',');
const shapes = options.shapes.split(',');
for (const shape of shapes) if (!SHAPES.includes(shape)) throw new Error(`unknown shape ${shape}`);
for (const engine of engines) if (!ENGINES.includes(engine)) throw new Error(`unknown engine ${engine}`);

// How long the benchmark waits for a page to open and for one action: a page that takes
// longer is not measured further, and its cells say so.
const OPEN_LIMIT_MS = 90000;
const ACTION_LIMIT_MS = 30000;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-page-bench-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

// Runs in the page before its own script: notes the first frame in which the toolbar shows its
// summary, that is once the script has set the tree up. Put at the start of the page's head.
const READY_PROBE = `<SCRIPT>(function () {
  function check() {
    var status = document.getElementById("qm-status");
    if (status && status.textContent) window.quillmapReady = performance.now();
    else requestAnimationFrame(check);
  }
  requestAnimationFrame(check);
})();</SCRIPT>`;

/**
 * Converts the export into a folder of its own with the pictures. Returns the page (with the
 * probe) and the same page without any script, the yardstick for the script's memory.
 */
function convert(exportPath, name) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  for (const picture of ['folder1.gif', 'folder2.gif']) {
    fs.copyFileSync(path.join(settings.dataDir, picture), path.join(dir, picture));
  }
  const converted = path.join(dir, 'Converted.htm');
  execFileSync(settings.python, [path.join(here, '..', 'convert.py'), settings.library, exportPath,
    converted, options.template], { stdio: ['ignore', 'inherit', 'inherit'] });
  const html = fs.readFileSync(converted, 'latin1');
  const head = html.search(/<head[^>]*>/i);
  if (head < 0) throw new Error('the template has no <HEAD>');
  const headEnd = html.indexOf('>', head) + 1;
  const page = path.join(dir, 'Quillmap.htm');
  fs.writeFileSync(page, html.slice(0, headEnd) + READY_PROBE + html.slice(headEnd), 'latin1');
  const bare = path.join(dir, 'Bare.htm');
  // Its lines are read as elements, as a browser without scripts reads them (the page's
  // script reads them from the text of the <NOSCRIPT> that the template opens in <MAIN>).
  fs.writeFileSync(bare, html.replace(/<SCRIPT\b[\s\S]*?<\/SCRIPT>/gi, '')
    .replace(/(<MAIN\b[^>]*>)<NOSCRIPT>/i, '$1'), 'latin1');
  fs.rmSync(converted);
  return { page, bare, megabytes: fs.statSync(page).size / 1e6 };
}

/** Rejects after ms with a note of what took so long. */
function within(ms, what, promise) {
  let timer;
  return Promise.race([promise, new Promise((_, reject) => {
    timer = setTimeout(() => reject(Object.assign(new Error(`${what}: over ${ms / 1000} s`), { over: ms })), ms);
  })]).finally(() => clearTimeout(timer));
}

/**
 * Lets the page settle, as it has by the time a person acts: frames until ten in a row come
 * at most 25 ms apart (nothing left to do between them), or five seconds.
 */
const settle = (page) => page.evaluate(() => new Promise((resolve) => {
  const deadline = performance.now() + 5000;
  let last = performance.now(), calm = 0;
  const frame = (now) => {
    calm = now - last <= 25 ? calm + 1 : 0;
    last = now;
    if (calm >= 10 || now > deadline) resolve();
    else requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}));

/**
 * One action, timed in the page: `what` is 'filter' (sets the filter's value to arg and sends
 * the input event), 'button' (clicks the button whose id is arg), 'key' (sends a keydown of
 * key arg to the focused element) or 'folder' (clicks folder arg's anchor, whose link opens or
 * closes the block once the browser runs it). The time runs
 * from just before the action to the first task after the next frame that follows the
 * change (for a folder: the change of its block's style). Returns milliseconds.
 */
const timeAction = (page, what, arg) => page.evaluate(([what, arg]) => new Promise((resolve, reject) => {
  let start;
  const frameDone = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
  if (what === 'folder') {
    const block = document.getElementById(`display${arg}`);
    const observer = new MutationObserver(() => {
      observer.disconnect();
      frameDone();
    });
    observer.observe(block, { attributes: true, attributeFilter: ['style'] });
    start = performance.now();
    document.getElementById(`img${arg}`).parentElement.click();
    return;
  }
  start = performance.now();
  if (what === 'filter') {
    const input = document.getElementById('qm-filter');
    input.value = arg;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  } else if (what === 'button') {
    document.getElementById(arg).click();
  } else if (what === 'key') {
    document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: arg, bubbles: true, cancelable: true }));
  } else {
    reject(new Error(`unknown action ${what}`));
    return;
  }
  frameDone();
}), [what, arg]);

/**
 * The folders the folder rows click: the first of the top level, and the one with the most
 * entries of its own (with the folders around it, opened first). null where there is none.
 */
const folderChoice = (page) => page.evaluate(() => {
  const blocks = [...document.querySelectorAll('div[id^="display"]')];
  if (!blocks.length) return null;
  const number = (block) => Number(block.id.slice(7));
  const own = (block) => [...block.querySelectorAll('a[href]')]
    .filter((a) => a.parentElement.closest('div[id^="display"]') === block).length;
  const top = blocks.find((block) => !block.parentElement.closest('div[id^="display"]'));
  let largest = null, most = -1;
  for (const block of blocks) {
    const count = own(block);
    if (count > most) [largest, most] = [block, count];
  }
  const around = [];
  for (let b = largest.parentElement.closest('div[id^="display"]'); b; b = b.parentElement.closest('div[id^="display"]')) {
    around.unshift(number(b));
  }
  return { top: number(top), largest: number(largest), largestEntries: most, around };
});

// The rows, in the order they are taken on one page: each starts where the one before left it.
const ROWS = [
  'toolbar ready after opening the file',
  'toolbar ready after the load event',
  'typing "a"',
  'clearing it',
  `typing "${RARE_WORD}" (a few hundred matches)`,
  `clearing "${RARE_WORD}"`,
  'typing "zzz" (no match)',
  'clearing "zzz"',
  'Expand all',
  'a letter typed in the tree (expanded)',
  'a letter no title starts with',
  'Collapse all',
  'opening a folder of the top level',
  'closing it',
  'opening the largest folder',
  'closing the largest folder',
];
const FILTER_STEPS = [
  [ROWS[2], 'a'], [ROWS[3], ''], [ROWS[4], RARE_WORD], [ROWS[5], ''], [ROWS[6], 'zzz'], [ROWS[7], ''],
];

/** Opens the page and takes every row; a row that takes too long ends the page's run. */
async function runOnce(browser, url) {
  const row = {};
  const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
  try {
    await within(OPEN_LIMIT_MS, 'opening', (async () => {
      await page.goto(url);
      await page.evaluate(() => new Promise((resolve) => {
        const wait = () => (window.quillmapReady !== undefined ? resolve() : setTimeout(wait, 20));
        wait();
      }));
    })());
    const startUp = await page.evaluate(() => ({
      load: performance.getEntriesByType('navigation')[0].loadEventStart,
      ready: window.quillmapReady,
    }));
    row[ROWS[0]] = startUp.ready;
    row[ROWS[1]] = Math.max(0, startUp.ready - startUp.load);
    await settle(page);
    const step = async (name, what, arg) => {
      row[name] = await within(ACTION_LIMIT_MS, name, timeAction(page, what, arg));
      await within(ACTION_LIMIT_MS, `settling after ${name}`, settle(page));
    };
    for (const [name, text] of FILTER_STEPS) await step(name, 'filter', text);
    await step(ROWS[8], 'button', 'qm-expand');
    // From the tree's first line: a letter that many titles start with, and one that none does
    // (every line shown is looked at).
    await page.evaluate(() => document.querySelector('main a[href]').focus());
    await step(ROWS[9], 'key', 'u');
    await step(ROWS[10], 'key', 'x');
    await step(ROWS[11], 'button', 'qm-collapse');
    const folders = await folderChoice(page);
    if (folders) {
      await step(ROWS[12], 'folder', folders.top);
      await step(ROWS[13], 'folder', folders.top);
      for (const n of folders.around) {
        await timeAction(page, 'folder', n);
        await settle(page);
      }
      await step(ROWS[14], 'folder', folders.largest);
      await step(ROWS[15], 'folder', folders.largest);
    }
    await page.close();
    return { row, stuck: false };
  } catch (error) {
    if (!error.over) throw error;
    const next = ROWS.find((name) => !(name in row));
    row[next] = `> ${error.over / 1000} s`;
    // The page is still busy: its browser goes, and a new one serves the next page.
    return { row, stuck: true };
  }
}

/**
 * Chromium only: the JS heap with its typed arrays, and the DOM, of the page after start-up,
 * garbage collected first (CDP's Runtime.getHeapUsage). Firefox and WebKit give their drivers
 * no measure of a page's memory.
 */
async function memory(browser, file) {
  if (browser.engine !== 'chromium') return null;
  const page = await browser.newPage();
  await within(OPEN_LIMIT_MS, 'opening for memory', page.goto(pathToFileURL(file).href));
  await settle(page);
  // What the page does between frames after its start (the pictures' src attributes far from
  // the screen) is done first: the measure is of the page at rest.
  await within(OPEN_LIMIT_MS, 'the pictures written', page.evaluate(() => new Promise((resolve) => {
    const wait = () => ([...document.images].every((img) => img.hasAttribute('src')) ? resolve() : setTimeout(wait, 50));
    wait();
  })));
  const cdp = await browser.context.newCDPSession(page.raw);
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  const usage = await cdp.send('Runtime.getHeapUsage');
  await page.close();
  return { js: usage.usedSize + (usage.backingStorageSize ?? 0), dom: usage.embedderHeapUsedSize ?? NaN };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** The goal of a row at a size, in ms. */
const goal = (name, links) => {
  if (name === ROWS[0]) return links <= 20000 ? 1000 : 4000;
  if (name === ROWS[1]) return 500;
  return links <= 20000 ? 100 : 300;
};

const pages = new Map();  // `${shape} ${links}` -> { page, bare, made, megabytes }
function pageFor(shape, links) {
  const key = `${shape} ${links}`;
  if (!pages.has(key)) {
    const exportPath = path.join(scratch, `${shape}-${links}.html`);
    const made = writeExport(exportPath, links, shape);
    const converted = convert(exportPath, `${shape}-${links}`);
    fs.rmSync(exportPath);
    pages.set(key, { ...converted, made });
  }
  return pages.get(key);
}

let profiles = 0;
const newBrowser = (engine) => launch(engine, fs.mkdtempSync(path.join(scratch, `profile-${profiles++}-`)));

console.log(`template: ${path.resolve(options.template)}`);
console.log(`${os.cpus().length} cores; ${runs} run${runs === 1 ? '' : 's'} per cell (the median)`);
for (const links of sizes) {
  for (const engine of engines) {
    const columns = [];
    let browser = await newBrowser(engine);
    try {
      for (const shape of shapes) {
        const made = pageFor(shape, links);
        const samples = [];
        let stuck = false;
        for (let i = 0; i < runs && !stuck; i++) {
          const result = await runOnce(browser, pathToFileURL(made.page).href);
          samples.push(result.row);
          if (result.stuck) {
            stuck = true;
            await within(30000, 'closing the browser', browser.close()).catch(() => {});
            browser = await newBrowser(engine);
          }
        }
        const cells = {};
        for (const name of ROWS) {
          const values = samples.map((s) => s[name]).filter((v) => v !== undefined);
          const over = values.find((v) => typeof v === 'string');
          cells[name] = over ? { text: over, ms: Infinity }
            : values.length ? { ms: median(values) } : { text: '–', ms: -1 };
        }
        const heap = stuck ? null : await memory(browser, made.page).catch(() => null);
        const bare = heap ? await memory(browser, made.bare).catch(() => null) : null;
        const ratio = (a, b) => `${(a / 1e6).toFixed(1)} / ${(b / 1e6).toFixed(1)} MB = ${(a / b).toFixed(2)}x`;
        cells['JS heap, typed arrays and DOM / without script'] = {
          text: heap && bare ? ratio(heap.js + heap.dom, bare.js + bare.dom) : 'n/a', ms: -1 };
        columns.push({ title: `${shape}: ${made.made.links} links, ${made.made.folders} folders, ${made.megabytes.toFixed(1)} MB`, cells });
        console.error(`measured ${engine}, ${shape}, ${links} links`);
      }
    } finally {
      await within(30000, 'closing the browser', browser.close()).catch(() => {});
    }
    // The table: worst timed cell in bold, cells over their goal marked.
    let worst = -1;
    for (const c of columns) for (const name of ROWS) worst = Math.max(worst, c.cells[name].ms);
    const show = (name, cell) => {
      if (cell.ms < 0 && cell.text) return cell.text;
      let text = cell.text ?? (cell.ms >= 1000 ? `${(cell.ms / 1000).toFixed(2)} s` : `${Math.round(cell.ms)} ms`);
      if (cell.ms > goal(name, links)) text += ' ✗';
      return cell.ms === worst ? `**${text}**` : text;
    };
    const names = [...ROWS, 'JS heap, typed arrays and DOM / without script'];
    console.log(`\n### ${engine}, about ${links} links\n`);
    console.log(`| action | goal | ${columns.map((c) => c.title).join(' | ')} |`);
    console.log(`|---|---|${columns.map(() => '---').join('|')}|`);
    for (const name of names) {
      const aim = ROWS.includes(name) ? `${goal(name, links)} ms` : '1.5x';
      console.log(`| ${name} | ${aim} | ${columns.map((c) => show(name, c.cells[name])).join(' | ')} |`);
    }
  }
}
