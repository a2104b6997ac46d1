// The tree as the script holds it: read once at the start from the lines' elements into flat
// arrays (the model's readStructure), its lines moved into groups.
//
// Pages can hold a hundred thousand entries, so the tree is kept in flat arrays indexed by
// entry (page order), by folder and by group, and every change works in two steps: first read
// and work out everything, then write only to the elements whose state really changes.
//
// The entries of every block (and of the top) are gathered into groups of at most GROUP entries,
// each group a <div class="qm-chunk"> whose <div class="qm-lines"> holds its lines and the blocks
// of its folders. Those groups are what is laid out or left out (groups.js), and what the filter
// hides when none of their lines is left (shown.js).
import { memberLists, outline, readStructure } from "./model/structure.js";

const GROUP = 16;          // entries of one block in one group: half a screen
const LARGE_TREE = 2000;   // entries

// Entries: the anchor, the folder that holds it (-1 at the top), the folder it opens (-1 for
// a link) and its group. Folders: their anchor's entry, block and picture. Groups: their element
// and the folder whose block holds them (-1 at the top); group g holds the entries
// members[memberStart[g]] up to members[memberStart[g + 1]].
export let anchors = [], parentOf, folderOf, groupOf;
export let folderEntry = [], blocks = [], pictures = [];
export let groups = [], groupFolder, memberStart, members;
export const folderByBlock = new Map(), folderByAnchor = new Map(), folderByPicture = new Map();
export const groupIndex = new Map(); // group element to its number
// Per entry its level (1 at the top) and its position among the entries of its folder; per
// folder (at f + 1, the top at 0) the number of its entries; per folder the entry after the last
// one inside it, and the links inside it at any depth.
export let level, position, setSize, inside, linkCount;
// Per entry until the search texts are made: a link's address ("" for a folder).
export let hrefs = [];
// The arrays the model's functions take (closedAround, nextShown, filterTree), in one object.
export let shape = null;

// The tree's two modes. In a small tree every line is laid out and every write happens at once.
// In a large one (more than LARGE_TREE entries) only the groups near the screen are laid out
// (groups.js), and writes that nothing on screen shows wait for the time between frames.
export let large = false;

// Reads the tree (out of the document) into the arrays and moves its lines into their groups.
// `byId` finds blocks and pictures while the tree is out of the document.
export function readTree(tree, byId) {
  const s = readStructure(tree, byId, GROUP);
  ({ anchors, parentOf, folderOf, groupOf, hrefs, folderEntry, blocks, pictures, groupFolder } = s);
  groups = s.groupItems.map(makeGroup);
  for (const { element, groups: made } of s.containers) {
    element.textContent = "";
    for (const g of made) element.appendChild(groups[g]);
    if (element != tree && !made.length) element.classList.add("qm-empty");
  }
  for (let f = 0; f < blocks.length; f++) {
    folderByBlock.set(blocks[f], f);
    folderByAnchor.set(anchors[folderEntry[f]], f);
    folderByPicture.set(pictures[f], f);
  }
  ({ start: memberStart, list: members } = memberLists(groupOf, groups.length));
  ({ level, position, setSize, inside, links: linkCount } = outline(s));
  shape = { parentOf, folderOf, folderEntry, inside };
  for (let g = 0; g < groups.length; g++) groupIndex.set(groups[g], g);
  large = anchors.length > LARGE_TREE && typeof IntersectionObserver == "function";
  if (large) document.documentElement.classList.add("qm-large");
}

function makeGroup(items) {
  const div = document.createElement("div");
  div.className = "qm-chunk";
  const lines = div.appendChild(document.createElement("div"));
  lines.className = "qm-lines";
  for (const el of items) lines.appendChild(el);
  return div;
}

// The group that holds the block group g is in (-1 for a group at the top).
export function groupAround(g) {
  const f = groupFolder[g];
  return f >= 0 ? groupOf[folderEntry[f]] : -1;
}

// The group of an element of the tree, or undefined.
export function groupOfElement(el) {
  return groupIndex.get(el && el.closest ? el.closest(".qm-chunk") : null);
}

// The entry of a line of the tree (an anchor), or -1.
export function entryOf(a) {
  const g = groupOfElement(a);
  if (g === undefined) return -1;
  for (let k = memberStart[g]; k < memberStart[g + 1]; k++) if (anchors[members[k]] == a) return members[k];
  return -1;
}

// The links' addresses, read with the tree, for the search texts that are made of them; the tree
// keeps them no longer.
export function takeHrefs() {
  const taken = hrefs;
  hrefs = null;
  return taken;
}
