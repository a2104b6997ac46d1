// The tree's keyboard and focus, as the tree pattern has them. The tree is one tab stop, the
// entry `current` (a roving tabindex). Up and Down go from line to line as shown, Home and End to
// the first and the last; Right opens a folder or enters it, Left closes it or goes to the folder
// around the line; Space opens and closes a folder (Enter too, and Enter follows a link, as
// anchors do). A printable key goes to the next line shown whose title starts with it (type-ahead).
// In a large tree the lines around the focused one stay near.
import { opened, toggle } from "./folders.js";
import { filteredOut, hiding, makeTexts, titleStarts } from "./filter.js";
import { bringNear, far, nearNow, screens } from "./groups.js";
import { fold } from "./model/fold.js";
import { closedAround, nextShown, nextShownWhere } from "./model/structure.js";
import { restorePlace, scrollInstantly } from "./place.js";
import { bar } from "./toolbar.js";
import { anchors, entryOf, folderEntry, folderOf, groupAround, groupOf, groups, inside, large, parentOf, shape } from "./tree.js";

export let current = 0;    // the entry that is the tree's tab stop
let focusKept = new Set(); // the groups near the focused line (focusNear)
// Type-ahead: keys typed less than TYPE_AHEAD_MS apart make one text (typed, the last at typedAt).
const TYPE_AHEAD_MS = 500;
let typed = "", typedAt = -Infinity;
// A key that types: one letter, not a blank (Space opens folders) nor "/" (it goes to the filter).
const TYPING_KEY = /^[^\s/]$/u;

// The keys, the tab stop and the lines near the focus, on the tree's element.
export function watchKeys(tree) {
  tree.addEventListener("keydown", treeKey);
  // The focused line becomes the tab stop; reached from the keyboard, it shows whole.
  tree.addEventListener("focusin", (e) => {
    const i = entryOf(e.target);
    if (i < 0) return;
    setCurrent(i);
    if (e.target.matches(":focus-visible")) showLine(i);
  });
  // Leaving the tree ends what was typed, and lets go of the lines kept near.
  tree.addEventListener("focusout", (e) => {
    if (tree.contains(e.relatedTarget)) return;
    typed = "";
    focusKept = new Set();
  });
  if (large) tree.addEventListener("focusin", focusNear);
}

// The outermost closed folder around entry i (-1: none), and the next line shown (-1: none).
const closedFolderAround = (i) => closedAround(shape, opened, i);
const nextLine = (i, step) => nextShown(shape, opened, hiding, i, step);

// Whether entry i shows: the filter leaves it and every folder around it is open.
function isShown(i) {
  return !filteredOut(i) && closedFolderAround(i) < 0;
}

function treeKey(e) {
  // AltGr, which types such letters as the Polish l with a stroke under Windows, comes as Ctrl
  // and Alt held together: with it only a typed letter counts. Other chords are the browser's.
  const altGraph = e.getModifierState("AltGraph");
  if (((e.altKey || e.ctrlKey) && !altGraph) || e.metaKey) return;
  const i = entryOf(e.target), typing = TYPING_KEY.test(e.key) && !e.isComposing;
  let j = -1;
  if (i < 0 || (altGraph && !typing)) return;
  const f = folderOf[i], p = parentOf[i];
  if (e.key == "ArrowDown") j = nextLine(i, 1);
  else if (e.key == "ArrowUp") j = nextLine(i, -1);
  else if (e.key == "Home") j = nextLine(-1, 1);
  else if (e.key == "End") j = nextLine(anchors.length, -1);
  else if (e.key == "ArrowRight") {
    if (f >= 0 && !opened[f]) toggle(f);
    else if (f >= 0 && (j = nextLine(i, 1)) >= 0 && parentOf[j] != f) j = -1;
  } else if (e.key == "ArrowLeft") {
    if (f >= 0 && opened[f]) toggle(f);
    else if (p >= 0) j = folderEntry[p];
  } else if (e.key == " ") {
    if (f >= 0) toggle(f);
  } else if (typing) j = typeAhead(i, e.key);
  else return;
  e.preventDefault();
  if (!typing) typed = "";  // another move ends what was typed
  if (j >= 0) {
    setCurrent(j);
    anchors[j].focus({ preventScroll: true });
    showLine(j);
  }
}

// The line a typed key goes to from entry i: the next line shown whose title (folded as the
// filter folds) starts with what was typed, on from the top after the last; i itself when none
// does (it stays in view: the key let go of the place kept). The same letter again and again
// goes from one line starting with it to the next; other letters typed quickly make a longer
// start, looked for from the line reached (it included).
function typeAhead(i, key) {
  const now = performance.now();
  typed = now - typedAt < TYPE_AHEAD_MS ? typed + key : key;
  typedAt = now;
  const again = [...typed].every((c) => fold(c) == fold(key));
  const start = fold(again ? key : typed);
  if (!start) return i;
  makeTexts(Infinity);
  const j = nextShownWhere(shape, opened, hiding, again ? i + 1 : i, (k) => titleStarts(k, start));
  return j >= 0 ? j : i;
}

// Moves the tree's tab stop to entry i, its line laid out.
function setCurrent(i) {
  if (large) bringNear(groupOf[i]);
  if (i == current) return;
  anchors[current].tabIndex = -1;
  current = i;
  anchors[i].tabIndex = 0;
}

// After a change, the tab stop moves off a line that is no longer shown: to the closed folder
// around it, or to the first line shown.
export function keepTabStopShown() {
  if (isShown(current)) return;
  const c = closedFolderAround(current);
  setCurrent(c >= 0 && isShown(folderEntry[c]) ? folderEntry[c] : Math.max(nextLine(-1, 1), 0));
}

// Scrolls the window as little as brings the whole line of entry i between the toolbar and
// the bottom, and keeps it there while the groups around it come near (restorePlace).
function showLine(i) {
  const box = anchors[i].getBoundingClientRect(), top = bar ? bar.getBoundingClientRect().bottom : 0;
  let by = 0;
  // (In whole pixels, those the window scrolls by, with one to spare: the line stays in when
  // the lines around it move by a fraction of one.)
  if (box.top < top) by = Math.floor(box.top - top) - 1;
  else if (box.bottom > window.innerHeight) by = Math.ceil(Math.min(box.bottom - window.innerHeight, box.top - top)) + 1;
  if (by) scrollInstantly(window.scrollY + by);
  restorePlace({ entry: i, top: box.top - by });
}

// The lines around the focused one come near at once and stay near while it has the focus,
// however far the window lags behind (it scrolls smoothly), so that Tab and Shift+Tab go on
// line by line: a screen of the lines shown before it and after it, in page order (entries
// are numbered in page order).
function focusNear(e) {
  focusKept = new Set();
  const i = entryOf(e.target);
  if (i < 0) return;
  for (let j = i + 1, k = screens(1); j < anchors.length && k > 0; j++) {
    const c = closedFolderAround(j);
    if (c >= 0) j = inside[c] - 1;  // on after its block
    else if (!filteredOut(j)) {
      nearGroup(groupOf[j]);
      k--;
    }
  }
  for (let j = i - 1, k = screens(1); j >= 0 && k > 0; j--) {
    const c = closedFolderAround(j);
    if (c >= 0) j = folderEntry[c] + 1;  // on with its folder's own line
    else if (!filteredOut(j)) {
      nearGroup(groupOf[j]);
      k--;
    }
  }
}

// Brings group g near, with every group around it, and keeps them near.
function nearGroup(g) {
  if (focusKept.has(g)) return;
  focusKept.add(g);
  const up = groupAround(g);
  if (up >= 0) nearGroup(up);
  if (far[g]) nearNow(g);
}

// Whether group g stays near whatever its distance: it holds the focus or lines around it, or
// the tree's tab stop.
export function kept(g, focused) {
  return focusKept.has(g) || groups[g].contains(focused) || groups[g].contains(anchors[current]);
}
