// The filter: the lines whose title or address holds every word of the query, the folders that
// lead to them, how they look (the words marked, counts as "3 of 6000"), and leaving it again
// with every folder as it was and the reader's place back. The matching itself is the model's
// (model/match.js), on texts folded between frames after the start (model/search_texts.js).
import { opened, pictureOpen, show } from "./folders.js";
import { bringNear, far, forgetHeights } from "./groups.js";
import { labelled } from "./labels.js";
import { wording } from "./language.js";
import { SLICE_MS } from "./later.js";
import { fold, queryWords, wordRanges } from "./model/fold.js";
import { filterTree, matching } from "./model/match.js";
import { SearchTexts } from "./model/search_texts.js";
import { letGoOfPlace, readPlace, restorePlace, scrollInstantly } from "./place.js";
import { showMatches, showSummary } from "./toolbar.js";
import { anchors, folderOf, groupOf, groups, large, linkCount, memberStart, members, parentOf, position, setSize, shape, takeHrefs } from "./tree.js";

export let hiding = null;  // per entry, while filtering: 1 where the filter hides it

// Whether the filter hides entry i.
export function filteredOut(i) {
  return hiding !== null && hiding[i] == 1;
}
// While filtering: the query's words, folded; per entry 1 where it matches (matched) or shows
// only for its folder (shownApart), and its place among the lines shown (shownPlace); per folder
// the links it shows (linksShown) and (at f + 1) the lines it shows (shownSetSize).
let words = null, matched = null, shownApart = null, linksShown = null, shownPlace = null, shownSetSize = null;
let texts;                 // the search texts
// `look` counts the filter's changes, and dressed[g] the one group g shows; the lines whose
// words are marked.
let look = 0, dressed, markedLines = [];
// When filtering began, per folder: block shown (open), picture open (picture), and the reader's
// place (place).
let beforeFilter = null;

export function initFilter() {
  const hrefs = takeHrefs();
  texts = new SearchTexts(anchors.length, (i) => hrefs[i] ? anchors[i].textContent + "\n" + hrefs[i] : anchors[i].textContent);
  dressed = new Int32Array(groups.length);
}

// Makes search texts until the time `until` (performance.now()); returns whether all are made.
export function makeTexts(until) {
  return texts.make(until);
}

// Whether the title of entry i, folded, starts with `start` (folded). The texts are made.
export function titleStarts(i, start) {
  return texts.startsWith(i, start);
}

export function makeTextsLater() {
  setTimeout(() => {
    if (!makeTexts(performance.now() + SLICE_MS)) makeTextsLater();
  }, 0);
}

// Filters by the text of the filter box: an empty query (or one of marks only) ends filtering.
export function applyFilter(value) {
  const query = value.trim();
  if (!fold(query).trim()) {
    endFilter();
    return;
  }
  if (!beforeFilter) beforeFilter = { open: opened.slice(), picture: pictureOpen.slice(), place: readPlace() };
  letGoOfPlace();
  forgetHeights();
  const found = filter(query);
  dressNear();
  document.documentElement.classList.add("qm-filtering");
  showMatches(query, found);
  // The first result stands just under the toolbar: the tree starts right below it.
  scrollInstantly(0);
}

// Shows the entries whose text holds every word of the query, in any order, and the folders
// that lead to them. Returns the number of matches.
function filter(query) {
  makeTexts(Infinity);
  words = queryWords(query);
  matched = matching(texts, words, anchors.length);
  const shown = filterTree(shape, matched);
  hiding = shown.hide;
  shownApart = shown.apart;
  linksShown = shown.links;
  shownPlace = shown.place;
  shownSetSize = shown.size;
  // The results start at the top of the tree, where the window goes (applyFilter).
  show(shown.open, null, large ? 0 : -1);
  return shown.found;
}

// Leaves filtering: every folder gets back its open state and picture, and the reader's
// place comes back (its line's group laid out at once, with the groups around it).
export function endFilter() {
  if (!beforeFilter) return;
  const place = beforeFilter.place;
  let at = -1;
  hiding = null;
  words = matched = shownApart = linksShown = shownPlace = shownSetSize = null;
  forgetHeights();
  dressNear();
  if (place && large) {
    at = groupOf[place.entry];
    bringNear(at);
  }
  show(beforeFilter.open, beforeFilter.picture, large ? at : -1);
  beforeFilter = null;
  document.documentElement.classList.remove("qm-filtering");
  showSummary();
  if (place) restorePlace(place);
}

// How the lines look while filtering: the matched words marked in the titles, the address after
// a match that not all the words are in the title of (it shows instead of the site), the lines
// shown only for their folder set apart, and each folder's count as "3 of 6000" (the links it
// shows of those it holds). Lines get it in the groups near the screen, and the others as they
// come near.
export function dress(g) {
  if (dressed[g] == look) return;
  dressed[g] = look;
  for (let k = memberStart[g]; k < memberStart[g + 1]; k++) {
    const i = members[k], a = anchors[i], f = folderOf[i];
    if (f >= 0 && linkCount[f] > 0) {
      const count = words ? wording.say("shownOf", { shown: linksShown[f], total: linkCount[f] })
        : wording.number(linkCount[f]);
      if (a.getAttribute("data-count") != count) a.setAttribute("data-count", count);
    }
    // Its place among the lines shown: those of the filter, or all.
    if (!(words && hiding[i])) {
      const inSet = String(words ? shownSetSize[parentOf[i] + 1] : setSize[parentOf[i] + 1]);
      const at = String(words ? shownPlace[i] : position[i]);
      if (a.getAttribute("aria-setsize") != inSet) a.setAttribute("aria-setsize", inSet);
      if (a.getAttribute("aria-posinset") != at) a.setAttribute("aria-posinset", at);
    }
    const apart = words ? shownApart[i] == 1 : false;
    if (a.classList.contains("qm-apart") != apart) a.classList.toggle("qm-apart", apart);
    if (words && matched[i] && !hiding[i]) markWords(i);
  }
}

function dressNear() {
  look++;
  for (const i of markedLines) unmarkWords(i);
  markedLines = [];
  for (let g = 0; g < groups.length; g++) if (labelled[g] && !far[g]) dress(g);
}

// Marks the words of the query in the title of entry i (in each of its own pieces of text) with
// <mark> elements, and shows a link's address, marked, when a word is not in the title. Made of
// elements and text nodes: nothing of a title is read as markup.
function markWords(i) {
  const a = anchors[i], pieces = [];
  let title = "";
  for (let node = a.firstChild; node; node = node.nextSibling) {
    if (node.nodeType == 3) {
      pieces.push(node);
      title += node.data;
    }
  }
  const inTitle = fold(title);
  const everyWord = words.every((word) => inTitle.indexOf(word) >= 0);
  for (const piece of pieces) {
    const marked = marksIn(piece.data);
    if (marked) a.replaceChild(marked, piece);
  }
  // Otherwise a link's site label, when a word is in it, is shown the same way, marked.
  const host = a.getAttribute("data-host"), site = everyWord && host ? marksIn(host) : null;
  if ((!everyWord && folderOf[i] < 0) || site) {
    const address = document.createElement("span");
    address.className = site ? "qm-address qm-site" : "qm-address";
    address.setAttribute("aria-hidden", "true");
    const href = a.getAttribute("href") || "";
    address.appendChild(site || marksIn(href) || document.createTextNode(href));
    a.appendChild(address);
    a.classList.add("qm-addressed");
  }
  markedLines.push(i);
}

// The text with the query's words in <mark> elements, as a fragment; null if none is in it.
function marksIn(text) {
  const ranges = wordRanges(text, words);
  if (!ranges.length) return null;
  const out = document.createDocumentFragment();
  let done = 0;
  for (const [from, stop] of ranges) {
    const start = Math.max(from, done);
    if (stop <= start) continue;
    if (start > done) out.appendChild(document.createTextNode(text.slice(done, start)));
    out.appendChild(document.createElement("mark")).textContent = text.slice(start, stop);
    done = stop;
  }
  if (done < text.length) out.appendChild(document.createTextNode(text.slice(done)));
  return out;
}

function unmarkWords(i) {
  const a = anchors[i];
  for (let node = a.firstChild, next; node; node = next) {
    next = node.nextSibling;
    if (node.nodeName == "MARK") a.replaceChild(document.createTextNode(node.textContent), node);
    else if (node.nodeName == "SPAN" && node.classList.contains("qm-address")) a.removeChild(node);
  }
  a.classList.remove("qm-addressed");
  a.normalize();
}
