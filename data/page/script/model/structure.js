// The tree's structure, read from its lines, in flat arrays indexed by entry (an anchor, in page
// order), by folder and by group. A parent comes before everything inside it. Needs no document:
// it reads elements through tagName, id, firstElementChild, nextElementSibling and
// getAttribute("href") only. (Not through children: the browser keeps the collection that makes
// on every element asked, a few hundred bytes each, for as long as the element lives.)

// A folder's link as the library writes it: Display('block id'); ImageChange('picture id').
export const FOLDER_LINK = /Display\('([^']*)'\);\s*ImageChange\('([^']*)'\)/;

// Reads the entries of `root` in order, as the tree shows them, into groups of at most
// `groupSize` entries of one container (the top, or a folder's block). A folder is an anchor
// whose link names a block (a DIV) and a picture (an IMG) that `byId` finds and that no folder
// before it took; its block's entries are the folder's. A DIV that belongs to no folder is
// looked through, as if its lines stood in its container, and stays whole in the group (an id
// passed so is taken out of `byId`: no later folder takes it). <BR> elements are left out.
//
// Returns:
//   entries: per entry its anchor (anchors), the folder that holds it (parentOf, -1 at the top),
//     the folder it opens (folderOf, -1 for a link), its group (groupOf) and a link's address
//     (hrefs, "" for a folder);
//   folders: their anchor's entry (folderEntry), block and picture;
//   groups: the folder whose block holds them (groupFolder, -1 at the top) and the elements
//     each takes in order (groupItems);
//   containers: each container read, with the groups that now make its content.
export function readStructure(root, byId, groupSize) {
  const s = {
    anchors: [], parentOf: [], folderOf: [], groupOf: [], hrefs: [],
    folderEntry: [], blocks: [], pictures: [], groupFolder: [], groupItems: [], containers: [],
  };
  const owner = new Map();  // block to its folder

  function gather(container, parent) {
    const made = [];
    let group = -1, own = 0;
    for (let el = container.firstElementChild; el; el = el.nextElementSibling) {
      if (el.tagName == "BR") continue;
      if (group < 0 || (el.tagName == "A" && own == groupSize)) {
        group = s.groupFolder.length;
        s.groupFolder.push(parent);
        s.groupItems.push([]);
        made.push(group);
        own = 0;
      }
      s.groupItems[group].push(el);
      if (el.tagName == "A") own++;
      visit(el, parent, group);
    }
    s.containers.push({ element: container, groups: made });
  }

  function visit(el, parent, group) {
    if (el.tagName == "A") {
      const href = el.getAttribute("href") || "";
      const m = href.indexOf("ImageChange(") >= 0 && FOLDER_LINK.exec(href);
      const block = m && byId.get(m[1]), img = m && byId.get(m[2]);
      let folder = -1;
      if (block && img && block.tagName == "DIV" && img.tagName == "IMG" && !owner.has(block)) {
        folder = s.blocks.length;
        owner.set(block, folder);
        s.folderEntry.push(s.anchors.length);
        s.blocks.push(block);
        s.pictures.push(img);
      }
      s.anchors.push(el);
      s.hrefs.push(folder >= 0 ? "" : href);
      s.parentOf.push(parent);
      s.folderOf.push(folder);
      s.groupOf.push(group);
    } else if (el.tagName == "DIV") {
      const folder = owner.get(el);
      if (folder !== undefined) {
        gather(el, folder);
      } else {
        byId.delete(el.id);
        for (let inner = el.firstElementChild; inner; inner = inner.nextElementSibling) visit(inner, parent, group);
      }
    }
  }

  gather(root, -1);
  for (const name of ["parentOf", "folderOf", "groupOf", "groupFolder"]) s[name] = Int32Array.from(s[name]);
  return s;
}

// Each owner's entries in one list, in page order: owner k (a group, a folder) has the entries
// list[start[k]] up to list[start[k + 1]]. `owner` is per entry, -1 for none.
export function memberLists(owner, count) {
  const start = new Int32Array(count + 1), list = new Int32Array(owner.length);
  for (let i = 0; i < owner.length; i++) if (owner[i] >= 0) start[owner[i] + 1]++;
  for (let k = 0; k < count; k++) start[k + 1] += start[k];
  const fill = start.slice(0, count);
  for (let i = 0; i < owner.length; i++) if (owner[i] >= 0) list[fill[owner[i]]++] = i;
  return { start, list };
}

// The tree's outline, as the keyboard and assistive technology have it: per entry its level (1
// at the top) and its position among the entries of its folder; per folder (at f + 1, the top at
// 0) the number of its entries; per folder the entry after the last one inside it (inside), and
// the links inside it at any depth (links).
export function outline({ parentOf, folderOf, folderEntry }) {
  const n = parentOf.length, folders = folderEntry.length;
  const level = new Uint16Array(n), position = new Int32Array(n), setSize = new Int32Array(folders + 1);
  const inside = new Int32Array(folders), links = new Int32Array(folders);
  for (let i = 0; i < n; i++) {
    const p = parentOf[i];
    level[i] = p >= 0 ? level[folderEntry[p]] + 1 : 1;
    position[i] = ++setSize[p + 1];
  }
  // Everything inside a folder comes after it: innermost first.
  for (let i = n - 1; i >= 0; i--) {
    const f = folderOf[i], p = parentOf[i];
    const end = f >= 0 ? Math.max(inside[f], i + 1) : i + 1;
    if (f >= 0) inside[f] = end;
    if (p >= 0) {
      inside[p] = Math.max(inside[p], end);
      links[p] += f >= 0 ? links[f] : 1;
    }
  }
  return { level, position, setSize, inside, links };
}

// The outermost folder around entry i whose block is closed (opened[f] == 0), or -1.
export function closedAround({ parentOf, folderEntry }, opened, i) {
  let closed = -1;
  for (let p = parentOf[i]; p >= 0; p = parentOf[folderEntry[p]]) if (!opened[p]) closed = p;
  return closed;
}

// The next entry shown after entry i (step 1) or before it (step -1), -1 if none: every folder
// around it open, and not hidden (hiding[j] == 1; null: none is).
export function nextShown(tree, opened, hiding, i, step) {
  const { folderEntry, inside } = tree;
  for (let j = i + step; j >= 0 && j < tree.parentOf.length; j += step) {
    const c = closedAround(tree, opened, j);
    if (c >= 0) j = step > 0 ? inside[c] - 1 : folderEntry[c] + 1;  // on past its closed block
    else if (!(hiding && hiding[j])) return j;
  }
  return -1;
}

// The first entry shown from entry `from` on (it included), on from the top again after the
// last, for which test(entry) holds; -1 if none.
export function nextShownWhere(tree, opened, hiding, from, test) {
  const next = (j) => nextShown(tree, opened, hiding, j, 1);
  let start = next(from - 1);
  if (start < 0) start = next(-1);
  if (start < 0) return -1;
  let j = start;
  do {
    if (test(j)) return j;
    j = next(j);
    if (j < 0) j = next(-1);
  } while (j != start);
  return -1;
}
