// The toolbar above the tree: the filter box, Expand all and Collapse all, and the status line
// (the tree's size, or the filter's count).
import { applyFilter } from "./filter.js";
import { setAll } from "./folders.js";
import { anchors, blocks } from "./tree.js";

export let bar = null;     // the toolbar, whose bottom the tree's lines keep clear of
let input = null, status = null, summary = "";

export function findToolbar() {
  bar = document.getElementById("qm-bar");
  input = document.getElementById("qm-filter");
  status = document.getElementById("qm-status");
  return bar && input;
}

function plural(n, word) { return n + " " + word + (n == 1 ? "" : "s"); }  // for "link" and "folder"

export function watchToolbar() {
  // The toolbar's height, which the tree's lines keep clear of when the browser scrolls one
  // into view (see --qm-bar). On a small screen its top scrolls away (a negative top): only
  // the rest stays in view.
  const barHeight = () => {
    const height = bar.offsetHeight + Math.min(0, parseFloat(getComputedStyle(bar).top) || 0);
    document.documentElement.style.setProperty("--qm-bar", height + "px");
  };
  barHeight();
  if (window.ResizeObserver) new ResizeObserver(barHeight).observe(bar);
  summary = plural(anchors.length - blocks.length, "link") + (blocks.length ? ", " + plural(blocks.length, "folder") : "");
  status.textContent = summary;
  input.addEventListener("input", () => applyFilter(input.value));
  input.addEventListener("keydown", (e) => {
    if (e.key == "Escape" && input.value) {
      input.value = "";
      applyFilter(input.value);
      e.preventDefault();
    }
  });
  document.getElementById("qm-expand").addEventListener("click", () => setAll(true));
  document.getElementById("qm-collapse").addEventListener("click", () => setAll(false));
  // "/" jumps to the filter, as on many sites.
  document.addEventListener("keydown", (e) => {
    const t = e.target;
    if (e.key == "/" && !e.ctrlKey && !e.metaKey && !e.altKey && t.tagName != "INPUT" && t.tagName != "TEXTAREA") {
      input.focus();
      input.select();
      e.preventDefault();
    }
  });
}

// The filter's query (for a printout) and its number of matches.
export function showMatches(query, found) {
  status.setAttribute("data-query", query);
  status.textContent = found == 0 ? "Nothing matches." : found == 1 ? "1 match" : found + " matches";
}

export function showSummary() {
  status.removeAttribute("data-query");
  status.textContent = summary;
}
