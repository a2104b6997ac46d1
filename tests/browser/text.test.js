// Titles reach the screen as the export meant them: raw UTF-8 as it is, and character
// references (which the library copies byte for byte) decoded by the browser.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import {
  clickButton, expectTree, handMade, openFolders, openPage, sample, startBrowser, test, visibleTitles,
  waitForEqual,
} from './support.js';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

// written: bytes the page must hold as the export wrote them; shown: titles on screen.
const pages = [
  { file: handMade('text.html'),
    written: ['Caf&#233; &amp; cr&egrave;me', 'Tom &amp; Jerry &lt;3 &#x263A;', '日本語のページ',
      'HREF="https://example.org/ja?q=1&amp;lang=ja"'],
    shown: ['Café & crème', '日本語のページ', 'Tom & Jerry <3 ☺', 'Ελληνικά — naïve résumé',
      '"Quoted" – café'],
    hrefs: { '日本語のページ': 'https://example.org/ja?q=1&lang=ja' } },
  { file: sample('chrome-2.html'),
    written: ['DigitalOcean – The developer cloud'],
    shown: ['DigitalOcean – The developer cloud', 'Twitter. It’s what’s happening / Twitter',
      'The world’s leading software development platform · GitHub'],
    hrefs: {} },
  { file: sample('netscape-1.html'),
    written: ['O\'Reilly & Associates'],
    shown: ['O\'Reilly & Associates', 'Amazon.com--Earth\'s Biggest Selection'],
    hrefs: {} },
];

for (const { file, written, shown, hrefs } of pages) {
  test(`${path.basename(file)}: titles show as the export meant`, async () => {
    const view = await openPage(browser, file);
    const { page } = view;
    const bytes = fs.readFileSync(view.made.file, 'utf8');
    for (const text of written) assert.ok(bytes.includes(text), `the page holds ${text}`);

    await clickButton(page, 'Expand all');
    const count = await page.evaluate(() => document.querySelectorAll('img[id^="img"]').length);
    const all = Array.from({ length: count }, (_, i) => i + 1);
    await waitForEqual(page, 'every folder open', openFolders, expectTree(all));
    const titles = await visibleTitles(page);
    for (const title of shown) assert.ok(titles.includes(title), `"${title}" among ${titles}`);
    for (const [title, href] of Object.entries(hrefs)) {
      const found = await page.evaluate((title) => [...document.querySelectorAll('a[href]')]
        .filter((a) => a.textContent.trim() === title).map((a) => a.getAttribute('href')), title);
      assert.deepEqual(found, [href], title);
    }
    assert.equal(await page.title(), 'Bookmarks');
    await view.assertClean();
  });
}

// An address holding end tags as they are (a hand-edited export; browsers write them escaped)
// may end the text that the page's lines arrive in, or the main landmark, early. That entry's
// anchor is lost with the tag it was in, but every other entry is still in the tree, in <main>.
// (A title cannot do this: the library ends it at its first "<".)
test('markup.html: end tags typed into an address cost no other entry', async () => {
  const view = await openPage(browser, handMade('markup.html'));
  const { page } = view;
  await clickButton(page, 'Expand all');
  const titles = await visibleTitles(page);
  for (const title of ['Notes', 'Before', 'After', 'Last']) assert.ok(titles.includes(title), `"${title}" among ${titles}`);
  await view.assertClean();
});
