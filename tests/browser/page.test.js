// The page as a whole: it needs nothing but itself and its two pictures, fits a phone's width,
// follows the light or dark colour scheme with readable contrast, and prints the whole tree.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before } from 'node:test';
import {
  assertInMain, clickButton, expectTree, FILTER, fill, loadedUrls, folderAnchor, handMade, makePage, openFolders, openPage, sample,
  startBrowser, engine, test,
  visibleTitles, waitFor, waitForEqual, waitForFolder, writeExport,
} from './support.js';
import { TEXTS } from '../../data/page/script/texts.js';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('the page loads only itself and its two pictures', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page, made } = view;
  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'every folder open', openFolders, expectTree([1, 2, 3, 4, 5, 6, 7]));
  const local = (name) => pathToFileURL(path.join(made.dir, name)).href;
  const expected = [made.url, local('folder1.gif'), local('folder2.gif')];
  // Both pictures are drawn, so they were found beside the page.
  await waitFor(page, 'both pictures loaded', () => page.evaluate(() =>
    [...document.images].every((img) => img.complete && img.naturalWidth === 16)), Boolean);
  assert.deepEqual([...new Set(await loadedUrls(view))].sort(), expected.sort());
  await view.assertClean();  // fails on any other request
});

// Read without scripts (a reader mode, a browser with scripts turned off), the page still shows
// its tree: every line stands in the main landmark and the top level is on screen. Only
// Chromium's driver can turn a page's scripts off (CDP); the markup is the same in every engine.
if (engine === 'chromium') {
  test('without scripts the page shows the top of its tree', async () => {
    const made = makePage(handMade('nested.html'));
    const page = await browser.newPage();
    const cdp = await page.raw.context().newCDPSession(page.raw);
    await cdp.send('Emulation.setScriptExecutionDisabled', { value: true });
    await page.goto(made.url);
    await assertInMain(page);
    const seen = await page.evaluate(() => ({
      anchors: document.querySelectorAll('main a[href]').length,
      onScreen: [...document.querySelectorAll('main a[href]')].filter((a) => a.checkVisibility())
        .map((a) => a.textContent.trim()),
    }));
    assert.equal(seen.anchors, (fs.readFileSync(made.file, 'utf8').match(/<A HREF=/g) || []).length);
    assert.deepEqual(seen.onScreen, ['Morning news', 'Projects', 'Travel', 'Empty drawer']);
    await page.close();
  });
}

const phone = { width: 375, height: 740 };
for (const file of [sample('safari-1.html'), sample('chrome-2.html'), sample('firefox-2.html'),
  handMade('text.html')]) {
  test(`${path.basename(file)}: at a phone's width nothing scrolls sideways`, async () => {
    const view = await openPage(browser, file, { viewport: phone });
    const { page } = view;
    await clickButton(page, 'Expand all');
    const layout = await page.evaluate(() => {
      const controls = [...document.querySelectorAll('#qm-bar input, #qm-bar button')];
      return {
        pageWidth: document.documentElement.scrollWidth,
        viewWidth: document.documentElement.clientWidth,
        controlsInside: controls.every((el) => {
          const box = el.getBoundingClientRect();
          return box.left >= 0 && box.right <= document.documentElement.clientWidth;
        }),
        widestEntry: Math.max(...[...document.querySelectorAll('a[href]')]
          .map((a) => a.getBoundingClientRect().right)),
      };
    });
    assert.ok(layout.pageWidth <= layout.viewWidth, `page ${layout.pageWidth} px wide`);
    assert.ok(layout.controlsInside, 'the toolbar fits');
    assert.ok(layout.widestEntry <= layout.viewWidth, 'long titles wrap');
    await view.assertClean();
  });
}

// On a phone, upright and on its side, the part of the toolbar that stays in view takes at most
// 12 % of the screen, filtering or not, and a whole row, not only its text, answers a tap.
for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
  test(`a phone's screen of ${viewport.width}x${viewport.height}: a small toolbar, whole rows to tap`, async () => {
    const view = await openPage(browser, sample('chrome-2.html'), { viewport });
    const { page } = view;
    await clickButton(page, 'Expand all');
    const measure = () => page.evaluate(() => {
      const root = document.documentElement;
      window.scrollTo({ top: (root.scrollHeight - innerHeight) / 2, behavior: 'instant' });
      const bar = document.getElementById('qm-bar').getBoundingClientRect();
      const row = [...document.querySelectorAll('main a.qm-link')].find((a) => {
        const box = a.getBoundingClientRect();
        return box.top > bar.bottom + 10 && box.bottom < innerHeight - 10;
      });
      const box = row.getBoundingClientRect(), main = document.querySelector('main').getBoundingClientRect();
      const hit = document.elementFromPoint(main.right - 4, (box.top + box.bottom) / 2);
      return { share: bar.bottom / innerHeight, scrolled: root.scrollTop > 0, rowTapped: hit?.closest('a') === row };
    });
    for (const query of ['', 'com']) {
      if (query) await fill(page, FILTER, query);
      const seen = await measure();
      assert.ok(seen.scrolled, 'the page scrolls');
      assert.ok(seen.share <= 0.12, `the toolbar takes ${(seen.share * 100).toFixed(1)} % (filter "${query}")`);
      assert.ok(seen.rowTapped, 'a tap at the right end of a row reaches its link');
    }
    await view.assertClean();
  });
}

// A window zoomed to 400 % (1280x1024 seen as 320x256 CSS pixels), and a lower one: the whole
// toolbar takes at most a quarter of 256 pixels, and the part that stays in view while the tree
// scrolls a quarter of the window's height; nothing scrolls sideways, and every text of the
// toolbar (the heading, the filter's placeholder, the buttons, the status) shows whole. WebKit's
// window is no narrower than some 450 pixels: there the checks run at that width. The short
// placeholder of every language the page speaks must fit too (measured in this page's fonts).
const shortHints = Object.entries(TEXTS).map(([lang, texts]) => [lang, texts.filterHintShort]);
for (const viewport of [{ width: 320, height: 256 }, { width: 320, height: 200 }]) {
  test(`zoomed to ${viewport.width}x${viewport.height}: a toolbar of a quarter of the height, its texts whole`, async () => {
    const view = await openPage(browser, sample('chrome-2.html'), { viewport });
    const { page } = view;
    await clickButton(page, 'Expand all');
    const measure = () => page.evaluate((shortHints) => {
      const root = document.documentElement, bar = document.getElementById('qm-bar');
      const input = document.getElementById('qm-filter');
      const field = getComputedStyle(input), placeholder = getComputedStyle(input, '::placeholder');
      // The placeholder's width in its own font (WebKit tells no style of ::placeholder: the box's).
      const context = document.createElement('canvas').getContext('2d');
      context.font = `${placeholder.fontWeight || field.fontWeight} ${placeholder.fontSize || field.fontSize} ${field.fontFamily}`;
      // (Firefox's clientWidth of a field leaves its padding out already.)
      const room = input.getBoundingClientRect().width - ['borderLeftWidth', 'paddingLeft', 'paddingRight', 'borderRightWidth']
        .reduce((sum, side) => sum + parseFloat(field[side]), 0);
      const cut = [...bar.querySelectorAll('h1, button, #qm-status')]
        .filter((el) => el.scrollWidth > el.clientWidth || el.getBoundingClientRect().right > root.clientWidth)
        .map((el) => el.id || el.tagName);
      if (context.measureText(input.placeholder).width > room) cut.push(`placeholder in ${room} px`);
      for (const [lang, hint] of shortHints) {
        if (context.measureText(hint).width > room) cut.push(`${lang} placeholder in ${room} px`);
      }
      const whole = bar.getBoundingClientRect().height;
      window.scrollTo({ top: root.scrollHeight, behavior: 'instant' });
      return {
        height: innerHeight, whole, inView: bar.getBoundingClientRect().bottom, scrolled: root.scrollTop > 0,
        pageWidth: root.scrollWidth, viewWidth: root.clientWidth, cut,
      };
    }, shortHints);
    for (const query of ['', 'com']) {
      if (query) await fill(page, FILTER, query);
      const seen = await measure();
      const at = `(${seen.viewWidth}x${seen.height}, filter "${query}")`;
      assert.ok(seen.whole <= 64, `the toolbar is ${seen.whole} px high ${at}`);
      assert.ok(seen.scrolled, 'the page scrolls');
      assert.ok(seen.inView <= seen.height / 4, `the toolbar keeps ${seen.inView} px in view ${at}`);
      assert.ok(seen.pageWidth <= seen.viewWidth, `the page is ${seen.pageWidth} px wide ${at}`);
      assert.deepEqual(seen.cut, [], `texts cut ${at}`);
    }
    // The buttons, pictures here, are still named by their words (Chromium's accessibility tree).
    if (page.accessibilityTree) {
      const names = (await page.accessibilityTree()).filter((node) => node.role?.value === 'button' && !node.ignored)
        .map((node) => node.name?.value).sort();
      assert.deepEqual(names, ['Collapse all', 'Expand all']);
    }
    await view.assertClean();
  });
}

// A tree thirty folders deep on a phone, every folder open: deep blocks are indented less and
// less, so that nothing scrolls sideways and the deepest title still breaks only between its
// words (each word lies on one line), at its level for assistive technology.
test('thirty levels at a phone\'s width: no sideways scrolling, titles broken between words', async () => {
  const levels = 30;
  let text = '<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">\n' +
    '<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n';
  for (let n = 1; n <= levels; n++) {
    text += `<DT><H3 FOLDED>Level ${n}</H3>\n<DL><p>\n` +
      `<DT><A HREF="https://level${n}.example/">A bookmark at level ${n + 1} of the tree</A>\n`;
  }
  text += '</DL><p>\n'.repeat(levels + 1);
  const view = await openPage(browser, writeExport('deep.html', text), { viewport: { width: 390, height: 844 } });
  const { page } = view;
  await clickButton(page, 'Expand all');
  await waitForFolder(page, levels, true);
  const seen = await page.evaluate(() => {
    const root = document.documentElement;
    const deepest = [...document.querySelectorAll('main a.qm-link')].pop();
    const title = [...deepest.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.data.trim());
    const words = [];
    for (const m of title.data.matchAll(/\S+/g)) {
      const range = document.createRange();
      range.setStart(title, m.index);
      range.setEnd(title, m.index + m[0].length);
      words.push([m[0], new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size]);
    }
    return {
      pageWidth: root.scrollWidth, viewWidth: root.clientWidth, words, level: deepest.getAttribute('aria-level'),
      right: deepest.getBoundingClientRect().right,
    };
  });
  assert.ok(seen.pageWidth <= seen.viewWidth, `the page is ${seen.pageWidth} px wide in ${seen.viewWidth}`);
  assert.ok(seen.right <= seen.viewWidth, `the deepest line ends at ${seen.right} px`);
  assert.deepEqual(seen.words.filter(([, lines]) => lines !== 1), [], 'words broken across lines');
  assert.equal(seen.level, String(levels + 1));
  await view.assertClean();
});

/** WCAG contrast ratio of two computed CSS colours "rgb(r, g, b)". */
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, bl] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// Every colour pair a reader relies on, read from the page: text at least 4.5:1 against what it
// stands on (WCAG AA for small text), and the edges that shape the filter box, the buttons and
// the count badges at least 3:1. Filtering brings the marked words, a matched address and the
// lines set apart.
for (const { colorScheme, dark } of [{ colorScheme: 'light', dark: false },
  { colorScheme: 'dark', dark: true }]) {
  test(`${colorScheme} colour scheme: matching background, readable text, visible edges`, async () => {
    const view = await openPage(browser, handMade('nested.html'), { colorScheme });
    const { page } = view;
    const read = () => page.evaluate(() => {
      const style = (selector, pseudo) => {
        const el = document.querySelector(selector);
        return el ? getComputedStyle(el, pseudo) : null;
      };
      const colour = (selector, pseudo, property = 'color') => style(selector, pseudo)?.[property] ?? null;
      return {
        page: colour('body', null, 'backgroundColor'),
        bar: colour('#qm-bar', null, 'backgroundColor'),
        field: colour('#qm-filter', null, 'backgroundColor'),
        fieldText: colour('#qm-filter'),
        fieldBorder: colour('#qm-filter', null, 'borderTopColor'),
        placeholder: colour('#qm-filter', '::placeholder'),
        button: colour('#qm-bar button', null, 'backgroundColor'),
        buttonText: colour('#qm-bar button'),
        buttonBorder: colour('#qm-bar button', null, 'borderTopColor'),
        link: colour('a.qm-link'),
        site: colour('a.qm-link[data-host]', '::after'),
        folder: colour('a.qm-folder'),
        badge: colour('a.qm-folder[data-count]', '::after', 'backgroundColor'),
        badgeText: colour('a.qm-folder[data-count]', '::after'),
        badgeBorder: colour('a.qm-folder[data-count]', '::after', 'borderTopColor'),
        status: colour('#qm-status'),
        mark: colour('main mark', null, 'backgroundColor'),
        markText: colour('main mark'),
        apart: colour('main a.qm-apart'),
        address: colour('a > .qm-address'),
        addressMarkText: colour('a > .qm-address mark'),
      };
    });
    const colours = await read();
    await fill(page, FILTER, 'garden');  // a folder: its title marked, and opened, its lines set apart
    await waitForEqual(page, 'the matching folder', visibleTitles, ['Projects', 'Garden']);
    await page.click(folderAnchor(2));
    await waitForEqual(page, 'its lines', visibleTitles, ['Projects', 'Garden', 'Seed catalogue', 'Tools']);
    Object.assign(colours, Object.fromEntries(Object.entries(await read())
      .filter(([name]) => ['mark', 'markText', 'apart'].includes(name))));
    await fill(page, FILTER, 'bread.example');  // a match in the address alone
    await waitForEqual(page, 'the filtered tree', visibleTitles, ['Projects', 'Kitchen', 'Sourdough starter']);
    Object.assign(colours, Object.fromEntries(Object.entries(await read())
      .filter(([name]) => ['address', 'addressMarkText'].includes(name))));

    const black = 'rgb(0, 0, 0)';
    assert.equal(contrast(colours.page, black) < 5, dark, `background ${colours.page}`);
    const pairs = [
      // [foreground, background, least ratio]
      ['link', 'page', 4.5], ['site', 'page', 4.5], ['folder', 'page', 4.5], ['apart', 'page', 4.5],
      ['address', 'page', 4.5], ['status', 'bar', 4.5], ['fieldText', 'field', 4.5],
      ['buttonText', 'button', 4.5], ['badgeText', 'badge', 4.5], ['markText', 'mark', 4.5],
      ['addressMarkText', 'mark', 4.5],
      ['fieldBorder', 'bar', 3], ['fieldBorder', 'field', 3], ['buttonBorder', 'bar', 3],
      ['badgeBorder', 'page', 3],
    ];
    // WebKit gives no computed style of ::placeholder (it reads the box's own colour).
    if (engine !== 'webkit') pairs.push(['placeholder', 'field', 4.5]);
    for (const [fore, back, least] of pairs) {
      assert.ok(colours[fore] && colours[back], `${fore} and ${back} read: ${JSON.stringify(colours)}`);
      const ratio = contrast(colours[fore], colours[back]);
      assert.ok(ratio >= least, `${fore} ${colours[fore]} on ${back} ${colours[back]}: ${ratio.toFixed(2)}:1`);
    }
    await view.assertClean();
  });
}

// A contrast theme (forced colours, light and dark): the rows draw no frame and keep their height
// (a large tree counts on it), the focused row is outlined, and the link dots, folder pictures,
// marked words, count badges and buttons with their pictures stay visible, in the theme's own
// colours (system colours, read from a probe element). Only Chromium emulates forced colours
// (Firefox's come from its preferences, not from the page's driver; WebKitGTK has none).
for (const colorScheme of ['light', 'dark']) {
  test(`forced colours, ${colorScheme}: rows without frames, the focused row outlined, pictures and marks visible`,
    { skip: engine !== 'chromium' }, async () => {
      const view = await openPage(browser, handMade('nested.html'),
        { viewport: { width: 375, height: 740 }, colorScheme, forcedColors: 'active' });
      const { page } = view;
      await clickButton(page, 'Expand all');
      await fill(page, FILTER, 'example');
      await page.focus('main a[href]');
      await page.press('ArrowDown');
      await waitFor(page, 'the folder pictures loaded', () => page.evaluate(() =>
        [...document.querySelectorAll('main img[id^="img"]')].every((img) => img.complete && img.naturalWidth === 16)), Boolean);
      const seen = await page.evaluate(() => {
        const system = (name) => {
          const probe = document.body.appendChild(document.createElement('div'));
          probe.style.color = name;
          const value = getComputedStyle(probe).color;
          probe.remove();
          return value;
        };
        const rows = [...document.querySelectorAll('main a[href]')].filter((a) => a.checkVisibility());
        const focused = getComputedStyle(document.activeElement);
        const dot = getComputedStyle(document.querySelector('main a.qm-link'), '::before');
        const mark = getComputedStyle(document.querySelector('main mark'));
        const badge = getComputedStyle(document.querySelector('a.qm-folder[data-count]'), '::after');
        const buttons = [...document.querySelectorAll('#qm-bar button')].map((b) =>
          [getComputedStyle(b).borderTopColor, getComputedStyle(b, '::before').backgroundColor]);
        const line = rows.find((a) => a.getClientRects().length === 1 && a.classList.contains('qm-link'));
        return {
          framed: rows.filter((a) => ['Top', 'Right', 'Bottom', 'Left'].some((side) => {
            const style = getComputedStyle(a);
            return style[`border${side}Style`] !== 'none' && parseFloat(style[`border${side}Width`]) > 0;
          })).length,
          rowHeight: Math.abs(line.getBoundingClientRect().height - parseFloat(getComputedStyle(document.documentElement)
            .getPropertyValue('--qm-line').replace(/calc\((.*)rem \+ 2px\)/, (m, rem) => rem * 16 + 2))) < 0.5,
          focus: document.activeElement.matches('main a') && focused.outlineStyle === 'solid' &&
            parseFloat(focused.outlineWidth) >= 2 && focused.outlineColor === system('Highlight'),
          dot: dot.content !== 'none' && dot.backgroundColor === system('CanvasText') && parseFloat(dot.width) > 0,
          pictures: rows.filter((a) => a.matches('.qm-folder')).every((a) => a.querySelector('img').checkVisibility()),
          mark: [mark.backgroundColor, mark.color].join(' on ') === [system('Highlight'), system('HighlightText')].join(' on '),
          badge: badge.borderTopStyle === 'solid' && badge.borderTopColor === system('CanvasText') &&
            badge.color === system('CanvasText'),
          buttons: buttons.every(([edge, picture]) => edge === system('ButtonText') && picture === system('ButtonText')),
          canvas: [system('Canvas'), system('CanvasText'), system('Highlight'), system('HighlightText')],
        };
      });
      assert.deepEqual({ ...seen, canvas: undefined }, {
        framed: 0, rowHeight: true, focus: true, dot: true, pictures: true, mark: true, badge: true, buttons: true,
        canvas: undefined,
      }, JSON.stringify(seen.canvas));
      // The theme's colours are readable against each other (the page keeps none of its own).
      const [canvas, text, highlight, highlightText] = seen.canvas;
      assert.equal(contrast(canvas, 'rgb(0, 0, 0)') < 5, colorScheme === 'dark', `the theme's background ${canvas}`);
      assert.ok(contrast(text, canvas) >= 4.5 && contrast(highlightText, highlight) >= 4.5);
      await view.assertClean();
    });
}

// Only Chromium can show the page as printed: neither WebDriver BiDi nor WebDriver's classic
// protocol emulates the print medium.
/** What a printout shows: the heading and the line naming a filter, whether the controls print,
 * and each printed link's words after its title (the full address). */
const printed = (page) => page.evaluate(() => ({
  heading: document.querySelector('#qm-bar h1').checkVisibility() && document.querySelector('#qm-bar h1').textContent,
  controls: [...document.querySelectorAll('#qm-bar input, #qm-bar button')].some((el) => el.checkVisibility()),
  filterLine: document.getElementById('qm-status').checkVisibility()
    ? getComputedStyle(document.getElementById('qm-status'), '::before').content.replace(/^"|"$/g, '') +
      document.getElementById('qm-status').textContent
    : null,
  addresses: [...document.querySelectorAll('main a.qm-link')].filter((a) => a.checkVisibility())
    .map((a) => [a.getAttribute('href'), getComputedStyle(a, '::after').content.replace(/^"|"$/g, '')]),
  addressShownTwice: [...document.querySelectorAll('main a > .qm-address')].some((el) => el.checkVisibility()),
}));

test('print shows the heading and the whole tree expanded with full addresses, or what a filter shows under its query',
  { skip: engine !== 'chromium' }, async () => {
    const view = await openPage(browser, handMade('nested.html'));
    const { page } = view;
    // On screen: one folder open, then a filter in use that matched an address.
    await page.click(folderAnchor(6));
    await waitForFolder(page, 6, true);
    await fill(page, FILTER, 'seed example');
    const filtered = ['Projects', 'Garden', 'Seed catalogue'];
    await waitForEqual(page, 'the filtered tree', visibleTitles, filtered);

    await page.setPrint(true);
    assert.deepEqual(await printed(page), {
      heading: 'Bookmarks', controls: false, filterLine: 'Filtered by \u201Cseed example\u201D: 1 match',
      addresses: [['https://seeds.example/catalogue', 'https://seeds.example/catalogue']], addressShownTwice: false,
    });
    assert.deepEqual(await visibleTitles(page), filtered, 'the printout shows what the filter shows');

    // Without the filter, the whole tree, every folder open with its open picture.
    await page.setPrint(false);
    await fill(page, FILTER, '');
    await waitForFolder(page, 6, true);
    const onScreen = await openFolders(page);
    const screenTitles = await visibleTitles(page);
    await page.setPrint(true);
    const whole = await printed(page);
    assert.equal(whole.heading, 'Bookmarks');
    assert.equal(whole.controls, false);
    assert.equal(whole.filterLine, null);
    assert.equal(whole.addresses.length, 7, JSON.stringify(whole.addresses));
    for (const [href, after] of whole.addresses) assert.equal(after, href, 'the full address follows the title');
    assert.deepEqual(await page.evaluate(() => ({
      blocks: [...document.querySelectorAll('div[id^="display"]')].every((d) => d.checkVisibility()),
      pictures: [...document.querySelectorAll('img[id^="img"]')]
        .every((img) => getComputedStyle(img).content.includes('folder2.gif')),
    })), { blocks: true, pictures: true });
    assert.equal((await visibleTitles(page)).length, 14, 'every entry is printed');

    // Back on screen, the tree is as it was.
    await page.setPrint(false);
    assert.deepEqual(await openFolders(page), onScreen);
    assert.deepEqual(await visibleTitles(page), screenTitles);
    await view.assertClean();
  });
