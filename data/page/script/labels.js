// The labels after the titles (a folder's number of links, a link's site), the roles, levels and
// positions of the tree pattern, and the tab index.
//
// The labels are generated content, a box more on every line, which costs the browser as much
// again as the line whenever a line is shown or hidden. In a large tree a group gets its labels
// only when it first comes near; the others go without. So do the roles, levels and positions,
// and the tab index: a line far from the screen is out of the layout, where neither the keyboard
// nor assistive technology reaches it.
import { pictureDue, writePicture } from "./folders.js";
import { current } from "./keyboard.js";
import { wording } from "./language.js";
import { anchors, blocks, folderOf, groups, level, linkCount, memberStart, members, parentOf, position, setSize } from "./tree.js";

// The host of a web address, read from its text rather than from the browser's parse of it.
const WEB_HOST = /^\s*https?:\/\/(?:[^/?#@]*@)?(\[[^\]/?#]*\]|[^/?#:\\]*)/i;

export let labelled;       // per group: 1 where its entries carry their labels

export function initLabels() {
  labelled = new Uint8Array(groups.length);
}

export function label(g) {
  if (labelled[g]) return;
  labelled[g] = 1;
  for (let k = memberStart[g]; k < memberStart[g + 1]; k++) {
    const i = members[k], a = anchors[i], f = folderOf[i];
    a.setAttribute("role", "treeitem");
    a.setAttribute("aria-level", level[i]);
    a.setAttribute("aria-setsize", setSize[parentOf[i] + 1]);
    a.setAttribute("aria-posinset", position[i]);
    a.tabIndex = i == current ? 0 : -1;
    if (f >= 0) {
      blocks[f].setAttribute("role", "group");
      if (pictureDue[f]) writePicture(f);
      if (linkCount[f] > 0) a.setAttribute("data-count", wording.number(linkCount[f]));
    } else {
      const host = WEB_HOST.exec(a.getAttribute("href") || "");
      if (host && host[1]) a.setAttribute("data-host", host[1].toLowerCase().replace(/^www\./, ""));
    }
  }
}

export function labelAll() {
  for (let g = 0; g < groups.length; g++) label(g);
}
