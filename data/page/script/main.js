// The page's script: it shows the tree's lines as a tree whose folders open and close, with a
// toolbar to expand all, collapse all and filter.
//
// At the start the script reads the tree's lines from the text they arrive as (read_lines.js),
// reads the tree into flat arrays and gathers its lines into small groups (tree.js), and sets
// up each concern, every one in a module of its own:
//   folders.js    opening and closing folders (Display and ImageChange, which the lines name)
//   shown.js      which groups and lines show (the filter's marks on them)
//   groups.js     near and far groups, in a large tree: only those near the screen are laid out
//   labels.js     the labels after the titles, and the tree pattern's roles and levels
//   filter.js     the filter, on the model's folding and matching (model/)
//   keyboard.js   the tree's keys and focus
//   find.js       the browser's find in page
//   place.js      the reader's place, kept across changes
//   print.js      the printout
//   toolbar.js    the toolbar's controls and status
//   language.js   the page's own words in the reader's language (the words: texts.js)
//   later.js      work left for the time between frames
// The modules in model/ need no document: the tree's structure, folding and matching.
import { Display, ImageChange, foldersReady, openOnClick, changed, readFolders } from "./folders.js";
import { initFilter, makeTextsLater } from "./filter.js";
import { foundFar } from "./find.js";
import { initGroups } from "./groups.js";
import { watchKeys } from "./keyboard.js";
import { initLabels, labelAll } from "./labels.js";
import { wording, writePageTexts } from "./language.js";
import { watchReader } from "./place.js";
import { watchPrint } from "./print.js";
import { takeTree } from "./read_lines.js";
import { initShown } from "./shown.js";
import { findToolbar, watchToolbar } from "./toolbar.js";
import { large, readTree } from "./tree.js";

// The tree's lines name these two in their links; the browser's console may call them too.
window.Display = Display;
window.ImageChange = ImageChange;

function startPage() {
  writePageTexts();
  const hasToolbar = findToolbar();
  const { tree, parent, next, byId } = takeTree(document.getElementById("qm-bar"));
  try {
    readTree(tree, byId);
    initShown();
    initFilter();
    const open = readFolders();
    initLabels();
    initGroups();
    // The lines shown at the start stay findable (the tree is out of the document yet, and the
    // page's first layout has time to spare that an action has not): the find bar may be opened
    // and typed into at once, and would otherwise not find the lines that wait for findLater
    // (groups.js), nor look for them again once they are made findable.
    changed(open, -1, true);
    // The lines are a tree (see keyboard.js), named as the page's heading names them.
    const root = document.createElement("div");
    root.setAttribute("role", "tree");
    root.setAttribute("aria-label", wording.say("heading"));
    while (tree.firstChild) root.appendChild(tree.firstChild);
    tree.appendChild(root);
  } finally {
    // Whatever happens, the tree is shown.
    tree.hidden = false;
    parent.insertBefore(tree, next);
  }
  foldersReady();
  tree.addEventListener("click", openOnClick);
  tree.addEventListener("beforematch", foundFar);
  watchKeys(tree);
  makeTextsLater();
  if (!large) labelAll();
  watchPrint();
  if (!hasToolbar) return;
  watchToolbar();
  watchReader();
}

if (document.readyState == "loading") document.addEventListener("DOMContentLoaded", startPage);
else startPage();
