// One small driver layer over the three browser engines the page is tested in, so that every
// test and the benchmark drive them alike:
//   chromium  Debian's chromium, headless, through playwright-core (CDP);
//   firefox   Debian's firefox-esr, headless, through puppeteer-core over WebDriver BiDi;
//   webkit    WebKitGTK's MiniBrowser on an X display (Xvfb when there is none), through
//             Debian's WebKitWebDriver and selenium-webdriver.
// A browser gives pages; a page offers the few things the tests do: run a function in the
// page, click an element, press keys, type text, and the faults it saw (console and script
// errors, requests).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

export const programs = {
  chromium: process.env.QUILLMAP_CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.QUILLMAP_FIREFOX || '/usr/bin/firefox-esr',
  webkitDriver: process.env.QUILLMAP_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver',
  miniBrowser: process.env.QUILLMAP_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
};

export const DEFAULT_VIEWPORT = { width: 1000, height: 800 };

/** The languages a browser prefers (navigator.languages) unless told others: English. */
export const DEFAULT_LANGUAGES = ['en-US', 'en'];

/**
 * WebKitGTK takes the page's language from its process's locale (LC_ALL), one language only:
 * the installed UTF-8 locale of the language tag's first subtag ('ja' or 'ja-JP': ja_JP.UTF-8),
 * or null when the machine has none (scripts/install_deps.sh makes ja_JP and pl_PL). English
 * is the C locale, on every machine: pages see the language "C", which they read as English.
 */
export function webkitLocale(tag) {
  const [language, region] = tag.split('-');
  if (language === 'en') return 'C.UTF-8';
  let installed = [];
  try {
    installed = execFileSync('locale', ['-a'], { encoding: 'utf8' }).split('\n');
  } catch { /* no locale program: none known */ }
  const utf8 = installed.filter((name) => /\.utf-?8$/i.test(name));
  const wanted = region ? [`${language}_${region.toUpperCase()}`] : [];
  const found = utf8.find((name) => wanted.includes(name.split('.')[0]))
    || utf8.find((name) => name.startsWith(`${language}_`));
  return found ? `${found.split('.')[0]}.UTF-8` : null;
}

/** Waits until check() resolves truthy, polling every few milliseconds; fails after ms. */
export async function until(what, ms, check) {
  const deadline = Date.now() + ms;
  for (;;) {
    const result = await check().catch(() => false);
    if (result) return result;
    if (Date.now() > deadline) throw new Error(`waited ${ms} ms for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/**
 * The proxy that Firefox and WebKit are given: it refuses every request and notes its address,
 * so that a page that reaches for the network is seen (neither engine reports the requests of
 * a file:// page to its driver). Starts once per process.
 */
let trap = null;
function networkTrap() {
  if (trap) return trap;
  trap = new Promise((resolve, reject) => {
    const seen = [];
    const server = http.createServer((request, response) => {
      seen.push(request.url);
      response.writeHead(403).end();
    });
    server.on('connect', (request, socket) => {
      // Firefox's own settings service, which it calls whatever the page does.
      if (!/\.services\.mozilla\.com:443$/.test(request.url)) seen.push(`https://${request.url}/`);
      socket.destroy();
    });
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      server.unref();
      resolve({ port: server.address().port, seen });
    });
  });
  return trap;
}

/** Waits for promise, for ms at most; false when it did not settle in time. */
const settled = (ms, promise) => new Promise((resolve) => {
  const timer = setTimeout(() => resolve(false), ms);
  promise.then(() => true, () => true).then((done) => { clearTimeout(timer); resolve(done); });
});

/**
 * Script text that runs `body` as a function's body, as WebDriver's executeScript does: the
 * drivers take it whole, so the page never has to make code of a string (its policy refuses
 * that).
 */
const bodySource = (body) => `(() => {\n${body}\n})()`;

/** The source of a function call for engines that take script text: (fn)(arg). */
const callSource = (fn, arg) => `return (${fn})(${arg === undefined ? '' : JSON.stringify(arg)});`;

/**
 * Starts a browser of the given engine. profileDir: a fresh folder for its profile. Options:
 * languages, the preferred languages that pages see (navigator.languages; Chromium and WebKit
 * take the first alone).
 */
export async function launch(engine, profileDir, { languages = DEFAULT_LANGUAGES } = {}) {
  if (engine === 'chromium') return launchChromium(profileDir, languages);
  if (engine === 'firefox') return launchFirefox(profileDir, languages);
  if (engine === 'webkit') return launchWebKit(languages);
  throw new Error(`unknown engine ${engine} (one of ${ENGINES.join(', ')})`);
}

// ---------------------------------------------------------------- Chromium (playwright-core)

async function launchChromium(profileDir, languages) {
  const { chromium } = await import('playwright-core');
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: programs.chromium,
    locale: languages[0],
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: DEFAULT_VIEWPORT,
  });
  await context.route((url) => !/^(file|data):$/.test(url.protocol), (route) => route.abort());
  return {
    engine: 'chromium',
    context,
    // forcedColors: 'active' shows the page as a contrast theme would (Chromium alone emulates it).
    async newPage({ viewport, colorScheme = 'light', forcedColors = 'none' } = {}) {
      const page = await context.newPage();
      if (viewport) await page.setViewportSize(viewport);
      await page.emulateMedia({ colorScheme, forcedColors, media: 'screen' });
      const faults = { console: [], errors: [], requests: [] };
      page.on('console', (m) => { if (m.type() === 'error') faults.console.push(m.text()); });
      page.on('pageerror', (e) => faults.errors.push(e.message));
      page.on('request', (r) => faults.requests.push(r.url()));
      return {
        engine: 'chromium', raw: page, faults, seesRequests: true,
        goto: (url) => page.goto(url, { waitUntil: 'load', timeout: 120000 }),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        run: (script) => page.evaluate(bodySource(script)),
        click: (selector) => page.locator(selector).first().click(),
        focus: (selector) => page.locator(selector).first().focus(),
        press: (key) => page.keyboard.press(key),
        type: (text) => page.keyboard.type(text),
        insertText: (text) => page.keyboard.insertText(text),
        url: () => page.url(),
        title: () => page.title(),
        setPrint: (on) => page.emulateMedia({ media: on ? 'print' : 'screen' }),
        entriesNamed: (name) => page.getByRole('treeitem', { name, exact: true }).count(),
        // Chromium's accessibility tree, every node (its protocol's AXNode).
        async accessibilityTree() {
          const cdp = await page.context().newCDPSession(page);
          try {
            return (await cdp.send('Accessibility.getFullAXTree')).nodes;
          } finally {
            await cdp.detach();
          }
        },
        close: () => page.close(),
      };
    },
    close: () => context.close(),
  };
}

// ------------------------------------------------------- Firefox (puppeteer-core, WebDriver BiDi)

async function launchFirefox(profileDir, languages) {
  const { default: puppeteer } = await import('puppeteer-core');
  const { port, seen } = await networkTrap();
  const browsers = new Map();
  // The colour scheme is a preference of the profile, so light and dark are two browsers.
  const browserFor = async (colorScheme) => {
    if (!browsers.has(colorScheme)) {
      const dir = path.join(profileDir, colorScheme);
      fs.mkdirSync(dir, { recursive: true });
      browsers.set(colorScheme, puppeteer.launch({
        browser: 'firefox',
        executablePath: programs.firefox,
        headless: true,
        userDataDir: dir,
        extraPrefsFirefox: {
          'layout.css.prefers-color-scheme.content-override': colorScheme === 'dark' ? 0 : 1,
          'intl.accept_languages': languages.join(','),
          // Every request off the machine goes to the trap, which refuses it.
          'network.proxy.type': 1, 'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': port,
          'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': port,
          'network.proxy.allow_hijacking_localhost': true, 'network.proxy.no_proxies_on': '',
        },
      }));
    }
    return browsers.get(colorScheme);
  };
  return {
    engine: 'firefox',
    async newPage({ viewport = DEFAULT_VIEWPORT, colorScheme = 'light' } = {}) {
      const browser = await browserFor(colorScheme);
      const page = await browser.newPage();
      page.setDefaultTimeout(120000);
      await page.setViewport(viewport);
      const faults = { console: [], errors: [], requests: [] };
      const trapped = seen.length;
      page.on('console', (m) => {
        // Firefox's HTML parser reports bytes that are not UTF-8 (exports of old browsers in
        // their own code page, copied as they are) as an error of the page: not a fault of it.
        if (m.type() === 'error' && !/The byte stream was erroneous according to the character encoding/.test(m.text())) {
          faults.console.push(m.text());
        }
      });
      page.on('pageerror', (e) => {
        if (!/The byte stream was erroneous according to the character encoding/.test(e.message)) faults.errors.push(e.message);
      });
      const element = async (selector) => {
        const handle = await page.$(selector);
        if (!handle) throw new Error(`no element matches ${selector}`);
        return handle;
      };
      return {
        engine: 'firefox', raw: page, faults, seesRequests: false,
        trapped: () => seen.slice(trapped),
        goto: (url) => page.goto(url, { waitUntil: 'load', timeout: 120000 }),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        run: (script) => page.evaluate(bodySource(script)),
        click: async (selector) => (await element(selector)).click(),
        focus: async (selector) => (await element(selector)).focus(),
        // A key, or a chord such as Shift+Tab.
        async press(key) {
          const [modifier, main] = key.includes('+') ? key.split('+') : [null, key];
          if (modifier) await page.keyboard.down(modifier);
          await page.keyboard.press(main === 'Space' ? ' ' : main);  // BiDi knows the space by its text
          if (modifier) await page.keyboard.up(modifier);
        },
        type: (text) => page.keyboard.type(text),
        insertText: (text) => page.keyboard.sendCharacter(text),
        url: () => page.url(),
        title: () => page.title(),
        setPrint: null,  // media emulation is a CDP feature; BiDi has none
        entriesNamed: null,  // no accessibility tree over BiDi here
        close: () => page.close(),
      };
    },
    // A browser whose page is still busy may not answer: it is killed after a while.
    async close() {
      for (const launched of browsers.values()) {
        const browser = await launched;
        if (!await settled(20000, browser.close())) browser.process()?.kill('SIGKILL');
      }
    },
  };
}

// -------------------------------------------- WebKit (MiniBrowser, WebKitWebDriver, selenium)

/** A free TCP port on the loopback interface. */
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * An X display for MiniBrowser: the session's own when there is one, else an Xvfb of ours,
 * which lives as long as this process (or until stop()).
 */
let ownDisplay = null;
async function display() {
  if (process.env.DISPLAY) return { name: process.env.DISPLAY, stop: () => {} };
  if (ownDisplay && ownDisplay.running()) return ownDisplay;
  // Xvfb picks a free display number and writes it on the pipe once it accepts clients. It is
  // not told to end when its last client leaves: a run that closes every browser and then opens
  // another (the benchmark, size after size) would find the display gone, and MiniBrowser would
  // wait for it for good.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let written = '';
  xvfb.stdio[3].on('data', (data) => { written += data; });
  const number = await until('Xvfb to start', 15000, async () => {
    if (xvfb.exitCode !== null) throw new Error('Xvfb ended');
    return /\n/.test(written) && written.trim();
  });
  const stop = () => { if (xvfb.exitCode === null) xvfb.kill(); };
  process.on('exit', stop);
  // It must not keep this process alive: it ends with it.
  xvfb.stdio[3].destroy();
  xvfb.unref();
  ownDisplay = { name: `:${number}`, stop, running: () => xvfb.exitCode === null && xvfb.signalCode === null };
  return ownDisplay;
}

async function launchWebKit(languages) {
  const { Builder, By, Key } = await import('selenium-webdriver');
  const locale = webkitLocale(languages[0]);
  if (!locale) throw new Error(`no UTF-8 locale of ${languages[0]} on this machine for WebKit's language`);
  const { port: trapPort, seen } = await networkTrap();
  const screen = await display();
  const env = { ...process.env, DISPLAY: screen.name, LC_ALL: locale };
  const sessions = new Map();
  const drivers = [];
  // One WebKitWebDriver and one MiniBrowser per colour scheme (dark is a start-up option).
  const sessionFor = async (colorScheme) => {
    if (sessions.has(colorScheme)) return sessions.get(colorScheme);
    const started = (async () => {
      const port = await freePort();
      // In a process group of its own, with the MiniBrowser it starts: close() ends both.
      const server = spawn(programs.webkitDriver, [`--port=${port}`], { env, stdio: 'ignore', detached: true });
      const end = () => { try { process.kill(-server.pid, 'SIGKILL'); } catch { /* gone */ } };
      process.on('exit', end);
      drivers.push({ server, end });
      const url = `http://127.0.0.1:${port}`;
      await until('WebKitWebDriver to answer', 15000, async () => {
        if (server.exitCode !== null) throw new Error('WebKitWebDriver ended');
        return (await fetch(`${url}/status`)).ok;
      });
      const args = ['--automation', `--proxy=http://127.0.0.1:${trapPort}`, '--ignore-host='];
      if (colorScheme === 'dark') args.push('--dark-mode');
      // A MiniBrowser that cannot start (no display, say) leaves the session request waiting
      // for good: it fails after a minute instead.
      let timer;
      const driver = await Promise.race([
        new Builder().usingServer(url).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: programs.miniBrowser, args },
        }).build(),
        new Promise((_, reject) => {
          timer = setTimeout(() => { end(); reject(new Error('MiniBrowser did not start within 60 s')); }, 60000);
        }),
      ]).finally(() => clearTimeout(timer));
      await driver.manage().setTimeouts({ script: 120000, pageLoad: 120000 });
      // The window's chrome: what the window is larger than its page.
      await driver.get('about:blank');
      const rect = await driver.manage().window().getRect();
      const inner = await driver.executeScript('return [innerWidth, innerHeight];');
      return { driver, chrome: { width: rect.width - inner[0], height: rect.height - inner[1] } };
    })();
    sessions.set(colorScheme, started);
    return started;
  };
  const keys = { Tab: Key.TAB, Enter: Key.ENTER, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE,
    ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, ArrowLeft: Key.ARROW_LEFT,
    ArrowRight: Key.ARROW_RIGHT, Home: Key.HOME, End: Key.END, Space: Key.SPACE, Shift: Key.SHIFT };
  return {
    engine: 'webkit',
    async newPage({ viewport = DEFAULT_VIEWPORT, colorScheme = 'light' } = {}) {
      const { driver, chrome } = await sessionFor(colorScheme);
      await driver.manage().window().setRect({ x: 0, y: 0, width: viewport.width + chrome.width,
        height: viewport.height + chrome.height });
      const faults = { console: [], errors: [], requests: [] };
      const trapped = seen.length;
      const element = (selector) => driver.findElement(By.css(selector));
      const evaluate = (fn, arg) => driver.executeScript(callSource(fn, arg));
      return {
        engine: 'webkit', raw: driver, faults,
        // WebDriver's classic protocol reports neither requests nor messages: the page records
        // its own script errors and console.error from its load on.
        seesRequests: false,
        trapped: () => seen.slice(trapped),
        async goto(url) {
          await driver.get(url);
          await evaluate(() => {
            window.quillmapFaults = { console: [], errors: [] };
            addEventListener('error', (e) => window.quillmapFaults.errors.push(String(e.message)));
            addEventListener('unhandledrejection', (e) => window.quillmapFaults.errors.push(String(e.reason)));
            const error = console.error;
            console.error = (...args) => { window.quillmapFaults.console.push(args.join(' ')); error(...args); };
          });
        },
        evaluate,
        run: (script) => driver.executeScript(script),
        click: async (selector) => {
          // Into the middle of the screen first, clear of the sticky toolbar, at once (the page
          // scrolls smoothly, and WebDriver would click where the element was), until it stays
          // there over two frames: blocks that the browser skipped take their real height
          // once they come near the screen, and move what is below them.
          const target = await element(selector);
          await driver.executeScript(`
            const target = arguments[0];
            const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
            for (let tries = 0; tries < 10; tries++) {
              target.scrollIntoView({ block: 'center', behavior: 'instant' });
              await frame();
              await frame();
              const box = target.getBoundingClientRect();
              const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
              if (hit && (hit === target || target.contains(hit))) return;
            }`, target);
          await target.click();
        },
        focus: async (selector) => driver.executeScript('arguments[0].focus();', await element(selector)),
        // A key, or a chord such as Shift+Tab.
        press(key) {
          const [modifier, main] = key.includes('+') ? key.split('+') : [null, key];
          const actions = driver.actions();
          if (modifier) actions.keyDown(keys[modifier]);
          actions.sendKeys(keys[main] ?? main);
          if (modifier) actions.keyUp(keys[modifier]);
          return actions.perform();
        },
        type: (text) => driver.actions().sendKeys(text).perform(),
        insertText: (text) => driver.actions().sendKeys(text).perform(),
        url: () => driver.getCurrentUrl(),
        title: () => driver.getTitle(),
        setPrint: null,  // no media emulation in WebDriver
        entriesNamed: async (name) => {
          let count = 0;
          for (const a of await driver.findElements(By.css('a[href]'))) {
            if (await a.getAccessibleName() === name) count++;
          }
          return count;
        },
        async pageFaults() {
          return evaluate(() => window.quillmapFaults || { console: [], errors: ['the page lost its fault recorder'] });
        },
        close: () => driver.get('about:blank'),
      };
    },
    // A MiniBrowser whose page is still busy may not answer: it is killed after a while.
    async close() {
      for (const session of sessions.values()) await settled(20000, (await session).driver.quit());
      for (const { server, end } of drivers) {
        const exited = server.exitCode !== null || new Promise((resolve) => server.once('exit', resolve));
        end();
        await exited;
      }
    },
  };
}
