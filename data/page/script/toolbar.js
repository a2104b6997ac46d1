// The toolbar above the tree: the filter box, Expand all and Collapse all, and the status line
// (the tree's size, or the filter's count).
import { applyFilter } from "./filter.js";
import { setAll } from "./folders.js";
import { wording } from "./language.js";
import { anchors, blocks } from "./tree.js";

export let bar = null;     // the toolbar, whose bottom the tree's lines keep clear of
let input = null, status = null, summary = "";

export function findToolbar() {
  bar = document.getElementById("qm-bar");
  input = document.getElementById("qm-filter");
  status = document.getElementById("qm-status");
  return bar && input;
}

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
  summary = wording.summary(anchors.length - blocks.length, blocks.length);
  status.textContent = summary;
  // Controls that would do nothing are off: both buttons without folders, the filter without
  // entries.
  const expand = document.getElementById("qm-expand"), collapse = document.getElementById("qm-collapse");
  expand.disabled = collapse.disabled = blocks.length == 0;
  input.disabled = anchors.length == 0;
  input.addEventListener("input", () => applyFilter(input.value));
  input.addEventListener("keydown", (e) => {
    if (e.key == "Escape" && input.value) {
      input.value = "";
      applyFilter(input.value);
      e.preventDefault();
    }
  });
  expand.addEventListener("click", () => setAll(true));
  collapse.addEventListener("click", () => setAll(false));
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

// The filter's number of matches, and the line naming its query that a printout shows before it.
export function showMatches(query, found) {
  status.setAttribute("data-query", wording.say("filteredBy", { query }));
  status.textContent = wording.matches(found);
}

export function showSummary() {
  status.removeAttribute("data-query");
  status.textContent = summary;
}
