// Keeping the reader's place: where the reader was before filtering comes back after it, and
// stays while the groups around it come near and take their real heights.
import { far, live } from "./groups.js";
import { bar } from "./toolbar.js";
import { anchors, groups, large, memberStart, members } from "./tree.js";
import { groupOut } from "./shown.js";

// Held every frame for HOLD_FRAMES_MS, then whenever groups come near or go far, for HOLD_MS at
// most, until the reader scrolls by more than HOLD_PX (more than such a change could move it).
const HOLD_MS = 10000, HOLD_FRAMES_MS = 500, HOLD_PX = 100;

export let placeKept = null; // the place that restorePlace() holds on screen for a few frames
let placeUntil = 0, placeAt = -1;

// The reader's place: the first line that shows below the toolbar, and how far it stands from
// the top of the window. Groups follow page order, each before those inside its blocks, so
// their tops only grow: the line is in the first groups laid out that reach below the toolbar.
// Reads the layout as it is (before a change, when that costs nothing). Null when no line shows.
export function readPlace() {
  const edge = bar ? bar.getBoundingClientRect().bottom : 0;
  let best = null;
  for (let g = 0; g < groups.length; g++) {
    if (groupOut[g] || (large && (!live[g] || far[g]))) continue;
    const box = groups[g].getBoundingClientRect();
    if (box.height == 0 || box.bottom <= edge) continue;
    if (best && box.top > best.top) break;
    for (let k = memberStart[g]; k < memberStart[g + 1]; k++) {
      const r = anchors[members[k]].getBoundingClientRect();
      if (r.height > 0 && r.bottom > edge) {
        if (!best || r.top < best.top) best = { entry: members[k], top: r.top };
        break;
      }
    }
  }
  return best;
}

// Puts the line of `place` back where it stood in the window, and keeps it there while the
// groups around it come near and take their real heights, which may move it (in a browser
// without scroll anchoring, or at the end of the page): every frame for a moment, then whenever
// groups come near or go far (holdPlace), until the reader scrolls, clicks, presses a key or
// filters.
export function restorePlace(place) {
  const frames = performance.now() + HOLD_FRAMES_MS;
  placeKept = place;
  placeUntil = performance.now() + HOLD_MS;
  placeAt = -1;
  (function everyFrame() {
    holdPlace();
    if (placeKept === place && performance.now() < frames) requestAnimationFrame(everyFrame);
  })();
}

export function holdPlace() {
  const place = placeKept;
  if (!place) return;
  if (performance.now() > placeUntil || (placeAt >= 0 && Math.abs(window.scrollY - placeAt) > HOLD_PX)) {
    placeKept = null;
    return;
  }
  // (The window scrolls by whole pixels; the lines may stand at fractions of one.)
  const off = Math.round(anchors[place.entry].getBoundingClientRect().top - place.top);
  if (off) scrollInstantly(window.scrollY + off);
  placeAt = window.scrollY;
}

export function letGoOfPlace() {
  placeKept = null;
}

// The reader moving on lets go of the place being restored.
export function watchReader() {
  for (const type of ["wheel", "touchstart", "mousedown", "keydown"]) {
    window.addEventListener(type, letGoOfPlace, { passive: true, capture: true });
  }
}

// Scrolls the window without the smooth scrolling of the styles (an engine that does not know
// "instant" takes its default, which the style set for the moment makes instant too).
export function scrollInstantly(y) {
  const root = document.documentElement, was = root.style.scrollBehavior;
  root.style.scrollBehavior = "auto";
  window.scrollTo({ left: window.scrollX, top: y, behavior: "instant" });
  root.style.scrollBehavior = was;
}

// Whether the window shows the end of a page scrolled down.
export function atPageEnd() {
  return window.scrollY > 0 && window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1;
}
