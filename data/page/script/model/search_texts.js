// The texts the filter searches: per entry its title (and a link's address after "\n"), folded,
// each ended by "\0", in strings of BATCH entries, entry i's text ending just before end[i] in
// its string. (In one string for all, a single letter beyond Latin-1 would make the whole of it
// take two bytes a letter.) They are made a batch at a time, between frames after the start.
// Needs no document.
import { fold } from "./fold.js";

const BATCH = 512;

export class SearchTexts {
  // `count` entries, whose raw texts textOf(i) gives until all are made.
  constructor(count, textOf) {
    this.count = count;
    this.textOf = textOf;
    this.batches = [];
    this.end = new Int32Array(count);
    this.made = 0;
  }

  // Makes texts until the clock (`now()`) passes `until`; returns whether all are made. A batch
  // is folded in one piece (no text holds "\0": the parser makes it U+FFFD), and split again to
  // find where each text ends, which folding may have moved.
  make(until, now = () => performance.now()) {
    while (this.made < this.count) {
      if (now() > until) return false;
      const end = Math.min(this.made + BATCH, this.count), raw = [];
      for (let i = this.made; i < end; i++) raw.push(this.textOf(i));
      raw.push("");
      const folded = fold(raw.join("\0")), parts = folded.split("\0");
      let at = 0;
      for (let i = this.made, k = 0; i < end; i++, k++) this.end[i] = at += parts[k].length + 1;
      this.batches.push(folded);
      this.made = end;
    }
    this.textOf = null;
    return true;
  }

  // Whether the text of entry i, its leading blanks left out, starts with `prefix` (folded,
  // without "\n": the title alone). All texts are made.
  startsWith(i, prefix) {
    const text = this.batches[Math.floor(i / BATCH)];
    let at = i % BATCH ? this.end[i - 1] : 0;
    while (text[at] == " " || text[at] == "\t") at++;
    return text.startsWith(prefix, at);
  }

  // Sets self[i] to 1 for every entry whose text contains `word` (folded). All texts are made.
  search(word, self) {
    if (word.indexOf("\0") >= 0) return;
    for (let b = 0; b < this.batches.length; b++) {
      const text = this.batches[b], last = Math.min((b + 1) * BATCH, this.count) - 1;
      let i = b * BATCH;
      for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, this.end[i])) {
        while (i < last && this.end[i] <= at) i++;
        self[i] = 1;
        if (this.end[i] <= at) break;
      }
    }
  }
}
