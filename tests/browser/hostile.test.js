// A bookmark file from anyone: an export that tries every way of getting script into its page
// (end tags, script and handler markup, quotes in every quoting, script addresses, character
// references, a <META> and a <BASE>) makes a page that runs none of it, with scripts on and (in
// Chromium) off, and shows every entry as a plain HTML parser reads the page's lines.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import {
  assertInMain, clickButton, engine, FILTER, fill, handMade, makePage, openPage, readLaidOut, settings,
  startBrowser, test, textOf, waitFor,
} from './support.js';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

const here = path.dirname(fileURLToPath(import.meta.url));
const FILE = handMade('hostile.html');
// The globals that the file's payloads would set.
const GLOBALS = [...new Set(fs.readFileSync(FILE, 'utf8').match(/PWNED_[A-Z_]+/g))];

/** The page's anchors as a plain HTML parser reads the library's page lines. */
const plainAnchors = () => JSON.parse(execFileSync(settings.python,
  [path.join(here, 'page_anchors.py'), makePage(FILE).file], { encoding: 'utf8' }));

/** The tree's anchors as the browser shows them. */
const shownAnchors = (page) => readLaidOut(page, () => [...document.querySelectorAll('main a[href]')]
  .map((a) => ({ href: a.getAttribute('href'), text: a.textContent })));

/** What of the file became live in the page: handlers, elements, a new base, its globals. */
const liveParts = (page) => page.evaluate((globals) => ({
  globals: globals.filter((name) => name in window),
  handlers: [...document.querySelectorAll('*')].filter((el) =>
    [...el.attributes].some((a) => /^on/i.test(a.name))).map((el) => el.outerHTML.slice(0, 80)),
  scripts: document.scripts.length,
  elements: [...document.querySelectorAll(
    'body script, body iframe, body object, body embed, body svg, body base, body meta, body img:not([id^="img"])')]
    .map((el) => el.outerHTML.slice(0, 80)),
  base: document.baseURI === location.href,
}), GLOBALS);

const NOTHING_LIVE = { globals: [], handlers: [], scripts: 1, elements: [], base: true };

// The script addresses of the file, each clicked and reached with the keyboard.
const SCRIPT_LINKS = ['PWNED_JS=', 'PWNED_FOLDER_LIKE', 'PWNED_JS_SPACES', 'PWNED_JS_TAB', 'alert(document']
  .map((part) => `main a[href*="${part}"]`);

test('hostile.html: nothing of the file runs, and every entry shows as written', async () => {
  const view = await openPage(browser, FILE);
  const { page } = view;
  // Chromium's and Firefox's drivers report dialogs (and would dismiss them unseen); in WebKit
  // an open dialog fails the driver's next call.
  const dialogs = [];
  if (engine !== 'webkit') page.raw.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  const expected = plainAnchors();
  assert.equal(expected.length, 28, 'every line of the file is an anchor of the page');
  assert.deepEqual(await shownAnchors(page), expected);
  assert.deepEqual(await liveParts(page), NOTHING_LIVE);

  await clickButton(page, 'Expand all');
  for (const link of SCRIPT_LINKS) {
    await page.click(link);
    await page.focus(link);
    await page.press('Enter');
  }
  // A frame for anything that was to follow.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  assert.deepEqual(await liveParts(page), NOTHING_LIVE);
  assert.deepEqual(dialogs, [], 'dialogs opened');
  assert.deepEqual(await shownAnchors(page), expected);

  // Filtered for words of the titles and addresses, the lines show their words marked and
  // their addresses as text: elements of the page's own making only, nothing live.
  for (const query of ['script', 'onerror', 'javascript']) {
    await fill(page, FILTER, query);
    await waitFor(page, `the matches for "${query}"`, () => textOf(page, '#qm-status'), (text) => /match/.test(text));
    const shown = await page.evaluate(() => [...document.querySelectorAll('main a[href]')]
      .filter((a) => a.querySelector('mark'))
      .map((a) => ({
        made: [...a.querySelectorAll('*')].every((el) => el.matches('img[id^="img"], mark, span.qm-address, span.qm-address > mark')),
        address: a.querySelector('.qm-address')?.textContent ?? a.getAttribute('href'),
        href: a.getAttribute('href'),
      })));
    assert.ok(shown.length > 0, `lines marked for "${query}"`);
    assert.deepEqual(shown.filter((line) => !line.made || line.address !== line.href), []);
    assert.deepEqual(await liveParts(page), NOTHING_LIVE);
  }
  await fill(page, FILTER, '');
  assert.deepEqual(await shownAnchors(page), expected);

  // The policy is in force: a handler that reached the page anyway would not run.
  const refused = await page.evaluate(() => new Promise((resolve) => {
    addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true });
    const probe = document.createElement('button');
    probe.setAttribute('onclick', 'window.PWNED_POLICY = 1');
    document.body.append(probe);
    probe.click();
    probe.remove();
    setTimeout(() => resolve(window.PWNED_POLICY ? 'ran' : 'no report'), 2000);
  }));
  assert.match(refused, /^script-src/, 'the page refused the handler');
  // The engine's own report of that refusal is all the console may hold.
  const refusals = /Content[ -]Security[ -]Policy|Refused to execute/i;
  page.faults.console = page.faults.console.filter((message) => !refusals.test(message));
  await view.assertClean();  // no console or script error, no request, the page still the same
});

// Only Chromium's driver can turn a page's scripts off (CDP).
if (engine === 'chromium') {
  test('hostile.html without scripts: every entry shows as written, none runs', async () => {
    const made = makePage(FILE);
    const page = await browser.newPage();
    const cdp = await page.raw.context().newCDPSession(page.raw);
    await cdp.send('Emulation.setScriptExecutionDisabled', { value: true });
    await page.goto(made.url);
    await assertInMain(page);
    const anchors = await page.evaluate(() => [...document.querySelectorAll('main a[href]')]
      .map((a) => ({ href: a.getAttribute('href'), text: a.textContent })));
    assert.deepEqual(anchors, plainAnchors());
    assert.deepEqual(await liveParts(page), NOTHING_LIVE);
    await page.close();
  });
}
