// What the filter shows of the tree, from the entries that match. Needs no document.
//
// `tree` has per entry its folder (parentOf, -1 at the top) and the folder it opens (folderOf,
// -1 for a link), and per folder its entry (folderEntry). `self` is per entry 1 where its text
// holds every word of the query.

// The entries whose text holds every word (folded) of `words`, searched in `texts` (SearchTexts,
// all made): per entry 1 where it does.
export function matching(texts, words, n) {
  const self = new Uint8Array(n);
  texts.search(words[0], self);
  for (let w = 1; w < words.length; w++) {
    const also = new Uint8Array(n);
    texts.search(words[w], also);
    for (let i = 0; i < n; i++) self[i] &= also[i];
  }
  return self;
}

// Shows the matches and the folders that lead to them (open). Inside a folder whose own title
// matches, everything stays shown, set apart (apart), and the folder stays closed unless it
// leads to another match. Returns per entry: hide (1 where it is hidden), apart, and its place
// among the lines its block shows (place); per folder (at f + 1, the top at 0) the lines it
// shows (size); per folder: open, and the links it shows (links); and the number of matches
// (found).
export function filterTree({ parentOf, folderOf, folderEntry }, self) {
  const n = parentOf.length, folders = folderEntry.length;
  const keep = new Uint8Array(n), hide = new Uint8Array(n), apart = new Uint8Array(n);
  const inner = new Int32Array(folders), open = new Uint8Array(folders), links = new Int32Array(folders);
  let found = 0;
  // Kept: a match, or inside a matching folder (then shown apart). Parents come first.
  for (let i = 0; i < n; i++) {
    const p = parentOf[i];
    apart[i] = !self[i] && p >= 0 && keep[folderEntry[p]] ? 1 : 0;
    keep[i] = self[i] | apart[i];
  }
  // Matches inside each folder, and links kept: everything inside a folder comes after it.
  for (let i = n - 1; i >= 0; i--) {
    const f = folderOf[i], p = parentOf[i];
    const total = self[i] + (f >= 0 ? inner[f] : 0);
    if (p >= 0) {
      inner[p] += total;
      links[p] += f >= 0 ? links[f] : keep[i];
    } else found += total;
  }
  for (let f = 0; f < folders; f++) open[f] = inner[f] > 0 ? 1 : 0;
  for (let i = 0; i < n; i++) {
    const p = parentOf[i], f = folderOf[i];
    hide[i] = self[i] || (p >= 0 && keep[folderEntry[p]]) || (f >= 0 && open[f]) ? 0 : 1;
  }
  // Each line's place among the lines its block shows, for assistive technology.
  const size = new Int32Array(folders + 1), place = new Int32Array(n);
  for (let i = 0; i < n; i++) if (!hide[i]) place[i] = ++size[parentOf[i] + 1];
  return { hide, apart, place, size, open, links, found };
}
