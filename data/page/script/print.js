// A printout shows every line, with its picture, or while filtering what the filter shows: what
// a large tree leaves for later (labels, pictures, aria-expanded, the filter's marks) is done
// before the browser prints.
import { blocks, groups } from "./tree.js";
import { expandedDue, pictureDue, writeExpanded, writePicture } from "./folders.js";
import { labelAll } from "./labels.js";
import { markGroup, marksDue } from "./shown.js";

export function watchPrint() {
  window.addEventListener("beforeprint", () => {
    labelAll();
    for (let f = 0; f < blocks.length; f++) {
      if (pictureDue[f]) writePicture(f);
      if (expandedDue[f]) writeExpanded(f);
    }
    for (let g = 0; g < groups.length; g++) if (marksDue[g]) markGroup(g);
  });
}
