// Opening and closing folders: a folder's block, its anchor's aria-expanded and its picture.
//
// The page runs no script but this one (the policy allows it by its hash and nothing else: no
// inline handler, no injected <script>, no "javascript:" address, no code made of strings). So the
// folder anchors' links, "javascript:" links that name Display('displayN') and
// ImageChange('imgN'), do not run themselves: a click on one (or Enter on it) is taken by the
// tree's listener (openOnClick), which calls the two functions with the folder's ids. Both quietly
// ignore unknown ids; ImageChange() returns undefined, as the link's last statement must. (A
// closed block may also be hidden by its hidden attribute: see setBlock.)
//
// In a large tree the pictures on screen follow aria-expanded (the styles' content: url(...)),
// and the pictures' src attributes, each of whose changes makes the browser load the picture
// again, follow a moment later in small batches between frames; so does the aria-expanded of a
// folder whose line is far from the screen.
import { FIND_FAR } from "./find.js";
import { makeTexts } from "./filter.js";
import { far, fillNear, topGroup } from "./groups.js";
import { keepTabStopShown } from "./keyboard.js";
import { laterWork } from "./later.js";
import { FOLDER_LINK } from "./model/structure.js";
import { showGroups } from "./shown.js";
import { anchors, blocks, folderByAnchor, folderByBlock, folderByPicture, folderEntry, folderOf, groupOf, large, pictures } from "./tree.js";

const CLOSED = "folder1.gif", OPEN = "folder2.gif";
const PICTURE_SLICE = 64;  // the most src attributes written between two frames (each loads its picture)

export let opened;         // per folder: 1 where its block is shown
export let pictureOpen;    // per folder: 1 where src is (or is about to be) the open picture
export let pictureDue;     // per folder: 1 where src is still to be written
export let expandedDue;    // per folder: 1 where its anchor's aria-expanded is still to be written
let expandedLater, pictureLater;
let ready = false;         // whether the tree has been read: until then the two work on their own

export function Display(id) {
  const block = document.getElementById(id);
  if (!block) return;
  const open = block.style.display == "none" || block.hasAttribute("hidden");
  block.style.display = open ? "block" : "none";
  if (open) block.removeAttribute("hidden");
  if (ready) blockChanged(block);
}

export function ImageChange(id) {
  const img = document.getElementById(id);
  if (!img) return;
  // It toggles what src says: a queued value must be there first.
  const f = ready ? folderByPicture.get(img) : undefined;
  if (f !== undefined && pictureDue[f]) writePicture(f);
  img.setAttribute("src", (img.getAttribute("src") == CLOSED) ? OPEN : CLOSED);
  if (f !== undefined) pictureOpen[f] = img.getAttribute("src") == OPEN ? 1 : 0;
}

function blockChanged(block) {
  const f = folderByBlock.get(block), open = block.style.display != "none";
  if (f === undefined) return;
  setBlock(f, open);
  anchors[folderEntry[f]].setAttribute("aria-expanded", open);
  opened[f] = open ? 1 : 0;
  // The folder's own line is on screen: it was clicked.
  changed(opened, groupOf[folderEntry[f]]);
}

// Marks folders and links for the styles, tells whether each folder is expanded, gives the
// pictures an empty text (the title names the folder). The folder pictures read without src get
// theirs. Returns per folder 1 where its block is shown.
export function readFolders() {
  const n = blocks.length, open = new Uint8Array(n);
  pictureOpen = new Uint8Array(n);
  pictureDue = new Uint8Array(n);
  expandedDue = new Uint8Array(n);
  expandedLater = laterWork(expandedDue, writeExpanded, Infinity, 64);
  // The search texts come first: the filter needs them, and no picture far away is seen.
  pictureLater = laterWork(pictureDue, writePicture, PICTURE_SLICE, 64, makeTexts);
  for (let i = anchors.length - 1; i >= 0; i--) anchors[i].className = folderOf[i] >= 0 ? "qm-folder" : "qm-link";
  for (let f = n - 1; f >= 0; f--) {
    open[f] = blocks[f].style.display != "none" ? 1 : 0;
    if (!open[f]) setBlock(f, false);
    anchors[folderEntry[f]].setAttribute("aria-expanded", open[f] == 1);
    pictures[f].alt = "";
    pictureOpen[f] = pictures[f].getAttribute("src") == OPEN ? 1 : 0;
  }
  for (let f = 0; f < n; f++) if (!pictures[f].hasAttribute("src")) setPicture(f, false);
  return open;
}

// From now on Display() and ImageChange() keep the tree's view of the folders up to date.
export function foldersReady() {
  ready = true;
}

// Hides or shows the block of folder f. Where the browser's find reaches hidden lines
// (FIND_FAR), a closed block is hidden="until-found": the browser lays out nothing inside it,
// and its find still reaches the lines there and opens the folder to show one (find.js).
export function setBlock(f, open) {
  const block = blocks[f];
  if (open) {
    // (Where closed blocks are hidden by their attribute, they have no display of their own
    // to undo.)
    if (FIND_FAR) block.removeAttribute("hidden");
    else block.style.display = "block";
  } else if (FIND_FAR) {
    block.style.display = "";
    block.setAttribute("hidden", "until-found");
  } else {
    block.style.display = "none";
  }
}

// Pictures. In a small tree src is written at once; in a large one it is queued.
function setPicture(f, open) {
  pictureOpen[f] = open ? 1 : 0;
  if (!large) pictures[f].setAttribute("src", open ? OPEN : CLOSED);
  else pictureLater(f);
}

export function writePicture(f) {
  pictureDue[f] = 0;
  const src = pictureOpen[f] ? OPEN : CLOSED;
  if (pictures[f].getAttribute("src") != src) pictures[f].setAttribute("src", src);
}

// A folder's aria-expanded, as its block is now. In a large tree that of a folder whose line
// is far from the screen (where nothing reads it) is written between frames, or when its
// group comes near: an action that opens tens of thousands of folders writes only those near.
export function writeExpanded(f) {
  expandedDue[f] = 0;
  anchors[folderEntry[f]].setAttribute("aria-expanded", opened[f] == 1);
}

// Opens exactly the folders whose flag is set in `open` (one per folder, null to keep each
// as it is) and gives each the picture of `picture` (null: the one of its state); then brings
// the groups and lines of the open blocks and the top to what the filter asks for. `at`, when
// given, is the group that the window is to show at its top after the change. `findable`: the
// lines that the browser's find reaches stay so (fillNear).
export function show(open, picture, at, findable = false) {
  if (at === undefined) at = large ? topGroup() : -1;
  const isOpen = opened, nowOpen = open || isOpen;
  for (let f = 0; f < blocks.length; f++) {
    if (isOpen[f] != nowOpen[f]) {
      setBlock(f, nowOpen[f] == 1);
      if (far[groupOf[folderEntry[f]]]) expandedLater(f);
      else anchors[folderEntry[f]].setAttribute("aria-expanded", nowOpen[f] == 1);
    }
    const pictureShown = picture ? picture[f] : nowOpen[f];
    if (pictureOpen[f] != pictureShown) setPicture(f, pictureShown == 1);
  }
  changed(nowOpen, at, findable);
}

// After the blocks or the filter's marks have changed.
export function changed(open, at, findable = false) {
  opened = open;
  showGroups(open);
  if (large) fillNear(at, true, findable);
  keepTabStopShown();
}

// Opens or closes every folder. While filtering, the filter stays: the folders open or close
// within its results, until it is cleared.
export function setAll(open) {
  show(new Uint8Array(blocks.length).fill(open ? 1 : 0), null);
}

export function toggle(f) {
  Display(blocks[f].id);
  ImageChange(pictures[f].id);
}

// A click on a folder (or Enter on it) opens or closes it, as its link says; no link runs a
// "javascript:" address, a folder's own or one of the bookmark file's, which shows but does
// nothing. A folder line that the tree did not take for a folder still opens the block its
// link names.
export function openOnClick(e) {
  const a = e.target.closest ? e.target.closest("a") : null;
  if (!a) return;
  const f = folderByAnchor.get(a);
  let m;
  if (f !== undefined) {
    e.preventDefault();
    toggle(f);
  } else if (a.protocol == "javascript:") {
    e.preventDefault();
    if ((m = FOLDER_LINK.exec(a.getAttribute("href")))) {
      Display(m[1]);
      ImageChange(m[2]);
    }
  }
}
