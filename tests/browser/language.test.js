// The page in the reader's language, as the browser's preferred languages choose it, and the
// page of an export that held no bookmarks.
//
// Chromium is told the language by its locale, Firefox by its preference intl.accept_languages,
// WebKit (WebKitGTK) by its process's locale: there a language runs only where the machine has
// its UTF-8 locale (engines.js; scripts/install_deps.sh makes ja_JP and pl_PL, not zh_TW).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { after, before } from 'node:test';
import { webkitLocale } from './engines.js';
import {
  clickButton, engine, FILTER, fill, folderAnchor, handMade, openPage, startBrowser, test, textOf, waitFor,
  waitForEqual, waitForFolder,
} from './support.js';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

/** What axe-core finds in the page (its rules include a valid lang and a tree with items). */
async function axeFindings(page) {
  await page.run(axeSource);
  return page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
    .violations.map((v) => ({ id: v.id, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) })));
}

/** The page's own words: its language, title, toolbar, status and the tree's name. */
const pageWords = (page) => page.evaluate(() => {
  const input = document.getElementById('qm-filter');
  return {
    lang: document.documentElement.lang,
    title: document.title,
    heading: document.querySelector('h1').textContent,
    placeholder: input.placeholder,
    label: input.getAttribute('aria-label'),
    buttons: [...document.querySelectorAll('#qm-expand, #qm-collapse')].map((b) => b.textContent),
    status: document.getElementById('qm-status').textContent,
    tree: document.querySelector('[role="tree"]').getAttribute('aria-label'),
  };
});

/** Which of the filter box and the two buttons can be used. */
const controls = (page) => page.evaluate(() => Object.fromEntries(['qm-filter', 'qm-expand', 'qm-collapse']
  .map((id) => [id, !document.getElementById(id).disabled])));

/** The words the style sheet shows in the block of folder n, open and empty. */
const emptyFolderText = (page, n) => page.evaluate((n) =>
  getComputedStyle(document.getElementById(`display${n}`), '::before').content.replace(/^"|"$/g, ''), n);

/** The folder count after the title of folder n (while filtering: the links shown of those held). */
const badge = (page, n) => page.evaluate((n) => document.getElementById(`img${n}`).parentElement.getAttribute('data-count'), n);

// nested.html: 7 links and 7 folders; "tra" finds 3 entries (Issue board, whose folder Projects
// holds 5 links, Night trains and the folder Travel), "lantern" one; folder 7 is empty.
const readers = [
  {
    languages: ['ja'],
    words: {
      lang: 'ja', title: 'ブックマーク', heading: 'ブックマーク', placeholder: 'タイトルやURLで絞り込み',
      label: 'ブックマークを絞り込み', buttons: ['すべて開く', 'すべて閉じる'], status: 'リンク7件、フォルダー7個',
      tree: 'ブックマーク',
    },
    tra: '3件一致', projects: '5件中1件', lantern: '1件一致', nothing: '一致する項目はありません。',
    printed: '「tra」で絞り込み：', empty: '空のフォルダー', noBookmarks: 'ファイルにブックマークはありませんでした。',
  },
  {
    languages: ['pl'],
    words: {
      lang: 'pl', title: 'Zakładki', heading: 'Zakładki', placeholder: 'Filtruj po tytule lub adresie',
      label: 'Filtruj zakładki', buttons: ['Rozwiń wszystko', 'Zwiń wszystko'], status: '7 linków, 7 folderów',
      tree: 'Zakładki',
    },
    tra: '3 wyniki', projects: '1 z 5', lantern: '1 wynik', nothing: 'Brak wyników.',
    printed: 'Filtrowane według \u201Etra\u201D: ', empty: 'Pusty folder', noBookmarks: 'Plik nie zawierał zakładek.',
  },
  {
    languages: ['zh-TW'],
    words: {
      lang: 'zh-Hant', title: '書籤', heading: '書籤', placeholder: '依標題或網址篩選', label: '篩選書籤',
      buttons: ['全部展開', '全部收合'], status: '7 個連結，7 個資料夾', tree: '書籤',
    },
    tra: '3 個相符項目', projects: '1/5', lantern: '1 個相符項目', nothing: '沒有相符的項目。',
    printed: '依「tra」篩選：', empty: '空資料夾', noBookmarks: '檔案中沒有書籤。',
  },
];

for (const reader of readers) {
  const tag = reader.languages[0];
  const skip = engine === 'webkit' && !webkitLocale(tag)
    && `WebKit takes its language from its process's locale, and this machine has no UTF-8 locale of ${tag}`;
  test(`a reader who prefers ${tag} reads the page's own words in ${reader.words.lang}, its bookmarks as written`, { skip }, async () => {
    const browser = await startBrowser({ languages: reader.languages });
    try {
      const view = await openPage(browser, handMade('nested.html'));
      const { page } = view;
      assert.deepEqual(await pageWords(page), reader.words);
      assert.deepEqual(await axeFindings(page), []);
      // Titles stay as the export wrote them.
      assert.equal(await page.evaluate(() => document.getElementById('img1').parentElement.textContent), 'Projects');

      const status = () => textOf(page, '#qm-status');
      await fill(page, FILTER, 'tra');
      await waitFor(page, 'the count of "tra"', status, (text) => text === reader.tra);
      await waitFor(page, 'the count of Projects', () => badge(page, 1), (text) => text === reader.projects);
      assert.equal(await page.evaluate(() => document.getElementById('qm-status').getAttribute('data-query')),
        reader.printed, 'the line a printout shows before the count');
      if (page.setPrint) {
        await page.setPrint(true);
        const line = await page.evaluate(() => getComputedStyle(document.getElementById('qm-status'), '::before')
          .content.replace(/^"|"$/g, '') + document.getElementById('qm-status').textContent);
        assert.equal(line, reader.printed + reader.tra, 'the printout names the query');
        await page.setPrint(false);
      }
      await fill(page, FILTER, 'lantern');
      await waitFor(page, 'the count of "lantern"', status, (text) => text === reader.lantern);
      await fill(page, FILTER, 'no such bookmark');
      await waitFor(page, 'no match', status, (text) => text === reader.nothing);
      await fill(page, FILTER, '');
      await waitFor(page, 'the summary', status, (text) => text === reader.words.status);

      await page.click(folderAnchor(7));
      await waitForFolder(page, 7, true);
      assert.equal(await emptyFolderText(page, 7), reader.empty);
      await view.assertClean();

      const empty = await openPage(browser, handMade('empty.html'));
      assert.equal(await textOf(empty.page, '#qm-status'), reader.noBookmarks);
      assert.equal(await empty.page.evaluate(() => document.documentElement.lang), reader.words.lang);
      await empty.assertClean();
    } finally {
      await browser.close();
    }
  });
}

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('a reader whose languages the page does not know reads English', async () => {
  // WebKit tells pages one language, its locale's: under the C locale, every test's, "C".
  const unknown = engine === 'webkit' ? browser : await startBrowser({ languages: ['eo', 'fy'] });
  try {
    const view = await openPage(unknown, handMade('nested.html'));
    assert.equal(await view.page.evaluate(() => navigator.languages[0]), engine === 'webkit' ? 'C' : 'eo');
    const words = await pageWords(view.page);
    assert.equal(words.lang, 'en');
    assert.equal(words.status, '7 links, 7 folders');
    await view.assertClean();
  } finally {
    if (unknown !== browser) await unknown.close();
  }
});

test('an export without bookmarks says so, and the controls that would do nothing are off (also without folders)', async () => {
  // The header and an empty list: nothing to filter, no folder to open.
  const empty = await openPage(browser, handMade('empty.html'));
  assert.equal(await textOf(empty.page, '#qm-status'), 'The file held no bookmarks.');
  assert.deepEqual(await controls(empty.page), { 'qm-filter': false, 'qm-expand': false, 'qm-collapse': false });
  assert.equal(await empty.page.evaluate(() => document.querySelectorAll('main a').length), 0);
  assert.deepEqual(await axeFindings(empty.page), []);
  await empty.assertClean();

  // Folders without links: still no bookmarks, but the folders open, and their titles filter.
  const view = await openPage(browser, handMade('empty_folders.html'));
  const { page } = view;
  assert.equal(await textOf(page, '#qm-status'), 'The file held no bookmarks.');
  assert.deepEqual(await controls(page), { 'qm-filter': true, 'qm-expand': true, 'qm-collapse': true });
  assert.deepEqual(await axeFindings(page), []);
  await clickButton(page, 'Expand all');
  await waitForFolder(page, 3, true);
  assert.deepEqual([await emptyFolderText(page, 1), await emptyFolderText(page, 3)], ['Empty folder', 'Empty folder']);
  await fill(page, FILTER, 'later');
  await waitForEqual(page, 'the match', () => textOf(page, '#qm-status'), '1 match');
  await view.assertClean();

  // Links without folders: nothing to expand or collapse.
  const links = await openPage(browser, handMade('links_only.html'));
  assert.equal(await textOf(links.page, '#qm-status'), '2 links');
  assert.deepEqual(await controls(links.page), { 'qm-filter': true, 'qm-expand': false, 'qm-collapse': false });
  await links.assertClean();
});
