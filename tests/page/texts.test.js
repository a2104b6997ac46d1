// The page's own words in each language, without a browser: every language complete, every
// plural form its rules produce written, the reader's language chosen from their preferred ones.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TEXTS, Words, chooseLanguage } from '../../data/page/script/texts.js';

const LANGUAGES = ['en', 'ja', 'zh-Hans', 'zh-Hant', 'ko', 'de', 'fr', 'es', 'pt', 'it', 'nl', 'pl', 'ru', 'uk', 'tr'];
const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

test('every language has every text, with the same placeholders as English, and a form for each plural category', () => {
  assert.deepEqual(Object.keys(TEXTS).sort(), [...LANGUAGES].sort());
  const english = TEXTS.en;
  for (const lang of LANGUAGES) {
    const texts = TEXTS[lang];
    assert.deepEqual(Object.keys(texts).sort(), Object.keys(english).sort(), `${lang}: the keys`);
    const categories = new Intl.PluralRules(lang).resolvedOptions().pluralCategories.sort();
    for (const [key, model] of Object.entries(english)) {
      const text = texts[key];
      if (typeof model == 'string') {
        assert.equal(typeof text, 'string', `${lang}.${key} is one text`);
        assert.ok(text.trim(), `${lang}.${key} is not empty`);
        assert.deepEqual(placeholders(text), placeholders(model), `${lang}.${key}: the placeholders`);
      } else {
        assert.deepEqual(Object.keys(text).sort(), categories, `${lang}.${key}: the plural categories`);
        for (const [category, form] of Object.entries(text)) {
          assert.deepEqual(placeholders(form), ['n'], `${lang}.${key}.${category}: the placeholder`);
        }
      }
    }
  }
});

test('counts take the plural form and the digits of the language', () => {
  // [language, links, folders, the summary]; (no-break and narrow no-break spaces as Intl writes them)
  const summaries = [
    ['en', 20000, 143, '20,000 links, 143 folders'],
    ['en', 1, 1, '1 link, 1 folder'],
    ['en', 5, 0, '5 links'],
    ['de', 1, 2, '1 Link, 2 Ordner'],
    ['de', 1500, 1, '1.500 Links, 1 Ordner'],
    ['fr', 1, 2, '1 lien, 2 dossiers'],
    ['fr', 1000000, 1000, '1\u202F000\u202F000 de liens, 1\u202F000 dossiers'],
    ['es', 2, 1, '2 enlaces, 1 carpeta'],
    ['es', 1000000, 1, '1.000.000 de enlaces, 1 carpeta'],
    ['pt', 1, 3, '1 link, 3 pastas'],
    ['it', 7, 1, '7 link, 1 cartella'],
    ['nl', 1, 2, '1 link, 2 mappen'],
    ['pl', 1, 2, '1 link, 2 foldery'],
    ['pl', 5, 12, '5 linków, 12 folderów'],
    ['pl', 22, 25, '22 linki, 25 folderów'],
    ['pl', 12345, 104, '12\u00A0345 linków, 104 foldery'],
    ['ru', 1, 3, '1 ссылка, 3 папки'],
    ['ru', 11, 21, '11 ссылок, 21 папка'],
    ['ru', 111, 1002, '111 ссылок, 1\u00A0002 папки'],
    ['uk', 1, 2, '1 посилання, 2 папки'],
    ['uk', 5, 41, '5 посилань, 41 папка'],
    ['tr', 2, 1, '2 bağlantı, 1 klasör'],
    ['ja', 20000, 143, 'リンク20,000件、フォルダー143個'],
    ['zh-Hans', 20000, 143, '20,000 个链接，143 个文件夹'],
    ['zh-Hant', 1, 1, '1 個連結，1 個資料夾'],
    ['ko', 3, 1, '링크 3개, 폴더 1개'],
  ];
  for (const [lang, links, folders, expected] of summaries) {
    assert.equal(new Words(lang).summary(links, folders), expected, `${lang} ${links} ${folders}`);
  }
  // [language, matches, the status]
  const matches = [
    ['en', 1, '1 match'], ['en', 3, '3 matches'], ['en', 0, 'Nothing matches.'],
    ['pl', 1, '1 wynik'], ['pl', 3, '3 wyniki'], ['pl', 14, '14 wyników'], ['pl', 0, 'Brak wyników.'],
    ['ru', 2, '2 совпадения'], ['ru', 5, '5 совпадений'], ['ru', 101, '101 совпадение'],
    ['uk', 1, '1 збіг'], ['uk', 4, '4 збіги'], ['uk', 11, '11 збігів'],
    ['fr', 1, '1 résultat'], ['fr', 2, '2 résultats'], ['de', 2, '2 Treffer'],
    ['ja', 1, '1件一致'], ['ko', 2, '일치 항목 2개'], ['zh-Hans', 6000, '6,000 个匹配项'],
  ];
  for (const [lang, found, expected] of matches) {
    assert.equal(new Words(lang).matches(found), expected, `${lang} ${found}`);
  }
  assert.equal(new Words('en').say('shownOf', { shown: 3, total: 6000 }), '3 of 6,000');
  assert.equal(new Words('ja').say('shownOf', { shown: 3, total: 6000 }), '6,000件中3件');
});

test('an export without links says it held no bookmarks, whatever its folders', () => {
  for (const folders of [0, 3]) assert.equal(new Words('en').summary(0, folders), 'The file held no bookmarks.');
  assert.equal(new Words('pl').summary(0, 0), 'Plik nie zawierał zakładek.');
});

test('the reader\'s query is put in as typed', () => {
  const query = '{n} $& $1 \u201C"';
  assert.equal(new Words('en').say('filteredBy', { query }), `Filtered by \u201C${query}\u201D: `);
  assert.equal(new Words('zh-Hant').say('filteredBy', { query }), `依「${query}」篩選：`);
});

test('the language is the first of the preferred ones that the page knows, else English', () => {
  // [navigator.languages, the language chosen]
  const rows = [
    [['ja'], 'ja'],
    [['ja-JP'], 'ja'],
    [['de-AT'], 'de'],
    [['de-CH', 'en'], 'de'],
    [['EN-gb', 'ja'], 'en'],
    [['eo', 'fr-CA', 'en'], 'fr'],
    [['pt-BR'], 'pt'],
    [['pt-PT'], 'pt'],
    [['nb', 'nl-BE'], 'nl'],
    [['uk-UA', 'ru'], 'uk'],
    [['ko-KR'], 'ko'],
    [['tr'], 'tr'],
    [['zh'], 'zh-Hans'],
    [['zh-CN'], 'zh-Hans'],
    [['zh-SG'], 'zh-Hans'],
    [['zh-Hans'], 'zh-Hans'],
    [['zh-Hans-HK'], 'zh-Hans'],
    [['zh-TW'], 'zh-Hant'],
    [['zh-HK'], 'zh-Hant'],
    [['zh-MO'], 'zh-Hant'],
    [['zh-Hant'], 'zh-Hant'],
    [['zh-Hant-CN'], 'zh-Hant'],
    [['zh_TW'], 'zh-Hant'],
    [['zhx', 'ko'], 'ko'],
    [['eo', 'fy'], 'en'],
    [['C'], 'en'],  // WebKitGTK under the C locale
    [['*'], 'en'],
    [[], 'en'],
    [undefined, 'en'],
  ];
  for (const [preferred, lang] of rows) assert.equal(chooseLanguage(preferred), lang, JSON.stringify(preferred));
});
