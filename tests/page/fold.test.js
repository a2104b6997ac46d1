// Folding and finding the filter's words, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fold, queryWords, wordRanges } from '../../data/page/script/model/fold.js';
import { SearchTexts } from '../../data/page/script/model/search_texts.js';

test('fold leaves out case, accents and the final sigma', () => {
  const cases = [
    ['Café Crème', 'cafe creme'],
    ['ÅNGSTRÖM', 'angstrom'],
    ['e\u0301te\u0301', 'ete'],             // already decomposed
    ['ΟΔΥΣΣΕΥΣ', 'οδυσσευσ'],               // capital sigma, and the final one as any other
    ['ὀδυσσεύς', 'οδυσσευσ'],
    ['Москва', 'москва'],
    ['東京 タワー', '東京 タワー'],
    ['😀 Ünïcode', '😀 unicode'],
  ];
  for (const [text, folded] of cases) assert.equal(fold(text), folded, text);
});

test('a query is its folded words, whatever the spaces between them', () => {
  assert.deepEqual(queryWords('  Résumé \t NEWS  '), ['resume', 'news']);
  assert.deepEqual(queryWords('\u0301'), []);
  assert.deepEqual(queryWords(''), []);
});

test('wordRanges finds each word in the text as written', () => {
  // [text, words, the pieces marked]
  const cases = [
    ['Hello world', ['world'], ['world']],
    ['Crème brûlée', ['creme', 'brulee'], ['Crème', 'brûlée']],
    // A decomposed letter is marked with its accent.
    ['cafe\u0301 au lait', ['cafe'], ['cafe\u0301']],
    // Letters beyond the Basic Multilingual Plane count as one.
    ['😀 smile 😀 smile', ['smile'], ['smile', 'smile']],
    ['abcabc', ['bc', 'ca'], ['bc', 'ca', 'bc']],
    // A Hangul syllable folds into its letters: a word that ends inside one marks all of it.
    ['한국어', queryWords('하'), ['한']],
    ['nothing here', ['absent'], []],
  ];
  for (const [text, words, pieces] of cases) {
    const ranges = wordRanges(text, words);
    assert.deepEqual(ranges.map(([from, to]) => text.slice(from, to)), pieces, text);
    for (let k = 1; k < ranges.length; k++) assert.ok(ranges[k - 1][0] <= ranges[k][0], 'in page order');
  }
});

// Entry i's title is "entry i", every seventh has an address, and a few fold to another length.
function titleOf(i) {
  if (i % 100 == 42) return `İstanbul ${i}`;   // folds to one letter more
  return i % 7 == 0 ? `entry ${i}\nhttps://example.com/${i}` : `entry ${i}`;
}

test('search texts: every entry found, across batches, never across two entries', () => {
  const n = 1300;  // three batches
  const texts = new SearchTexts(n, titleOf);
  let clock = 0;
  // Made a piece at a time while the clock allows, as between frames.
  assert.equal(texts.make(0, () => clock++), false);
  assert.ok(texts.make(Infinity));
  const found = (word) => {
    const self = new Uint8Array(n);
    texts.search(word, self);
    return [...self.keys()].filter((i) => self[i]);
  };
  assert.deepEqual(found('entry 1299'), [1299]);
  assert.deepEqual(found('entry 511'), [511]);   // the last of a batch
  assert.deepEqual(found('entry 512'), [512]);   // the first of the next
  assert.deepEqual(found('example.com/1295'), [1295]);
  assert.deepEqual(found('istanbul 1242'), [1242]);
  assert.deepEqual(found('entry 1243'), [1243]);  // right after a text that grew
  assert.deepEqual(found('3\u0000entry'), []);
  // "entry 5" ends one text and "entry 6" starts the next: no match spans the two.
  assert.deepEqual(found('5entry'), []);
  assert.equal(found('entry').length, n - 13);   // all but the İstanbul lines
});
