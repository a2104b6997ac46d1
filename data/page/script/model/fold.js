// Text as the filter compares it, and where a query's words stand in a text. Needs no document.

const MARKS = /\p{M}/gu;

// Text without case and accents (the letters decomposed, their combining marks left out), a
// final sigma as any other.
export function fold(text) {
  return text.normalize("NFD").replace(MARKS, "").toLowerCase().replace(/\u03c2/g, "\u03c3");
}

// The words of a query, folded; empty when it has none.
export function queryWords(query) {
  return fold(query).split(/\s+/).filter((word) => word);
}

// Where the words stand in `text`: the pieces of it to mark, as [start, stop) offsets in page
// order (they may overlap). The words are found in the folded text, which keeps for each of its
// letters where in the text it comes from; a piece ends after the letter of its last folded
// letter, with that letter's marks.
export function wordRanges(text, words) {
  const from = [], ranges = [];
  let folded = "";
  for (let p = 0, q; p < text.length; p += q) {
    q = text.codePointAt(p) > 0xffff ? 2 : 1;
    const piece = fold(text.substr(p, q));
    for (let c = 0; c < piece.length; c++) from.push(p);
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
