// Which groups and lines show. The groups at the top and in open blocks: a group none of whose
// lines the filter leaves is hidden whole (qm-out); in the others each line gets the filter's mark
// (qm-out) where the filter hides it. A line's own mark is only written in a shown group of an
// open block; the others get theirs when their group or block is shown again. In a far group
// (groups.js) the marks follow a moment later, in small batches between frames, or at once when
// it comes near.
import { hiding } from "./filter.js";
import { far } from "./groups.js";
import { laterWork } from "./later.js";
import { anchors, blocks, folderOf, groupFolder, groupOf, groups, large, memberStart, members, parentOf } from "./tree.js";

let hidden;                // per entry: 1 where it carries the filter's mark (qm-out)
export let groupOut;       // per group: 1 where it carries the filter's mark
export let groupLeft;      // per group: its own lines that the filter leaves
export let groupSize;      // per group, in a large tree: the lines it shows, or -1 until known
export let marksDue;       // per group: 1 where its lines' marks are still to be written (far groups)
let markLater;             // leaves a group's marks to be written between frames

export function initShown() {
  hidden = new Uint8Array(anchors.length);
  groupOut = new Uint8Array(groups.length);
  groupSize = new Int32Array(groups.length).fill(-1);
  marksDue = new Uint8Array(groups.length);
  markLater = laterWork(marksDue, markGroup, Infinity, 16);
}

// Brings the groups and lines of the open blocks (`open`, per folder) and the top to what the
// filter asks for. In a large tree each shown group knows the lines it shows, which make its
// height while it is far. Reads first, then writes only what differs.
export function showGroups(open) {
  const n = anchors.length;
  const lines = large ? new Int32Array(groups.length) : null, inner = large ? new Int32Array(blocks.length) : null;
  const left = groupLeft = new Int32Array(groups.length), hide = hiding;
  for (let i = 0; i < n; i++) if (!hide || !hide[i]) left[groupOf[i]]++;
  if (large) {
    // Everything inside a folder comes after it: innermost first.
    for (let i = n - 1; i >= 0; i--) {
      if (hide && hide[i]) continue;
      const f = folderOf[i], p = parentOf[i];
      const own = 1 + (f >= 0 && open[f] ? Math.max(inner[f], 1) : 0);
      lines[groupOf[i]] += own;
      if (p >= 0) inner[p] += own;
    }
  }
  for (let g = 0; g < groups.length; g++) {
    const f = groupFolder[g];
    if (f >= 0 && !open[f]) continue;
    const out = left[g] == 0 ? 1 : 0;
    if (!out) {
      if (!far[g]) markGroup(g);
      else markLater(g);
      if (large) groupSize[g] = lines[g];
    }
    if (groupOut[g] != out) {
      groupOut[g] = out;
      groups[g].classList.toggle("qm-out", out == 1);
    }
  }
}

// Gives the lines of group g the filter's marks.
export function markGroup(g) {
  marksDue[g] = 0;
  for (let k = memberStart[g]; k < memberStart[g + 1]; k++) {
    const i = members[k];
    if (hidden[i] != (hiding ? hiding[i] : 0)) {
      hidden[i] ^= 1;
      anchors[i].classList.toggle("qm-out", hidden[i] == 1);
    }
  }
}
