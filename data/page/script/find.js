// The browser's find in page. Where an engine lays hidden="until-found" lines out cheaply, the
// lines of far groups and of closed blocks are hidden so (groups.js, folders.js): its find still
// reaches them, and shows a match there by sending beforematch first (foundFar).

import { opened, show } from "./folders.js";
import { bringNear, fillNear } from "./groups.js";
import { folderByBlock, groupOfElement, large } from "./tree.js";

// Whether hidden lines are kept findable at all, far lines and closed blocks: only where the
// browser makes no boxes for hidden="until-found" lines, Chromium. Firefox and WebKit make them,
// and take them down again whenever a block around them closes: with 20,000 links expanded,
// Collapse all took them 140 to 310 ms (against 10 to 40 ms), beyond what an action may take. No
// feature tells which an engine does, so its name does.
export const FIND_FAR = /Chrome\//.test(navigator.userAgent);

// Where the browser shows a match in a far group or a closed block, it first sends beforematch to
// the element that hides it (Chromium: only the innermost of them): every closed folder around
// that element opens, as a click opens it (but nothing goes far on that account: the match may
// be anywhere inside), and its group comes near at once, with the groups that hold it (and the
// groups next to them take their heights), before the browser scrolls to the match.
// The find bar sends this for the match of what is typed so far, and goes on searching as more
// is typed: the lines that the folders opened here bring into the layout stay findable (rather
// than plain hidden until findLater reaches them), or the bar, not finding the match it is
// typed for there, would count it later but never show it.
export function foundFar(e) {
  let open = null;
  for (let el = e.target; el; el = el.parentNode) {
    const f = folderByBlock.get(el);
    if (f === undefined || opened[f]) continue;
    if (!open) open = opened.slice();
    open[f] = 1;
  }
  if (open) show(open, null, -1, true);
  const g = groupOfElement(e.target);
  if (!large || g === undefined) return;
  bringNear(g);
  fillNear(-1, false);
}
