// Text as the filter compares it, and where a query's words stand in a text. Needs no document.
//
// Folding leaves out what readers of each script look past when they search, and keeps what
// makes one letter another:
// - case, and width: the compatibility forms (NFKD) make full-width Latin plain Latin and
//   half-width katakana full-width, and ligatures such as "ﬁ" their letters;
// - the accents of Latin and Greek letters, and the marks after digits, spaces and other signs
//   common to every script ("é" is "e", "ά" is "α"); marks with no letter before them go too,
//   and so do the variation selectors that choose a kanji's or an emoji's glyph;
// - of Cyrillic letters only the stress marks of vowels and the two dots of "ё" ("ё" is "е",
//   as Russian is mostly printed). The breve of "й" and "ў", the dots of "ї", the acute of "ѓ"
//   and "ќ" make letters of their own in those alphabets (readers of Russian do not take "й"
//   for "и"), and stay;
// - the letters written apart from their base letter: "ł" is "l", "ß" is "ss", "æ" is "ae",
//   "ø" is "o", "đ" and "ð" are "d", "þ" is "th", "œ" is "oe", the dotless "ı" and the dotted
//   "İ" are "i";
// - the final sigma is any other.
// The marks of every other script stay, composed again with their letters (NFC): the voicing
// marks of kana ("パ" is not "ハ"), the vowel signs and viramas of Indic scripts, the vowel
// points of Hebrew and Arabic, the marks of Thai; Hangul syllables stay whole ("하" is not in
// "한").

// A letter of Latin, Greek or a sign common to all scripts (digits, spaces, punctuation, "\0"),
// or the start of the text, and the marks after it; and the variation selectors after any letter
// (the glyph of a kanji or an emoji chosen, not another letter).
const LOOSE_MARKS = /(^|[\p{Script=Latin}\p{Script=Greek}\p{Script=Common}])\p{M}+|\p{Variation_Selector}+/gu;
const CYRILLIC_MARKS = /(\p{Script=Cyrillic})(\p{M}+)/gu;
// (The page's script is ASCII: the letters are written as escapes.)
// The vowels of Russian, Ukrainian and Belarusian: а е и о у ы э ю я і є.
const CYRILLIC_VOWELS = "\u0430\u0435\u0438\u043e\u0443\u044b\u044d\u044e\u044f\u0456\u0454";
const CYRILLIC_IE = "\u0435";  // е, which the two dots make ё
// ß æ œ ø ł đ ð þ ı ħ ŧ, and the final sigma ς.
const APART = {
  "\u00df": "ss", "\u00e6": "ae", "\u0153": "oe", "\u00f8": "o", "\u0142": "l", "\u0111": "d",
  "\u00f0": "d", "\u00fe": "th", "\u0131": "i", "\u0127": "h", "\u0167": "t", "\u03c2": "\u03c3",
};
const APART_LETTERS = /[\u00df\u00e6\u0153\u00f8\u0142\u0111\u00f0\u00fe\u0131\u0127\u0167\u03c2]/g;

function cyrillicMarks(_, letter, marks) {
  let kept = marks;
  if (CYRILLIC_VOWELS.indexOf(letter) >= 0) kept = kept.replace(/[\u0300\u0301]/g, "");
  if (letter == CYRILLIC_IE) kept = kept.replace(/\u0308/g, "");
  return letter + kept;
}

// Text as the filter compares it (see above). ASCII needs only its case changed: the rest is
// folded a run at a time, each with the ASCII letter before it, which its marks may follow.
const BEYOND_ASCII = /[\0-\x7f]?[^\0-\x7f]+/g;

export function fold(text) {
  return text.toLowerCase().replace(BEYOND_ASCII, foldRun);
}

function foldRun(run) {
  return run.normalize("NFKD").toLowerCase()
    .replace(LOOSE_MARKS, "$1")
    .replace(CYRILLIC_MARKS, cyrillicMarks)
    .replace(APART_LETTERS, (letter) => APART[letter])
    .normalize("NFC");
}

// The words of a query, folded; empty when it has none.
export function queryWords(query) {
  return fold(query).split(/\s+/).filter((word) => word);
}

// A letter with the marks after it (or marks alone, at the start), and with the jamo after it
// that Hangul composes into one syllable (U+1160-U+11FF) and the half-width kana voicing marks
// (U+FF9E, U+FF9F): the pieces of a text that fold alone as they fold in it.
const LETTER = /\P{M}[\u1160-\u11ff\uff9e\uff9f]*\p{M}*|\p{M}+/gu;

// Where the words stand in `text`: the pieces of it to mark, as [start, stop) offsets in page
// order (they may overlap). The words are found in the folded text, which keeps for each of its
// letters where in the text it comes from; a piece ends after the letter (with its marks) that
// its last folded letter comes from.
export function wordRanges(text, words) {
  const from = [], ranges = [];
  let folded = "";
  for (const m of text.matchAll(LETTER)) {
    const piece = fold(m[0]);
    for (let c = 0; c < piece.length; c++) from.push(m.index);
    folded += piece;
  }
  from.push(text.length);
  for (const word of words) {
    for (let at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + 1)) {
      const last = at + word.length - 1;
      let end = last + 1;
      while (from[end] == from[last]) end++;
      ranges.push([from[at], from[end]]);
    }
  }
  return ranges.sort((x, y) => x[0] - y[0]);
}
