// The page benchmark: how quickly a converted export of some 20,000 and 100,000 links answers
// in headless Chromium, and how much script memory the page costs. Generates the exports
// (make_export.js), converts them with the built library and the template, opens each page from
// file:// and times every action from its input event to the end of the next frame that shows
// the result; prints the medians of several runs.
//
//     node bench/page_bench.js [--links 20000,100000] [--runs 5] [--template FILE]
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
import { settings, startBrowser } from '../support.js';
import { writeExport } from './make_export.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: {
    links: { type: 'string', default: '20000,100000' },
    runs: { type: 'string', default: '5' },
    template: { type: 'string', default: path.join(settings.dataDir, 'source_normal.htm') },
  },
});
const sizes = options.links.split(',').map(Number);
const runs = Number(options.runs);

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-page-bench-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

/** Converts the export into a folder of its own with the pictures; returns the page's path. */
function convert(exportPath, template, name) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  for (const picture of ['folder1.gif', 'folder2.gif']) {
    fs.copyFileSync(path.join(settings.dataDir, picture), path.join(dir, picture));
  }
  const file = path.join(dir, 'Quillmap.htm');
  execFileSync(settings.python, [path.join(here, '..', 'convert.py'), settings.library, exportPath,
    file, template], { stdio: ['ignore', 'inherit', 'inherit'] });
  return file;
}

/** The same page with its script removed: the yardstick for the script's memory. */
function withoutScript(file) {
  const bare = path.join(path.dirname(file), 'Bare.htm');
  const html = fs.readFileSync(file, 'latin1');
  fs.writeFileSync(bare, html.replace(/<SCRIPT>[\s\S]*?<\/SCRIPT>/gi, ''), 'latin1');
  return bare;
}

// Runs in the page before its own script: notes the first frame in which the toolbar shows its
// summary, that is once the script has set the tree up.
function watchStartUp() {
  const check = () => {
    const status = document.getElementById('qm-status');
    if (status && status.textContent) window.quillmapReady = performance.now();
    else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}

/**
 * Arms a measurement in the page: from the next `type` event (seen first, in the capture phase)
 * until the end of the first frame after the action is done. `until` says when that is:
 * 'handler' once the event's own handlers have run, 'status' once the filter's status line
 * changes, or a folder number, once that folder's block opens or closes.
 */
function arm(page, type, until) {
  return page.evaluate(({ type, until }) => {
    window.quillmapTiming = new Promise((resolve) => {
      addEventListener(type, () => {
        const start = performance.now();
        const frameDone = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
        if (until === 'handler') {
          frameDone();
          return;
        }
        const target = until === 'status' ? document.getElementById('qm-status')
          : document.getElementById(`display${until}`);
        const observer = new MutationObserver(() => {
          observer.disconnect();
          frameDone();
        });
        observer.observe(target, until === 'status'
          ? { childList: true, characterData: true, subtree: true }
          : { attributes: true, attributeFilter: ['style'] });
      }, { capture: true, once: true });
    });
  }, { type, until });
}

const timing = (page) => page.evaluate(() => window.quillmapTiming);
/**
 * Lets the page settle, as it has by the time a person acts: two frames, then until the page
 * has nothing left to do (an idle period of its full length), or five seconds.
 */
const settle = (page) => page.evaluate(() => new Promise((resolve) => {
  const deadline = performance.now() + 5000;
  const idle = () => requestIdleCallback((time) => {
    if (time.timeRemaining() >= 45 || performance.now() > deadline) resolve();
    else idle();
  });
  requestAnimationFrame(() => requestAnimationFrame(idle));
}));

// The actions, in this order on one page: each starts from where the one before left it.
const filter = (page) => page.locator('#qm-filter');
const actions = [
  { name: 'typing "a" into the filter', type: 'keydown', until: 'status',
    act: async (page) => { await filter(page).focus(); await page.keyboard.press('a'); } },
  { name: 'clearing the filter (after "a")', type: 'keydown', until: 'status',
    act: (page) => page.keyboard.press('Escape') },
  { name: 'typing "alpha 1" (pasted)', type: 'input', until: 'status',
    act: (page) => page.keyboard.insertText('alpha 1') },
  { name: 'clearing the filter', type: 'keydown', until: 'status',
    act: (page) => page.keyboard.press('Escape') },
  { name: 'Expand all', type: 'click', until: 'handler', act: (page) => page.click('#qm-expand') },
  { name: 'Collapse all', type: 'click', until: 'handler', act: (page) => page.click('#qm-collapse') },
  { name: 'opening one folder', type: 'click', until: 'folder',
    act: (page, folder) => page.click(`#img${folder}`) },
];

/** The first folder of the top level whose block holds the most entries: a click opens it. */
const bigTopFolder = (page) => page.evaluate(() => {
  let best = null, most = -1;
  for (const block of document.querySelectorAll('body > div[id^="display"]')) {
    const entries = block.getElementsByTagName('a').length;
    if (entries > most) [best, most] = [Number(block.id.slice(7)), entries];
  }
  return best;
});

async function heapUsed(context, file) {
  const page = await context.newPage();
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  await settle(page);
  const cdp = await context.newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  const usage = await cdp.send('Runtime.getHeapUsage');
  await page.close();
  // The script's typed arrays live outside the JS heap proper: they are counted with it.
  return { js: usage.usedSize + (usage.backingStorageSize ?? 0), dom: usage.embedderHeapUsedSize ?? NaN };
}

async function runOnce(context, url) {
  const page = await context.newPage();
  page.setDefaultTimeout(120000);  // the slowest pages take seconds for one action
  await page.addInitScript(watchStartUp);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.quillmapReady !== undefined, null, { timeout: 120000 });
  const startUp = await page.evaluate(() => {
    const navigation = performance.getEntriesByType('navigation')[0];
    return {
      load: navigation.loadEventStart,
      ready: window.quillmapReady,
      setUp: navigation.domContentLoadedEventEnd - navigation.domContentLoadedEventStart,
    };
  });
  const row = { 'page load event': startUp.load, 'toolbar ready': startUp.ready,
    'toolbar ready after load event': startUp.ready - startUp.load,
    'of which the script sets the tree up': startUp.setUp };
  await settle(page);
  const folder = await bigTopFolder(page);
  for (const action of actions) {
    await arm(page, action.type, action.until === 'folder' ? folder : action.until);
    await action.act(page, folder);
    row[action.name] = await timing(page);
    await settle(page);
  }
  await page.close();
  return row;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const columns = [];
const context = await startBrowser();
try {
  for (const links of sizes) {
    const exportPath = path.join(scratch, `export-${links}.html`);
    const made = writeExport(exportPath, links);
    const file = convert(exportPath, options.template, `page-${links}`);
    const column = {
      title: `${made.links} links, ${made.folders} folders (${(fs.statSync(file).size / 1e6).toFixed(1)} MB page)`,
      rows: {},
    };
    const url = pathToFileURL(file).href;
    const samples = [];
    for (let i = 0; i < runs; i++) samples.push(await runOnce(context, url));
    for (const name of Object.keys(samples[0])) {
      column.rows[name] = `${Math.round(median(samples.map((s) => s[name])))} ms`;
    }
    const withScript = await heapUsed(context, file);
    const bare = await heapUsed(context, withoutScript(file));
    const ratio = (a, b) => `${(a / 1e6).toFixed(1)} / ${(b / 1e6).toFixed(1)} MB = ${(a / b).toFixed(2)}x`;
    column.rows['JS heap and typed arrays after start / without script'] = ratio(withScript.js, bare.js);
    column.rows['JS heap, typed arrays and DOM after start / without script'] =
      ratio(withScript.js + withScript.dom, bare.js + bare.dom);
    columns.push(column);
    console.error(`measured ${column.title}`);
  }
} finally {
  await context.close();
}

// A Markdown table: one row per figure, one column per size.
const names = Object.keys(columns[0].rows);
const table = [
  ['action (median of ' + runs + ' runs)', ...columns.map((c) => c.title)],
  ...names.map((name) => [name, ...columns.map((c) => c.rows[name])]),
];
console.log(`template: ${path.resolve(options.template)}`);
console.log(`| ${table[0].join(' | ')} |`);
console.log(`|${table[0].map(() => '---').join('|')}|`);
for (const row of table.slice(1)) console.log(`| ${row.join(' | ')} |`);
