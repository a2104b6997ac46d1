// Near and far groups, in a large tree. Only the groups near the screen are laid out: every
// other group is "far" (qm-far), its lines taken out of the layout by the styles and its height
// the lines it shows. An IntersectionObserver brings groups near as they come within a few
// screens of the window and sends them far again as they leave; what an action newly shows next
// to the groups that are near comes near at once (fillNear), so that it is drawn in the same
// frame. In a small tree no group is ever far.
import { dress } from "./filter.js";
import { FIND_FAR } from "./find.js";
import { expandedDue, opened, writeExpanded } from "./folders.js";
import { kept } from "./keyboard.js";
import { label } from "./labels.js";
import { laterWork } from "./later.js";
import { atPageEnd, holdPlace, placeKept, scrollInstantly } from "./place.js";
import { groupLeft, groupOut, groupSize, markGroup, marksDue } from "./shown.js";
import { folderOf, groupAround, groupFolder, groupIndex, groups, large, memberStart, members } from "./tree.js";

const NEAR_MARGIN = "150% 0px"; // how far beyond the window groups are near
const AHEAD = 3, BEHIND = 1.5;  // screens of lines near from the top of the window, and above it
const LINE_PX = 30;             // about the height of a line, to count the lines of a screen
const FIND_SLICE = 256;         // about the most lines made findable between two frames

export let far;            // per group: 1 where it carries qm-far (always 0 in a small tree)
export let live;           // per group: 1 where it is laid out (its block and the groups around it shown)
let showing;               // per group: 1 where its block and those around it are open (it may be far)
let heightGiven;           // per group: the lines its height says while it is far, or -1
let heightSeen;            // per group: its height as last laid out, in pixels, and its lines then
let linesSeen;             //   (-1: not seen since they changed)
let linesHidden;           // per group: how its lines are hidden: 0 not, 1 plain hidden, 2 until-found
let findDue;               // per group: 1 where its lines are to become findable (findLater)
let findLater;             // leaves a far group's lines to be made findable between frames
let nearby = null;         // the observer of the groups' distance from the window

// Every group of a large tree starts far; changed() brings the first ones at the top near.
export function initGroups() {
  const n = groups.length;
  far = new Uint8Array(n);
  live = new Uint8Array(n);
  showing = new Uint8Array(n);
  heightGiven = new Int32Array(n).fill(-1);
  heightSeen = new Float64Array(n);
  linesSeen = new Int32Array(n).fill(-1);
  linesHidden = new Uint8Array(n);
  findDue = new Uint8Array(n);
  findLater = laterWork(findDue, makeFindable, FIND_SLICE, 16);
  if (!large) return;
  far.fill(1);
  for (let g = 0; g < n; g++) {
    groups[g].className = "qm-chunk qm-far";
    // (As setFar hides them. The page's start keeps them so: see startPage.)
    hideLines(g, FIND_FAR ? 2 : 1);
  }
  watchNear();
  window.addEventListener("scroll", nearOnScreen, { passive: true });
  // Another width wraps the titles otherwise.
  window.addEventListener("resize", forgetHeights);
}

// The heights groups had when laid out no longer hold (the lines they show change).
export function forgetHeights() {
  linesSeen.fill(-1);
}

// A far group's height, written where it differs from what it says.
// A group that was laid out with the lines it has now keeps the height it had then (titles
// that wrap make a group higher than its lines), so that going far moves nothing below it:
// not every engine keeps the lines on the screen in place when something above them changes.
function groupHeight(g) {
  const n = Math.max(groupSize[g], 0);
  if (heightGiven[g] == n) return;
  heightGiven[g] = n;
  groups[g].style.height = linesSeen[g] == n ? heightSeen[g] + "px" : "calc(" + n + " * var(--qm-line))";
}

function setFar(g, on) {
  if (far[g] == on) return;
  far[g] = on;
  if (on) {
    groupHeight(g);
    groups[g].classList.add("qm-far");
    // Lines that the browser has laid out stay findable at no cost, and so do those of a
    // closed block, which the browser does not lay out.
    hideLines(g, FIND_FAR ? 2 : 1);
  } else {
    label(g);
    for (let k = memberStart[g]; k < memberStart[g + 1]; k++) {
      const f = folderOf[members[k]];
      if (f >= 0 && expandedDue[f]) writeExpanded(f);
    }
    if (marksDue[g]) markGroup(g);
    dress(g);
    groups[g].classList.remove("qm-far");
    hideLines(g, 0);
    groups[g].style.height = "";
    heightGiven[g] = -1;
  }
}

// How a group's lines are hidden (see linesHidden). A far group's lines are findable, and those
// that come into the layout still plain hidden (their block opened before they were made
// findable) become findable a few hundred lines a frame (findLater), so that no action that
// shows many lines at once waits for them. (Only in Chromium: see FIND_FAR.)
function hideLines(g, how) {
  if (linesHidden[g] == how) return;
  linesHidden[g] = how;
  if (how == 0) groups[g].firstChild.removeAttribute("hidden");
  else groups[g].firstChild.setAttribute("hidden", how == 2 ? "until-found" : "");
}

function makeFindable(g) {
  findDue[g] = 0;
  if (!far[g] || linesHidden[g] == 2) return 0;
  hideLines(g, 2);
  return memberStart[g + 1] - memberStart[g];
}

// Sets which groups are near after a change, before the browser draws it, so that what the
// change brings onto the screen is drawn in the same frame and what it pushes away is not laid
// out; the observer then puts right what this guessed wrong. `at` is the group that stood at
// the top of the window before the change (-1: not known). Going through the groups in page
// order (a group comes before those inside its blocks), those laid out from `at` on are near
// as far as screens(AHEAD) lines reach, and (when `prune`) those beyond it far; before `at`,
// near groups stay near as far as screens(BEHIND) lines reach back. Without `at`, groups that
// have just come into the layout right after a near group (or at the top) come near,
// screens(AHEAD) lines at most. Marks which groups are laid out (the observer watches them),
// and gives those of them that are far their height (the others are inside far groups or
// hidden blocks, where it would be work for nothing). `findable`: the far groups that come into
// the layout keep the lines the browser's find reaches as they are (see foundFar, and the page's
// start in main.js).
export function fillNear(at, prune, findable = false) {
  const focused = document.activeElement;
  let budget = screens(AHEAD), before = 1;
  if (at >= 0 && prune) {
    const keep = new Uint8Array(groups.length);
    let back = screens(BEHIND);
    for (let g = at; g >= 0; g = groupAround(g)) keep[g] = 1;
    for (let g = at - 1; g >= 0; g--) {
      if (!live[g] || far[g] || keep[g]) continue;
      if (back > 0) back -= groupLeft[g];
      else if (!kept(g, focused)) farNow(g);
    }
  }
  for (let g = 0; g < groups.length; g++) {
    const f = groupFolder[g], up = groupAround(g);
    const was = live[g], now = groupOut[g] ? 0 : f < 0 ? 1 : opened[f] && live[up] && !far[up] ? 1 : 0;
    live[g] = now;
    // The observer watches the groups laid out, and only those.
    // (A group the filter hides stays as it is: it is hidden whole, and shown again soon.)
    const shows = f < 0 ? 1 : opened[f] && showing[up] ? 1 : 0;
    if (shows != showing[g]) {
      showing[g] = shows;
      // The findable lines of a closed block would all come into the layout with it, a box
      // each: plain hidden again, they become findable a few at a time (but not while the
      // browser's find looks for them: see foundFar).
      if (shows && far[g] && FIND_FAR && !(findable && linesHidden[g] == 2)) {
        hideLines(g, 1);
        findLater(g);
      }
    }
    if (now && !was) {
      nearby.observe(groups[g]);
    } else if (was && !now) {
      nearby.unobserve(groups[g]);
      if (!kept(g, focused)) setFar(g, 1);
    }
    if (!now) continue;
    if (at >= 0 ? g >= at : far[g] && !was && before) {
      if (budget > 0) {
        if (far[g]) nearNow(g);
        budget -= groupLeft[g];
      } else if (at >= 0 && prune && !far[g] && !kept(g, focused)) {
        farNow(g);
      }
    }
    if (far[g]) groupHeight(g);
    before = far[g] ? 0 : 1;
  }
}

export function nearNow(g) {
  setFar(g, 0);
  // The observer reports changes only: it is to look at this group afresh.
  nearby.unobserve(groups[g]);
  nearby.observe(groups[g]);
}

// A group guessed far of the window may stand in it after all (the change moved the window):
// the observer is to look at it afresh too, and brings it back if so.
function farNow(g) {
  setFar(g, 1);
  nearby.unobserve(groups[g]);
  nearby.observe(groups[g]);
}

// Lays out group g at once, with the groups that hold it.
export function bringNear(g) {
  const chain = [];
  for (; g >= 0; g = groupAround(g)) chain.push(g);
  while (chain.length) {
    g = chain.pop();
    if (far[g]) nearNow(g);
  }
}

// The lines of n screens.
export function screens(n) {
  return Math.ceil(n * window.innerHeight / LINE_PX);
}

// The first group laid out whose lines reach into the window, while nothing has changed yet
// (reading where it is costs no layout then); -1 if none does.
export function topGroup() {
  for (let g = 0; g < groups.length; g++) {
    if (live[g] && !far[g] && groups[g].getBoundingClientRect().bottom > 0) return g;
  }
  return -1;
}

function watchNear() {
  nearby = new IntersectionObserver((seen) => {
    const focused = document.activeElement, root = document.documentElement;
    // A reader at the end of the page stays there while the groups coming near take their
    // real heights, which may be more than they were given (titles wrap on a narrow screen).
    // (Read before the changes: the layout is up to date now, so reading costs nothing.)
    const atEnd = atPageEnd();
    // Groups above the screen may come near at another height than they were given: what the
    // screen shows stays where it is (not every engine anchors it).
    const shown = placeKept || atEnd ? null : lineOnScreen();
    for (const entry of seen) {
      const g = groupIndex.get(entry.target);
      if (!far[g] && entry.boundingClientRect.height > 0) {
        heightSeen[g] = entry.boundingClientRect.height;
        linesSeen[g] = groupSize[g];
      }
      // The line that has the focus stays, so that Tab goes on from it.
      if (entry.isIntersecting) setFar(g, 0);
      else if (!kept(g, focused)) setFar(g, 1);
    }
    fillNear(-1, false);
    holdPlace();
    if (atEnd && !placeKept) scrollInstantly(root.scrollHeight);
    if (shown && !far[shown.group]) {
      const off = Math.round(groups[shown.group].getBoundingClientRect().top - shown.top);
      if (off) scrollInstantly(window.scrollY + off);
    }
  }, { rootMargin: NEAR_MARGIN });
}

// A jump (the scroll bar, End, a search of the browser's) may put groups on the screen that are
// still far, their lines not drawn. The observer would bring them near only after the next
// frame, and the groups inside them one frame later each: the screen would show guide lines
// without text meanwhile. On every scroll, before the frame is drawn, the far groups on the
// screen come near, and then those inside them, as many times as the nesting asks. The laid-out
// groups' tops follow page order, so the first on screen is found by halving (in a far group
// nothing is laid out). A jump to the end stays at the end (see watchNear).
function nearOnScreen() {
  const root = document.documentElement, atEnd = atPageEnd();
  for (let round = 0; round < 32; round++) {
    const order = laidOut(), n = order.length;
    let found = false;
    for (let k = firstOnScreen(order); k < n; k++) {
      const g = order[k], box = groups[g].getBoundingClientRect();
      if (box.top >= window.innerHeight) break;
      if (far[g] && box.bottom > 0 && box.height > 0) {
        nearNow(g);
        found = true;
      }
    }
    if (!found) return;
    fillNear(-1, false);
    if (atEnd) scrollInstantly(root.scrollHeight);
  }
}

// The groups laid out, in page order.
function laidOut() {
  const order = new Int32Array(groups.length);
  let n = 0;
  for (let g = 0; g < groups.length; g++) if (live[g] && !groupOut[g]) order[n++] = g;
  return order.subarray(0, n);
}

// Where in `order` the window's top is: the last group whose top is at or above it (or the
// first of all).
function firstOnScreen(order) {
  let lo = 0, hi = order.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (groups[order[mid]].getBoundingClientRect().top <= 0) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// A near group on the screen and where it stands, to keep it there when groups above it
// change (null when none shows).
function lineOnScreen() {
  const order = laidOut();
  for (let k = firstOnScreen(order); k < order.length; k++) {
    const g = order[k], box = groups[g].getBoundingClientRect();
    if (box.top >= window.innerHeight) break;
    if (!far[g] && box.height > 0 && box.bottom > 0) return { group: g, top: box.top };
  }
  return null;
}
