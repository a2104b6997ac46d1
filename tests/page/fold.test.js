// Folding and finding the filter's words, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fold, queryWords, wordRanges } from '../../data/page/script/model/fold.js';
import { SearchTexts } from '../../data/page/script/model/search_texts.js';

// [script, title, query, the pieces of the title marked: none when the title does not hold it]
const SCRIPTS = [
  ['Latin (French)', 'Café Crème', 'cafe CRÈME', ['Café', 'Crème']],
  ['Latin (French)', 'Œuvres complètes', 'oeuvres', ['Œuvres']],
  ['Latin (Polish)', 'Łódź Kaliska', 'lodz', ['Łódź']],
  ['Latin (Polish)', 'Zażółć gęślą jaźń', 'zazolc gesla jazn', ['Zażółć', 'gęślą', 'jaźń']],
  ['Latin (German)', 'Straße der Pariser Kommune', 'strasse', ['Straße']],
  ['Latin (German)', 'STRAẞE', 'straße', ['STRAẞE']],
  ['Latin (German)', 'Übersicht', 'ubersicht', ['Übersicht']],
  ['Latin (Danish)', 'Ærøskøbing', 'aeroskobing', ['Ærøskøbing']],
  ['Latin (Icelandic)', 'Þingvellir, Guðrún', 'thingvellir gudrun', ['Þingvellir', 'Guðrún']],
  ['Latin (Vietnamese)', 'Tiếng Việt ở Đà Nẵng', 'tieng viet da nang', ['Tiếng', 'Việt', 'Đà', 'Nẵng']],
  ['Latin (Turkish)', 'İSTANBUL ılık', 'istanbul ILIK', ['İSTANBUL', 'ılık']],
  ['Latin, decomposed', 'cafe\u0301 au lait', 'café', ['cafe\u0301']],
  ['Greek', 'ΟΔΥΣΣΕΥΣ', 'ὀδυσσεύς', ['ΟΔΥΣΣΕΥΣ']],
  ['Greek', 'Ελληνικά', 'ΕΛΛΗΝΙΚΆ', ['Ελληνικά']],
  ['Cyrillic', 'Москва', 'МОСКВА', ['Москва']],
  ['Cyrillic, ё is е', 'Ёлка', 'елка', ['Ёлка']],
  ['Cyrillic, stress marks', 'молоко́', 'молоко', ['молоко́']],
  ['Cyrillic, й is not и', 'Йод', 'иод', []],
  ['Cyrillic, ї is not і', 'Київ', 'киів', []],
  ['Japanese, voicing mark', 'ハン屋さん', 'パン', []],
  ['Japanese, semi-voicing mark', 'ぱくたそ', 'はくたそ', []],
  ['Japanese, decomposed', 'か\u3099くせい', 'がく', ['か\u3099く']],
  ['Japanese, half-width katakana', 'ﾊﾟﾝ屋さん', 'パン', ['ﾊﾟﾝ']],
  ['Japanese, half-width katakana', 'パン屋さん', 'ﾊﾟﾝ', ['パン']],
  ['Japanese, half-width voicing', 'ﾊﾝ屋さん', 'ﾊﾟﾝ', []],
  ['full-width Latin', 'Wiki', 'ｗｉｋｉ', ['Wiki']],
  ['full-width Latin', 'ＷＩＫＩ', 'wiki', ['ＷＩＫＩ']],
  ['Japanese, variation selector of a kanji', '葛\u{E0100}飾区', '葛飾', ['葛\u{E0100}飾']],
  ['Chinese, full-width comma', '百度一下，你就知道', '一下,你', ['一下，你']],
  ['Korean', '한국어', '국어', ['국어']],
  ['Korean, a syllable is not its start', '한국어', '하', []],
  ['Korean, decomposed', '\u1112\u1161\u11ab국어', '한국', ['\u1112\u1161\u11ab국']],
  ['Devanagari, vowel sign', 'किताब', 'कताब', []],
  ['Devanagari, virama', 'हिन्दी', 'हिनदी', []],
  ['Devanagari', 'हिन्दी विकिपीडिया', 'विकि', ['विकि']],
  ['Thai, as written', 'กินข้าว', 'กนขาว', []],
  ['Thai', 'ภาษาไทย', 'ไทย', ['ไทย']],
  ['Arabic, as written', 'مَرْحَبًا', 'مرحبا', []],
  ['Arabic', 'مرحبا بالعالم', 'بالعالم', ['بالعالم']],
  ['Hebrew, as written', 'שָׁלוֹם', 'שלום', []],
  ['Hebrew', 'שלום עולם', 'עולם', ['עולם']],
];

test('fold: each script as its readers search it', () => {
  for (const [script, title, query, pieces] of SCRIPTS) {
    const words = queryWords(query), folded = fold(title);
    assert.equal(words.every((word) => folded.includes(word)), pieces.length > 0, `${script}: ${title} holds ${query}`);
    const ranges = wordRanges(title, words);
    assert.deepEqual(ranges.map(([from, to]) => title.slice(from, to)), pieces, `${script}: ${title} marked`);
  }
});

test('fold gives lowercase letters without what it looks past, the final sigma as any other', () => {
  const cases = [
    ['ΟΔΥΣΣΕΥΣ', 'οδυσσευσ'],
    ['Łódź Straße Ærø Þór', 'lodz strasse aero thor'],
    ['ｗｉｋｉ ﬁle ①', 'wiki file 1'],
    ['ﾊﾟﾝ', 'パン'],
    ['東京 タワー', '東京 タワー'],
    ['😀 Ünïcode', '😀 unicode'],
  ];
  for (const [text, folded] of cases) assert.equal(fold(text), folded, text);
});

test('a query is its folded words, whatever the spaces between them', () => {
  assert.deepEqual(queryWords('  Résumé \t NEWS  '), ['resume', 'news']);
  // Marks with no letter before them.
  assert.deepEqual(queryWords('\u0301'), []);
  assert.deepEqual(queryWords(' \u3099 '), []);
  assert.deepEqual(queryWords(''), []);
});

test('wordRanges marks the letters as written, where folding changed their number', () => {
  // [text, words, the pieces marked]
  const cases = [
    ['Hello world', ['world'], ['world']],
    ['abcabc', ['bc', 'ca'], ['bc', 'ca', 'bc']],
    ['nothing here', ['absent'], []],
    // Letters beyond the Basic Multilingual Plane count as one.
    ['😀 smile 😀 smile', ['smile'], ['smile', 'smile']],
    // One letter that folds to two: a word that starts or ends inside it marks all of it.
    ['Straße 12', queryWords('ss'), ['ß']],
    ['Straße 12', queryWords('asse 12'), ['aße', '12']],
    ['Ærø', queryWords('ero'), ['Ærø']],
    ['ﬁnal ﬁle', queryWords('file inal'), ['ﬁnal', 'ﬁle']],
    ['㍿ 東京', queryWords('式会'), ['㍿']],
    // A letter and its marks that fold to one letter, after one that folds to two.
    ['İSTANBUL İL', queryWords('il'), ['İL']],
    ['Ǆemal cafe\u0301 x', queryWords('dzemal cafe x'), ['Ǆemal', 'cafe\u0301', 'x']],
  ];
  for (const [text, words, pieces] of cases) {
    const ranges = wordRanges(text, words);
    assert.deepEqual(ranges.map(([from, to]) => text.slice(from, to)), pieces, text);
    for (let k = 1; k < ranges.length; k++) assert.ok(ranges[k - 1][0] <= ranges[k][0], 'in page order');
  }
});

// Entry i's title is "entry i", every seventh has an address, and a few fold to another length.
function titleOf(i) {
  if (i % 100 == 42) return `Straße ${i}`;     // folds to one letter more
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
  assert.deepEqual(found('strasse 1242'), [1242]);
  assert.deepEqual(found('entry 1243'), [1243]);  // right after a text that grew
  assert.deepEqual(found('3\u0000entry'), []);
  // "entry 5" ends one text and "entry 6" starts the next: no match spans the two.
  assert.deepEqual(found('5entry'), []);
  assert.equal(found('entry').length, n - 13);   // all but the Straße lines
  // The start of a title, in any batch, after a text that grew.
  assert.ok(texts.startsWith(0, 'entry 0'));
  assert.ok(texts.startsWith(512, 'entry 512'));
  assert.ok(texts.startsWith(1242, 'strasse'));
  assert.ok(texts.startsWith(1243, 'entry 1243'));
  assert.ok(!texts.startsWith(1243, 'entry 1242'));
  assert.ok(!texts.startsWith(1244, 'ntry'));
});
