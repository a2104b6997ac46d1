// The whole of the page's script, moved here from the template as it was; it is being split
// into modules by concern.
// The page runs no script but this one: the policy above allows it by its hash and nothing else
// (no inline handler, no injected <script>, no "javascript:" address, no code made of strings).
// So the folder anchors' links, "javascript:" links that name Display('displayN') and
// ImageChange('imgN'), do not run themselves: a click on one (or Enter on it) is taken by the
// tree's listener, which calls the two functions with the folder's ids (see start()). Both
// quietly ignore unknown ids; ImageChange() returns undefined, as the link's last statement
// must. (A closed block may also be hidden by its hidden attribute: see setBlock.)
function Display(id) {
  var block = document.getElementById(id);
  if (!block) return;
  var open = block.style.display == "none" || block.hasAttribute("hidden");
  block.style.display = open ? "block" : "none";
  if (open) block.removeAttribute("hidden");
  if (quillmapTree) quillmapTree.blockChanged(block);
}
function ImageChange(id) {
  var img = document.getElementById(id);
  if (!img) return;
  if (quillmapTree) quillmapTree.beforePicture(img);
  img.setAttribute("src", (img.getAttribute("src") == "folder1.gif") ? "folder2.gif" : "folder1.gif");
  if (quillmapTree) quillmapTree.pictureChanged(img);
}
// The toolbar's view of the tree, once it has read it (see below).
var quillmapTree = null;

// Toolbar: expand all, collapse all, and the filter.
//
// Pages can hold a hundred thousand entries, so the tree is kept in flat arrays indexed by
// entry (page order), by folder and by group, and every change works in two steps: first read
// and work out everything, then write only to the elements whose state really changes.
//
// At the start the script reads the tree's lines from the text they arrive as (readLines), takes
// the indentation text and the line breaks out of the tree and gathers the entries of every block (and of the top)
// into groups of at most GROUP entries, each group a <div class="qm-chunk"> whose
// <div class="qm-lines"> holds its lines and the blocks of its folders. Those groups are what is
// laid out or left out, and what the filter hides when none of their lines is left. A line's own
// mark (qm-out) is only written in a shown group of an open block; the others get theirs when
// their group or block is shown again. In a far group (below) the marks follow a moment later,
// in small batches between frames, or at once when it comes near.
//
// In a large tree (see LARGE) only the groups near the screen are laid out: every other group is
// "far" (qm-far), its lines taken out of the layout by the styles and its height the lines it
// shows. An IntersectionObserver brings groups near as they come within a few screens of the
// window and sends them far again as they leave; what an action newly shows next to the groups
// that are near comes near at once (fillNear), so that it is drawn in the same frame. The folder
// pictures on screen follow aria-expanded (the styles' content: url(...)), and the pictures' src
// attributes, each of whose changes makes the browser load the picture again, follow a moment
// later in small batches between frames.
(function () {
  "use strict";
  var CLOSED = "folder1.gif", OPEN = "folder2.gif";
  var FOLDER_LINK = /Display\('([^']*)'\);\s*ImageChange\('([^']*)'\)/;
  // The host of a web address, read from its text rather than from the browser's parse of it.
  var WEB_HOST = /^\s*https?:\/\/(?:[^\/?#@]*@)?(\[[^\]\/?#]*\]|[^\/?#:\\]*)/i;
  var LARGE = 2000;        // entries
  var GROUP = 16;          // entries of one block in one group: half a screen
  var SLICE_MS = 8;        // the longest piece of background work between two frames
  var NEAR_MARGIN = "150% 0px"; // how far beyond the window groups are near
  var AHEAD = 3, BEHIND = 1.5; // screens of lines near from the top of the window, and above it
  var LINE_PX = 30;        // about the height of a line, to count the lines of a screen

  // Entries: the anchor, the folder that holds it (-1 at the top), the folder it opens (-1 for
  // a link) and its group. Folders: their anchor's entry, block and picture. Groups: the folder
  // whose block holds them (-1 at the top). A parent comes before everything inside it.
  var anchors = [], parentOf = [], folderOf = [], groupOf = [];
  var folderEntry = [], blocks = [], pictures = [], folderByBlock = new Map(), folderByPicture = new Map();
  var folderByAnchor = new Map();
  var groups = [], groupFolder = [];
  var large = false;
  var memberStart, members; // group g holds the entries members[memberStart[g]] up to memberStart[g + 1]
  var hidden;              // per entry: 1 where it carries the filter's mark (qm-out)
  var groupOut;            // per group: 1 where it carries the filter's mark
  var groupSize;           // per group, in a large tree: the lines it shows, or -1 until known
  var heightGiven;         // per group: the lines its height says while it is far, or -1
  var heightSeen;          // per group: its height as last laid out, in pixels, and its lines then
  var linesSeen;           //   (-1: not seen since they changed)
  var marksDue;            // per group: 1 where its lines' marks are still to be written (far groups)
  var linesHidden;         // per group: how its lines are hidden: 0 not, 1 plain hidden, 2 until-found
  var findDue;             // per group: 1 where its lines are to become findable (findLater)
  var findLater;           // leaves a far group's lines to be made findable between frames (laterWork)
  var FIND_SLICE = 256;    // about the most lines made findable between two frames
  // Whether hidden lines are kept findable at all, far lines (see hideLines) and closed blocks
  // (see setBlock): only where the browser makes no boxes for hidden="until-found" lines,
  // Chromium. Firefox and WebKit make them, and take them down again whenever a block around
  // them closes: with 20,000 links expanded, Collapse all took them 140 to 310 ms (against 10 to
  // 40 ms), beyond what an action may take. No feature tells which an engine does, so its name
  // does.
  var FIND_FAR = /Chrome\//.test(navigator.userAgent);
  var markLater;           // leaves a group's marks to be written between frames (laterWork)
  var far = null;          // per group, where groups can be far: 1 where it carries qm-far
  var live;                // per group: 1 where it is laid out (its block and the groups around it shown)
  var showing;             // per group: 1 where its block and those around it are open (it may be far)
  var opened;              // per folder: 1 where its block is shown
  var nearby = null;       // the observer of the groups' distance from the window
  var groupLeft;           // per group: its own lines that the filter leaves
  var inside;              // per folder: the entry after the last one inside it
  var focusKept = new Set(); // the groups near the focused line (focusNear)
  var hiding = null;       // per entry, while filtering: 1 where the filter wants it hidden
  var pictureOpen;         // per folder: 1 where src is (or is about to be) the open picture
  var pictureDue;          // per folder: 1 where src is still to be written
  var expandedDue;         // per folder: 1 where its anchor's aria-expanded is still to be written
  var expandedLater;       //   (its line far from the screen; see writeExpanded)
  var pictureLater;        // leaves a folder's src to be written between frames (laterWork)
  var PICTURE_SLICE = 64;  // the most src attributes written between two frames (each loads its picture)
  // A folder picture as the page's lines write it, and as the script reads it: without src.
  var PICTURE_LINE = '<IMG SRC="' + CLOSED + '" ID="img', PICTURE_READ = '<IMG ID="img';
  // The end of a line of the tree and the indentation of the next, which the script would take
  // out of the tree anyway: read without them, the tree has three nodes a line less to make.
  var LINE_BREAK = /(?:<BR>)?\n(?:&#160; &#160; &#160;)*/g;
  var hrefs = [];          // per entry until the texts are made: a link's address ("" for a folder)
  // The search texts: per entry its title (and a link's address after "\n"), lower case, each
  // ended by "\0", in strings of TEXT_BATCH entries (textBatches), entry i's text ending just
  // before textEnd[i] in its string. They are made between frames after start. (In one string for
  // all, a single letter beyond Latin-1 would make the whole of it take two bytes a letter.)
  var TEXT_BATCH = 512;
  var textBatches = [], textEnd = null, textsMade = 0;
  var linkCount;           // per folder: the links inside it, at any depth
  var labelled;            // per group: 1 where its entries carry their labels
  var groupIndex = new Map(); // group element to its number, for the observer
  var before = null;       // when filtering began, per folder: block shown (open), picture open (picture),
                           // and the reader's place (readPlace)
  var placeKept = null;    // the place that restorePlace() holds on screen for a few frames
  // While filtering: the query's words, folded; per entry 1 where it matches (matched) or shows
  // only for its folder (shownApart); per folder the links it shows. See dress().
  var words = null, matched = null, shownApart = null, linksShown = null;
  var shownPlace = null, shownSetSize = null; // while filtering: each line's place among those shown
  var look = 0, dressed, markedLines = [];
  // The tree as assistive technology and the keyboard have it: per entry its level (1 at the top)
  // and its position among the entries of its folder; per folder (at f + 1, the top at 0) the
  // number of its entries. The tree is one tab stop, the entry `current` (roving tabindex).
  var level, position, setSize, current = 0;

  // Reads the entries of a container in order, as the tree shows them, and moves them into
  // groups of its own. Only the anchors and blocks stay; the indentation text and the line
  // breaks go. A block that belongs to no folder is looked through, as if its lines stood in the
  // container, and stays as it is inside the group. `byId` finds blocks and pictures while the
  // tree is out of the document.
  function gather(container, parent, byId) {
    var items = [], el, group = -1, own = 0, made = [];
    for (el = container.firstElementChild; el; el = el.nextElementSibling) {
      if (el.tagName != "BR") items.push(el);
    }
    for (var k = 0; k < items.length; k++) {
      el = items[k];
      if (group < 0 || (el.tagName == "A" && own == GROUP)) {
        group = newGroup(parent);
        made.push(groups[group]);
        own = 0;
      }
      groups[group].firstChild.appendChild(el);
      if (el.tagName == "A") own++;
      visit(el, parent, group, byId);
    }
    container.textContent = "";
    for (k = 0; k < made.length; k++) container.appendChild(made[k]);
  }

  function newGroup(parent) {
    var div = document.createElement("div");
    div.className = "qm-chunk";
    div.appendChild(document.createElement("div")).className = "qm-lines";
    groups.push(div);
    groupFolder.push(parent);
    return groups.length - 1;
  }

  // One element of a container, in group `group`: an entry, a folder's block, or something
  // else whose entries are the container's.
  function visit(el, parent, group, byId) {
    if (el.tagName == "A") {
      var href = el.getAttribute("href") || "";
      var m = href.indexOf("ImageChange(") >= 0 && FOLDER_LINK.exec(href);
      var block = m && byId.get(m[1]);
      var img = m && byId.get(m[2]);
      var folder = -1;
      if (block && img && block.tagName == "DIV" && img.tagName == "IMG" && !folderByBlock.has(block)) {
        folder = blocks.length;
        folderByBlock.set(block, folder);
        folderByAnchor.set(el, folder);
        folderByPicture.set(img, folder);
        folderEntry.push(anchors.length);
        blocks.push(block);
        pictures.push(img);
      }
      anchors.push(el);
      hrefs.push(folder >= 0 ? "" : href);
      parentOf.push(parent);
      folderOf.push(folder);
      groupOf.push(group);
    } else if (el.tagName == "DIV") {
      var owner = folderByBlock.get(el);
      if (owner !== undefined) {
        gather(el, owner, byId);
        if (!el.firstElementChild) el.classList.add("qm-empty");
      } else {
        byId.delete(el.id);
        for (var inner = el.firstElementChild; inner; inner = inner.nextElementSibling) visit(inner, parent, group, byId);
      }
    }
  }

  // Marks folders and links for the styles, tells whether each folder is expanded, gives the
  // pictures an empty text (the title names the folder), counts each folder's links, innermost
  // first. The counts and the links' sites are written by label(). Returns per folder 1 where
  // its block is shown.
  function decorate() {
    var links = linkCount = new Int32Array(blocks.length), open = new Uint8Array(blocks.length);
    for (var i = anchors.length - 1; i >= 0; i--) {
      var a = anchors[i], f = folderOf[i], p = parentOf[i];
      if (f >= 0) {
        a.className = "qm-folder";
        open[f] = blocks[f].style.display != "none" ? 1 : 0;
        if (!open[f]) setBlock(f, false);
        a.setAttribute("aria-expanded", open[f] == 1);
        pictures[f].alt = "";
        pictureOpen[f] = pictures[f].getAttribute("src") == OPEN ? 1 : 0;
        if (p >= 0) links[p] += links[f];
      } else {
        a.className = "qm-link";
        if (p >= 0) links[p]++;
      }
    }
    return open;
  }

  // The labels after the titles (a folder's number of links, a link's site) are generated
  // content, a box more on every line, which costs the browser as much again as the line
  // whenever a line is shown or hidden. In a large tree a group gets its labels only when it
  // first comes near; the others go without. So do the roles, levels and positions of the tree
  // pattern, and the tab index: a line far from the screen is out of the layout, where neither
  // the keyboard nor assistive technology reaches it.
  function label(g) {
    if (labelled[g]) return;
    labelled[g] = 1;
    for (var k = memberStart[g]; k < memberStart[g + 1]; k++) {
      var i = members[k], a = anchors[i], f = folderOf[i];
      a.setAttribute("role", "treeitem");
      a.setAttribute("aria-level", level[i]);
      a.setAttribute("aria-setsize", setSize[parentOf[i] + 1]);
      a.setAttribute("aria-posinset", position[i]);
      a.tabIndex = i == current ? 0 : -1;
      if (f >= 0) {
        blocks[f].setAttribute("role", "group");
        if (pictureDue[f]) writePicture(f);
        if (linkCount[f] > 0) a.setAttribute("data-count", linkCount[f]);
      } else {
        var host = WEB_HOST.exec(a.getAttribute("href") || "");
        if (host && host[1]) a.setAttribute("data-host", host[1].toLowerCase().replace(/^www\./, ""));
      }
    }
  }

  function labelAll() {
    for (var g = 0; g < groups.length; g++) label(g);
  }

  // Far and near groups, in a large tree.
  // A far group's height, written where it differs from what it says.
  // A group that was laid out with the lines it has now keeps the height it had then (titles
  // that wrap make a group higher than its lines), so that going far moves nothing below it:
  // not every engine keeps the lines on the screen in place when something above them changes.
  function groupHeight(g) {
    var n = Math.max(groupSize[g], 0);
    if (heightGiven[g] == n) return;
    heightGiven[g] = n;
    groups[g].style.height = linesSeen[g] == n ? heightSeen[g] + "px" : "calc(" + n + " * var(--qm-line))";
  }

  function setFar(g, on) {
    if (far[g] == on) return;
    far[g] = on;
    if (on) {
      groupHeight(g);
      groups[g].classList.add("qm-far");
      // Lines that the browser has laid out stay findable at no cost, and so do those of a
      // closed block, which the browser does not lay out.
      hideLines(g, FIND_FAR ? 2 : 1);
    } else {
      label(g);
      for (var k = memberStart[g]; k < memberStart[g + 1]; k++) {
        var f = folderOf[members[k]];
        if (f >= 0 && expandedDue[f]) writeExpanded(f);
      }
      if (marksDue[g]) markGroup(g);
      dress(g);
      groups[g].classList.remove("qm-far");
      hideLines(g, 0);
      groups[g].style.height = "";
      heightGiven[g] = -1;
    }
  }

  // How a group's lines are hidden (see linesHidden). A far group's lines are findable, and those
  // that come into the layout still plain hidden (their block opened before they were made
  // findable) become findable a few hundred lines a frame (findLater), so that no action that
  // shows many lines at once waits for them. (Only in Chromium: see FIND_FAR.)
  function hideLines(g, how) {
    if (linesHidden[g] == how) return;
    linesHidden[g] = how;
    if (how == 0) groups[g].firstChild.removeAttribute("hidden");
    else groups[g].firstChild.setAttribute("hidden", how == 2 ? "until-found" : "");
  }

  function makeFindable(g) {
    findDue[g] = 0;
    if (!far[g] || linesHidden[g] == 2) return 0;
    hideLines(g, 2);
    return memberStart[g + 1] - memberStart[g];
  }

  // Sets which groups are near after a change, before the browser draws it, so that what the
  // change brings onto the screen is drawn in the same frame and what it pushes away is not laid
  // out; the observer then puts right what this guessed wrong. `at` is the group that stood at
  // the top of the window before the change (-1: not known). Going through the groups in page
  // order (a group comes before those inside its blocks), those laid out from `at` on are near
  // as far as screens(AHEAD) lines reach, and (when `prune`) those beyond it far; before `at`,
  // near groups stay near as far as screens(BEHIND) lines reach back. Without `at`, groups that
  // have just come into the layout right after a near group (or at the top) come near,
  // screens(AHEAD) lines at most. Marks which groups are laid out (the observer watches them),
  // and gives those of them that are far their height (the others are inside far groups or
  // hidden blocks, where it would be work for nothing).
  function fillNear(at, prune) {
    var g, f, up, budget = screens(AHEAD), before = 1, focused = document.activeElement;
    if (at >= 0 && prune) {
      var keep = new Uint8Array(groups.length), back = screens(BEHIND);
      for (g = at; g >= 0; g = groupFolder[g] >= 0 ? groupOf[folderEntry[groupFolder[g]]] : -1) keep[g] = 1;
      for (g = at - 1; g >= 0; g--) {
        if (!live[g] || far[g] || keep[g]) continue;
        if (back > 0) back -= groupLeft[g];
        else if (!kept(g, focused)) farNow(g);
      }
    }
    for (g = 0; g < groups.length; g++) {
      f = groupFolder[g];
      up = f >= 0 ? groupOf[folderEntry[f]] : -1;
      var was = live[g], now = groupOut[g] ? 0 : f < 0 ? 1 : opened[f] && live[up] && !far[up] ? 1 : 0;
      live[g] = now;
      // The observer watches the groups laid out, and only those.
      // (A group the filter hides stays as it is: it is hidden whole, and shown again soon.)
      var shows = f < 0 ? 1 : opened[f] && showing[up] ? 1 : 0;
      if (shows != showing[g]) {
        showing[g] = shows;
        // The findable lines of a closed block would all come into the layout with it, a box
        // each: plain hidden again, they become findable a few at a time.
        if (shows && far[g] && FIND_FAR) {
          hideLines(g, 1);
          findLater(g);
        }
      }
      if (now && !was) {
        nearby.observe(groups[g]);
      } else if (was && !now) {
        nearby.unobserve(groups[g]);
        if (!kept(g, focused)) setFar(g, 1);
      }
      if (!now) continue;
      if (at >= 0 ? g >= at : far[g] && !was && before) {
        if (budget > 0) {
          if (far[g]) nearNow(g);
          budget -= groupLeft[g];
        } else if (at >= 0 && prune && !far[g] && !kept(g, focused)) {
          farNow(g);
        }
      }
      if (far[g]) groupHeight(g);
      before = far[g] ? 0 : 1;
    }
  }

  function nearNow(g) {
    setFar(g, 0);
    // The observer reports changes only: it is to look at this group afresh.
    nearby.unobserve(groups[g]);
    nearby.observe(groups[g]);
  }

  // A group guessed far of the window may stand in it after all (the change moved the window):
  // the observer is to look at it afresh too, and brings it back if so.
  function farNow(g) {
    setFar(g, 1);
    nearby.unobserve(groups[g]);
    nearby.observe(groups[g]);
  }

  // The lines of n screens.
  function screens(n) { return Math.ceil(n * window.innerHeight / LINE_PX); }

  // The first group laid out whose lines reach into the window, while nothing has changed yet
  // (reading where it is costs no layout then); -1 if none does.
  function topGroup() {
    for (var g = 0; g < groups.length; g++) {
      if (live[g] && !far[g] && groups[g].getBoundingClientRect().bottom > 0) return g;
    }
    return -1;
  }

  function watchNear() {
    nearby = new IntersectionObserver(function (seen) {
      var focused = document.activeElement, root = document.documentElement;
      // A reader at the end of the page stays there while the groups coming near take their
      // real heights, which may be more than they were given (titles wrap on a narrow screen).
      // (Read before the changes: the layout is up to date now, so reading costs nothing.)
      var atEnd = atPageEnd();
      // Groups above the screen may come near at another height than they were given: what the
      // screen shows stays where it is (not every engine anchors it).
      var shown = placeKept || atEnd ? null : lineOnScreen();
      for (var k = 0; k < seen.length; k++) {
        var g = groupIndex.get(seen[k].target);
        if (!far[g] && seen[k].boundingClientRect.height > 0) {
          heightSeen[g] = seen[k].boundingClientRect.height;
          linesSeen[g] = groupSize[g];
        }
        // The line that has the focus stays, so that Tab goes on from it.
        if (seen[k].isIntersecting) setFar(g, 0);
        else if (!kept(g, focused)) setFar(g, 1);
      }
      fillNear(-1, false);
      holdPlace();
      if (atEnd && !placeKept) scrollInstantly(root.scrollHeight);
      if (shown && !far[shown.group]) {
        var off = Math.round(groups[shown.group].getBoundingClientRect().top - shown.top);
        if (off) scrollInstantly(window.scrollY + off);
      }
    }, { rootMargin: NEAR_MARGIN });
  }

  // A jump (the scroll bar, End, a search of the browser's) may put groups on the screen that are
  // still far, their lines not drawn. The observer would bring them near only after the next
  // frame, and the groups inside them one frame later each: the screen would show guide lines
  // without text meanwhile. On every scroll, before the frame is drawn, the far groups on the
  // screen come near, and then those inside them, as many times as the nesting asks. The laid-out
  // groups' tops follow page order, so the first on screen is found by halving (in a far group
  // nothing is laid out). A jump to the end stays at the end (see watchNear).
  function nearOnScreen() {
    var root = document.documentElement, atEnd = atPageEnd();
    for (var round = 0; round < 32; round++) {
      var order = laidOut(), n = order.length, g, box, found = false;
      for (var k = firstOnScreen(order); k < n; k++) {
        g = order[k];
        box = groups[g].getBoundingClientRect();
        if (box.top >= window.innerHeight) break;
        if (far[g] && box.bottom > 0 && box.height > 0) {
          nearNow(g);
          found = true;
        }
      }
      if (!found) return;
      fillNear(-1, false);
      if (atEnd) scrollInstantly(root.scrollHeight);
    }
  }

  // Whether the window shows the end of a page scrolled down.
  function atPageEnd() {
    return window.scrollY > 0 && window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1;
  }

  // The groups laid out, in page order.
  function laidOut() {
    var order = new Int32Array(groups.length), n = 0;
    for (var g = 0; g < groups.length; g++) if (live[g] && !groupOut[g]) order[n++] = g;
    return order.subarray(0, n);
  }

  // Where in `order` the window's top is: the last group whose top is at or above it (or the
  // first of all).
  function firstOnScreen(order) {
    for (var lo = 0, hi = order.length - 1, mid; lo < hi;) {
      mid = (lo + hi + 1) >> 1;
      if (groups[order[mid]].getBoundingClientRect().top <= 0) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  // A near group on the screen and where it stands, to keep it there when groups above it
  // change (null when none shows).
  function lineOnScreen() {
    var order = laidOut();
    for (var k = firstOnScreen(order); k < order.length; k++) {
      var g = order[k], box = groups[g].getBoundingClientRect();
      if (box.top >= window.innerHeight) break;
      if (!far[g] && box.height > 0 && box.bottom > 0) return { group: g, top: box.top };
    }
    return null;
  }

  // Text as the filter compares it: without case and accents (the letters decomposed, their
  // combining marks left out), a final sigma as any other.
  var MARKS = /\p{M}/gu;
  function fold(text) {
    return text.normalize("NFD").replace(MARKS, "").toLowerCase().replace(/\u03c2/g, "\u03c3");
  }

  // Makes the search texts until the time is up; returns whether all are made. A batch is folded
  // in one piece (no text holds "\0": the parser makes it U+FFFD), and split again to find where
  // each text ends, which folding may have moved.
  function makeTexts(until) {
    if (!textEnd) textEnd = new Int32Array(anchors.length);
    while (textsMade < anchors.length) {
      if (performance.now() > until) return false;
      var end = Math.min(textsMade + TEXT_BATCH, anchors.length), raw = [], i, k, at = 0;
      for (i = textsMade; i < end; i++) {
        raw.push(hrefs[i] ? anchors[i].textContent + "\n" + hrefs[i] : anchors[i].textContent);
      }
      raw.push("");
      var folded = fold(raw.join("\0")), parts = folded.split("\0");
      for (i = textsMade, k = 0; i < end; i++, k++) textEnd[i] = at += parts[k].length + 1;
      textBatches.push(folded);
      textsMade = end;
    }
    hrefs = null;
    return true;
  }

  // Marks in `self` the entries whose text contains the query.
  function search(query, self) {
    if (query.indexOf("\0") >= 0) return;
    for (var b = 0; b < textBatches.length; b++) {
      var text = textBatches[b], i = b * TEXT_BATCH;
      var last = Math.min(i + TEXT_BATCH, anchors.length) - 1;
      for (var at = text.indexOf(query); at >= 0; at = text.indexOf(query, textEnd[i])) {
        while (i < last && textEnd[i] <= at) i++;
        self[i] = 1;
        if (textEnd[i] <= at) break;
      }
    }
  }

  function makeTextsLater() {
    setTimeout(function () {
      if (!makeTexts(performance.now() + SLICE_MS)) makeTextsLater();
    }, 0);
  }

  // Pictures. In a small tree src is written at once; in a large one it is queued.
  function setPicture(f, open) {
    pictureOpen[f] = open ? 1 : 0;
    if (!large) {
      pictures[f].setAttribute("src", open ? OPEN : CLOSED);
    } else {
      pictureLater(f);
    }
  }

  // A folder's aria-expanded, as its block is now. In a large tree that of a folder whose line
  // is far from the screen (where nothing reads it) is written between frames, or when its
  // group comes near: an action that opens tens of thousands of folders writes only those near.
  function writeExpanded(f) {
    expandedDue[f] = 0;
    anchors[folderEntry[f]].setAttribute("aria-expanded", opened[f] == 1);
  }

  function writePicture(f) {
    pictureDue[f] = 0;
    var src = pictureOpen[f] ? OPEN : CLOSED;
    if (pictures[f].getAttribute("src") != src) pictures[f].setAttribute("src", src);
  }

  // Work left for later: the items (folders, groups) whose flag in `due` the returned function
  // sets are done by finish(item), which clears the flag, in pieces between frames, the first once
  // the change that left them is on screen. A piece does at most `most` items (or as much work as
  // `most` items, where finish returns how much it did) and reads the clock every `every`;
  // `first(until)`, when given, is work that goes before theirs and tells whether it is all done.
  function laterWork(due, finish, most, every, first) {
    var list = [], next = 0, timer = 0;
    function piece() {
      var until = performance.now() + SLICE_MS, done = 0;
      if (first && !first(until)) {
        timer = setTimeout(piece, 0);
        return;
      }
      while (next < list.length && done < most && (next % every != 0 || performance.now() < until)) {
        var item = list[next++];
        if (due[item]) {
          var work = finish(item);
          done += work === undefined ? 1 : work;
        }
      }
      if (next < list.length) {
        timer = setTimeout(piece, 0);
      } else {
        list = [];
        next = 0;
        timer = 0;
      }
    }
    return function (item) {
      if (due[item]) return;
      due[item] = 1;
      list.push(item);
      if (!timer) timer = requestAnimationFrame(function () { timer = setTimeout(piece, 0); });
    };
  }

  // After the blocks or the filter's marks have changed.
  function changed(open, at) {
    opened = open;
    showGroups(open);
    if (far) fillNear(at, true);
    // The tab stop moves off a line that is no longer shown: to the closed folder around it, or
    // to the first line shown.
    if (!isShown(current)) {
      var c = closedAround(current);
      setCurrent(c >= 0 && isShown(folderEntry[c]) ? folderEntry[c] : Math.max(nextShown(-1, 1), 0));
    }
  }

  // Whether entry i shows: the filter leaves it and every folder around it is open.
  function isShown(i) {
    return !(hiding && hiding[i]) && closedAround(i) < 0;
  }

  // The next entry shown after entry i (step 1) or before it (step -1); -1 if none.
  function nextShown(i, step) {
    for (var j = i + step; j >= 0 && j < anchors.length; j += step) {
      var c = closedAround(j);
      if (c >= 0) j = step > 0 ? inside[c] - 1 : folderEntry[c] + 1;  // on past its closed block
      else if (!(hiding && hiding[j])) return j;
    }
    return -1;
  }

  // The entry of a line of the tree (an anchor), or -1.
  function entryOf(a) {
    var g = groupIndex.get(a.closest ? a.closest(".qm-chunk") : null);
    if (g === undefined) return -1;
    for (var k = memberStart[g]; k < memberStart[g + 1]; k++) if (anchors[members[k]] == a) return members[k];
    return -1;
  }

  // Moves the tree's tab stop to entry i, its line laid out.
  function setCurrent(i) {
    if (far) bringNear(groupOf[i]);
    if (i == current) return;
    anchors[current].tabIndex = -1;
    current = i;
    anchors[i].tabIndex = 0;
  }

  // Lays out group g at once, with the groups that hold it.
  function bringNear(g) {
    for (var chain = []; g >= 0; g = groupFolder[g] >= 0 ? groupOf[folderEntry[groupFolder[g]]] : -1) chain.push(g);
    while (chain.length) {
      g = chain.pop();
      if (far[g]) nearNow(g);
    }
  }

  // Hides or shows the block of folder f. Where the browser's find reaches hidden lines
  // (FIND_FAR), a closed block is hidden="until-found": the browser lays out nothing inside it,
  // and its find still reaches the lines there and opens the folder to show one (foundFar).
  function setBlock(f, open) {
    var block = blocks[f];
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

  // The browser's find in page reaches the lines of far groups and closed blocks
  // (hidden="until-found"). Where it shows a match there, it first sends beforematch to the
  // element that hides it (Chromium: only the innermost of them): every closed folder around
  // that element opens, as a click opens it (but nothing goes far on that account: the match may
  // be anywhere inside), and its group comes near at once, with the groups that hold it (and the
  // groups next to them take their heights), before the browser scrolls to the match.
  function foundFar(e) {
    var open = null, f;
    for (var el = e.target; el; el = el.parentNode) {
      f = folderByBlock.get(el);
      if (f === undefined || opened[f]) continue;
      if (!open) open = opened.slice();
      open[f] = 1;
    }
    if (open) show(open, null, -1);
    var g = groupIndex.get(e.target.closest(".qm-chunk"));
    if (!far || g === undefined) return;
    bringNear(g);
    fillNear(-1, false);
  }

  // The keys of a tree: Up and Down go from line to line as shown, Home and End to the first and
  // the last; Right opens a folder or enters it, Left closes it or goes to the folder around the
  // line; Space opens and closes a folder (Enter too, and Enter follows a link, as anchors do).
  function treeKey(e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    var i = entryOf(e.target), j = -1;
    if (i < 0) return;
    var f = folderOf[i], p = parentOf[i];
    if (e.key == "ArrowDown") j = nextShown(i, 1);
    else if (e.key == "ArrowUp") j = nextShown(i, -1);
    else if (e.key == "Home") j = nextShown(-1, 1);
    else if (e.key == "End") j = nextShown(anchors.length, -1);
    else if (e.key == "ArrowRight") {
      if (f >= 0 && !opened[f]) toggle(f);
      else if (f >= 0 && (j = nextShown(i, 1)) >= 0 && parentOf[j] != f) j = -1;
    } else if (e.key == "ArrowLeft") {
      if (f >= 0 && opened[f]) toggle(f);
      else if (p >= 0) j = folderEntry[p];
    } else if (e.key == " ") {
      if (f >= 0) toggle(f);
    } else return;
    e.preventDefault();
    if (j >= 0) {
      setCurrent(j);
      anchors[j].focus({ preventScroll: true });
      showLine(j);
    }
  }

  function toggle(f) {
    Display(blocks[f].id);
    ImageChange(pictures[f].id);
  }

  // Scrolls the window as little as brings the whole line of entry i between the toolbar and
  // the bottom, and keeps it there while the groups around it come near (restorePlace).
  function showLine(i) {
    var a = anchors[i], box = a.getBoundingClientRect(), top = bar ? bar.getBoundingClientRect().bottom : 0, by = 0;
    // (In whole pixels, those the window scrolls by, with one to spare: the line stays in when
    // the lines around it move by a fraction of one.)
    if (box.top < top) by = Math.floor(box.top - top) - 1;
    else if (box.bottom > window.innerHeight) by = Math.ceil(Math.min(box.bottom - window.innerHeight, box.top - top)) + 1;
    if (by) scrollInstantly(window.scrollY + by);
    restorePlace({ entry: i, top: box.top - by });
  }

  // The lines around the focused one come near at once and stay near while it has the focus,
  // however far the window lags behind (it scrolls smoothly), so that Tab and Shift+Tab go on
  // line by line: a screen of the lines shown before it and after it, in page order (entries
  // are numbered in page order).
  function focusNear(e) {
    var g = groupIndex.get(e.target.closest && e.target.closest(".qm-chunk")), i = -1, j, c, k;
    focusKept = new Set();
    if (g === undefined) return;
    for (k = memberStart[g]; k < memberStart[g + 1]; k++) if (anchors[members[k]] == e.target) i = members[k];
    if (i < 0) return;
    for (j = i + 1, k = screens(1); j < anchors.length && k > 0; j++) {
      c = closedAround(j);
      if (c >= 0) j = inside[c] - 1;  // on after its block
      else if (!(hiding && hiding[j])) {
        nearGroup(groupOf[j]);
        k--;
      }
    }
    for (j = i - 1, k = screens(1); j >= 0 && k > 0; j--) {
      c = closedAround(j);
      if (c >= 0) j = folderEntry[c] + 1;  // on with its folder's own line
      else if (!(hiding && hiding[j])) {
        nearGroup(groupOf[j]);
        k--;
      }
    }
  }

  // The outermost folder around entry i whose block is hidden, or -1.
  function closedAround(i) {
    var closed = -1;
    for (var p = parentOf[i]; p >= 0; p = parentOf[folderEntry[p]]) if (!opened[p]) closed = p;
    return closed;
  }

  // Brings group g near, with every group around it, and keeps them near.
  function nearGroup(g) {
    if (focusKept.has(g)) return;
    focusKept.add(g);
    var f = groupFolder[g];
    if (f >= 0) nearGroup(groupOf[folderEntry[f]]);
    if (far[g]) nearNow(g);
  }

  // Whether group g stays near whatever its distance: it holds the focus or lines around it, or
  // the tree's tab stop.
  function kept(g, focused) {
    return focusKept.has(g) || groups[g].contains(focused) || groups[g].contains(anchors[current]);
  }

  // Opens exactly the folders whose flag is set in `open` (one per folder, null to keep each
  // as it is) and gives each the picture of `picture` (null: the one of its state); then brings
  // the groups and lines of the open blocks and the top to what `hiding` asks for. `at`, when
  // given, is the group that the window is to show at its top after the change.
  function show(open, picture, at) {
    if (at === undefined) at = far ? topGroup() : -1;
    var isOpen = opened, nowOpen = open || isOpen, f, pictureShown;
    for (f = 0; f < blocks.length; f++) {
      if (isOpen[f] != nowOpen[f]) {
        setBlock(f, nowOpen[f] == 1);
        if (far && far[groupOf[folderEntry[f]]]) expandedLater(f);
        else anchors[folderEntry[f]].setAttribute("aria-expanded", nowOpen[f] == 1);
      }
      pictureShown = picture ? picture[f] : nowOpen[f];
      if (pictureOpen[f] != pictureShown) setPicture(f, pictureShown == 1);
    }
    changed(nowOpen, at);
  }

  // The groups at the top and in open blocks: a group none of whose lines the filter leaves is
  // hidden whole; in the others each line gets the filter's mark. In a large tree each shown
  // group knows the lines it shows, which make its height while it is far. Reads first, then
  // writes only what differs.
  function showGroups(open) {
    var g, k, i, f, p, n = anchors.length;
    var lines = large ? new Int32Array(groups.length) : null, inner = large ? new Int32Array(blocks.length) : null;
    var left = groupLeft = new Int32Array(groups.length);
    for (i = 0; i < n; i++) if (!(hiding && hiding[i])) left[groupOf[i]]++;
    if (large) {
      // Everything inside a folder comes after it: innermost first.
      for (i = n - 1; i >= 0; i--) {
        if (hiding && hiding[i]) continue;
        f = folderOf[i];
        var own = 1 + (f >= 0 && open[f] ? Math.max(inner[f], 1) : 0);
        lines[groupOf[i]] += own;
        p = parentOf[i];
        if (p >= 0) inner[p] += own;
      }
    }
    for (g = 0; g < groups.length; g++) {
      f = groupFolder[g];
      if (f >= 0 && !open[f]) continue;
      var out = left[g] == 0 ? 1 : 0;
      if (!out) {
        if (!far || !far[g]) markGroup(g);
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
  function markGroup(g) {
    marksDue[g] = 0;
    for (var k = memberStart[g]; k < memberStart[g + 1]; k++) {
      var i = members[k];
      if (hidden[i] != (hiding ? hiding[i] : 0)) mark(i);
    }
  }

  function mark(i) {
    hidden[i] ^= 1;
    anchors[i].classList.toggle("qm-out", hidden[i] == 1);
  }

  // Shows the entries whose text holds every word of the query, in any order, and the folders
  // that lead to them (opened). Inside a folder whose own title matches, everything stays shown
  // (the folder stays closed unless it leads to another match). Returns the number of matches.
  function filter(query) {
    makeTexts(Infinity);
    var n = anchors.length, i, p, f, found = 0, w;
    var self = new Uint8Array(n), keep = new Uint8Array(n), hide = new Uint8Array(n);
    var inner = new Int32Array(blocks.length), open = new Uint8Array(blocks.length);
    var links = new Int32Array(blocks.length), apart = new Uint8Array(n);
    words = fold(query).split(/\s+/).filter(function (word) { return word; });
    search(words[0], self);
    for (w = 1; w < words.length; w++) {
      var also = new Uint8Array(n);
      search(words[w], also);
      for (i = 0; i < n; i++) self[i] &= also[i];
    }
    // Kept: a match, or inside a matching folder (then shown apart). Parents come first.
    for (i = 0; i < n; i++) {
      p = parentOf[i];
      apart[i] = !self[i] && p >= 0 && keep[folderEntry[p]] ? 1 : 0;
      keep[i] = self[i] | apart[i];
    }
    // Matches inside each folder, and links kept: everything inside a folder comes after it.
    for (i = n - 1; i >= 0; i--) {
      f = folderOf[i];
      var total = self[i] + (f >= 0 ? inner[f] : 0);
      p = parentOf[i];
      if (p >= 0) {
        inner[p] += total;
        links[p] += f >= 0 ? links[f] : keep[i];
      } else found += total;
    }
    for (f = 0; f < blocks.length; f++) open[f] = inner[f] > 0 ? 1 : 0;
    for (i = 0; i < n; i++) {
      p = parentOf[i];
      f = folderOf[i];
      hide[i] = self[i] || (p >= 0 && keep[folderEntry[p]]) || (f >= 0 && open[f]) ? 0 : 1;
    }
    // Each line's place among the lines its block shows, for assistive technology.
    var size = new Int32Array(blocks.length + 1), place = new Int32Array(n);
    for (i = 0; i < n; i++) if (!hide[i]) place[i] = ++size[parentOf[i] + 1];
    hiding = hide;
    matched = self;
    shownApart = apart;
    linksShown = links;
    shownPlace = place;
    shownSetSize = size;
    // The results start at the top of the tree, where the window goes (applyFilter).
    show(open, null, far ? 0 : -1);
    return found;
  }

  // How the lines look while filtering: the matched words marked in the titles, the address after
  // a match that not all the words are in the title of (it shows instead of the site), the lines
  // shown only for their folder set apart, and each folder's count as "3 of 6000" (the links it
  // shows of those it holds). Lines get it in the groups near the screen, and the others as they
  // come near; `look` counts the filter's changes, and dressed[g] the one group g shows.
  function dress(g) {
    if (dressed[g] == look) return;
    dressed[g] = look;
    for (var k = memberStart[g]; k < memberStart[g + 1]; k++) {
      var i = members[k], a = anchors[i], f = folderOf[i];
      if (f >= 0 && linkCount[f] > 0) {
        var count = words ? linksShown[f] + " of " + linkCount[f] : String(linkCount[f]);
        if (a.getAttribute("data-count") != count) a.setAttribute("data-count", count);
      }
      // Its place among the lines shown: those of the filter, or all.
      if (!(words && hiding[i])) {
        var inSet = String(words ? shownSetSize[parentOf[i] + 1] : setSize[parentOf[i] + 1]);
        var at = String(words ? shownPlace[i] : position[i]);
        if (a.getAttribute("aria-setsize") != inSet) a.setAttribute("aria-setsize", inSet);
        if (a.getAttribute("aria-posinset") != at) a.setAttribute("aria-posinset", at);
      }
      var apart = words ? shownApart[i] == 1 : false;
      if (a.classList.contains("qm-apart") != apart) a.classList.toggle("qm-apart", apart);
      if (words && matched[i] && !(hiding && hiding[i])) markWords(i);
    }
  }

  function dressNear() {
    look++;
    for (var k = 0; k < markedLines.length; k++) unmarkWords(markedLines[k]);
    markedLines = [];
    for (var g = 0; g < groups.length; g++) if (labelled[g] && (!far || !far[g])) dress(g);
  }

  // Marks the words of the query in the title of entry i (in each of its own pieces of text) with
  // <mark> elements, and shows a link's address, marked, when a word is not in the title. Made of
  // elements and text nodes: nothing of a title is read as markup.
  function markWords(i) {
    var a = anchors[i], title = "", node, pieces = [];
    for (node = a.firstChild; node; node = node.nextSibling) {
      if (node.nodeType == 3) {
        pieces.push(node);
        title += node.data;
      }
    }
    var inTitle = fold(title), everyWord = true;
    for (var w = 0; w < words.length; w++) if (inTitle.indexOf(words[w]) < 0) everyWord = false;
    for (var k = 0; k < pieces.length; k++) {
      var marked = marksIn(pieces[k].data);
      if (marked) a.replaceChild(marked, pieces[k]);
    }
    // Otherwise a link's site label, when a word is in it, is shown the same way, marked.
    var host = a.getAttribute("data-host"), site = everyWord && host ? marksIn(host) : null;
    if ((!everyWord && folderOf[i] < 0) || site) {
      var address = document.createElement("span");
      address.className = site ? "qm-address qm-site" : "qm-address";
      address.setAttribute("aria-hidden", "true");
      var href = a.getAttribute("href") || "";
      address.appendChild(site || marksIn(href) || document.createTextNode(href));
      a.appendChild(address);
      a.classList.add("qm-addressed");
    }
    markedLines.push(i);
  }

  // The text with the query's words in <mark> elements, as a fragment; null if none is in it.
  // The words are found in the folded text, which keeps for each of its letters where in the
  // text it comes from.
  function marksIn(text) {
    var folded = "", from = [], p, q, w, at, ranges = [];
    for (p = 0; p < text.length; p += q) {
      q = text.codePointAt(p) > 0xffff ? 2 : 1;
      var piece = fold(text.substr(p, q));
      for (var c = 0; c < piece.length; c++) from.push(p);
      folded += piece;
    }
    from.push(text.length);
    for (w = 0; w < words.length; w++) {
      for (at = folded.indexOf(words[w]); at >= 0; at = folded.indexOf(words[w], at + 1)) {
        // The marked text ends after the letter of its last folded letter, with its marks.
        var last = at + words[w].length - 1, end = last + 1;
        while (from[end] == from[last]) end++;
        ranges.push([from[at], from[end]]);
      }
    }
    if (!ranges.length) return null;
    ranges.sort(function (x, y) { return x[0] - y[0]; });
    var out = document.createDocumentFragment(), done = 0;
    for (var r = 0; r < ranges.length; r++) {
      var start = Math.max(ranges[r][0], done), stop = ranges[r][1];
      if (stop <= start) continue;
      if (start > done) out.appendChild(document.createTextNode(text.slice(done, start)));
      out.appendChild(document.createElement("mark")).textContent = text.slice(start, stop);
      done = stop;
    }
    if (done < text.length) out.appendChild(document.createTextNode(text.slice(done)));
    return out;
  }

  function unmarkWords(i) {
    var a = anchors[i], node, next;
    for (node = a.firstChild; node; node = next) {
      next = node.nextSibling;
      if (node.nodeName == "MARK") a.replaceChild(document.createTextNode(node.textContent), node);
      else if (node.nodeName == "SPAN" && node.classList.contains("qm-address")) a.removeChild(node);
    }
    a.classList.remove("qm-addressed");
    a.normalize();
  }

  var bar, input, status, summary = "";

  function plural(n, word) { return n + " " + word + (n == 1 ? "" : "s"); }  // for "link" and "folder"

  function applyFilter() {
    var query = input.value.trim();
    if (!fold(query).trim()) {
      endFilter();
      return;
    }
    if (!before) {
      before = { open: opened.slice(), picture: pictureOpen.slice(), place: readPlace() };
    }
    placeKept = null;
    if (linesSeen) linesSeen.fill(-1);
    var found = filter(query);
    dressNear();
    document.documentElement.classList.add("qm-filtering");
    status.setAttribute("data-query", query);
    status.textContent = found == 0 ? "Nothing matches." : found == 1 ? "1 match" : found + " matches";
    // The first result stands just under the toolbar: the tree starts right below it.
    scrollInstantly(0);
  }

  // Leaves filtering: every folder gets back its open state and picture, and the reader's
  // place comes back.
  function endFilter() {
    if (!before) return;
    var place = before.place, at = -1;
    hiding = null;
    words = matched = shownApart = linksShown = shownPlace = shownSetSize = null;
    if (linesSeen) linesSeen.fill(-1);
    dressNear();
    if (place && far) {
      // The line's group is laid out at once, with the groups around it.
      at = groupOf[place.entry];
      for (var chain = [], g = at; g >= 0; g = groupFolder[g] >= 0 ? groupOf[folderEntry[groupFolder[g]]] : -1) chain.push(g);
      while (chain.length) {
        g = chain.pop();
        if (far[g]) nearNow(g);
      }
    }
    show(before.open, before.picture, far ? at : -1);
    before = null;
    document.documentElement.classList.remove("qm-filtering");
    status.removeAttribute("data-query");
    status.textContent = summary;
    if (place) restorePlace(place);
  }

  // Opens or closes every folder. While filtering, the filter stays: the folders open or close
  // within its results, until it is cleared.
  function setAll(open) {
    show(new Uint8Array(blocks.length).fill(open ? 1 : 0), null);
  }

  // The reader's place: the first line that shows below the toolbar, and how far it stands from
  // the top of the window. Groups follow page order, each before those inside its blocks, so
  // their tops only grow: the line is in the first groups laid out that reach below the toolbar.
  // Reads the layout as it is (before a change, when that costs nothing). Null when no line shows.
  function readPlace() {
    var edge = bar ? bar.getBoundingClientRect().bottom : 0, best = null;
    for (var g = 0; g < groups.length; g++) {
      if (groupOut[g] || (far && (!live[g] || far[g]))) continue;
      var box = groups[g].getBoundingClientRect();
      if (box.height == 0 || box.bottom <= edge) continue;
      if (best && box.top > best.top) break;
      for (var k = memberStart[g]; k < memberStart[g + 1]; k++) {
        var r = anchors[members[k]].getBoundingClientRect();
        if (r.height > 0 && r.bottom > edge) {
          if (!best || r.top < best.top) best = { entry: members[k], top: r.top };
          break;
        }
      }
    }
    return best;
  }

  // Puts the line of `place` back where it stood in the window, and keeps it there while the
  // groups around it come near and take their real heights, which may move it (in a browser
  // without scroll anchoring, or at the end of the page): every frame for a moment, then whenever
  // groups come near or go far, for HOLD_MS at most, until the reader scrolls (by more than such
  // a change could move it), clicks, presses a key or filters.
  var HOLD_MS = 10000, HOLD_FRAMES_MS = 500, HOLD_PX = 100;
  var placeUntil = 0, placeAt = -1;
  function restorePlace(place) {
    var frames = performance.now() + HOLD_FRAMES_MS;
    placeKept = place;
    placeUntil = performance.now() + HOLD_MS;
    placeAt = -1;
    (function everyFrame() {
      holdPlace();
      if (placeKept === place && performance.now() < frames) requestAnimationFrame(everyFrame);
    })();
  }

  function holdPlace() {
    var place = placeKept;
    if (!place) return;
    if (performance.now() > placeUntil || (placeAt >= 0 && Math.abs(window.scrollY - placeAt) > HOLD_PX)) {
      placeKept = null;
      return;
    }
    // (The window scrolls by whole pixels; the lines may stand at fractions of one.)
    var off = Math.round(anchors[place.entry].getBoundingClientRect().top - place.top);
    if (off) scrollInstantly(window.scrollY + off);
    placeAt = window.scrollY;
  }

  // Scrolls the window without the smooth scrolling of the styles (an engine that does not know
  // "instant" takes its default, which the style set for the moment makes instant too).
  function scrollInstantly(y) {
    var root = document.documentElement, was = root.style.scrollBehavior;
    root.style.scrollBehavior = "auto";
    window.scrollTo({ left: window.scrollX, top: y, behavior: "instant" });
    root.style.scrollBehavior = was;
  }

  // Each folder's entries (or each group's) in one list, in page order.
  function lists(owner, count) {
    var start = new Int32Array(count + 1), list = new Int32Array(anchors.length), i;
    for (i = 0; i < anchors.length; i++) if (owner[i] >= 0) start[owner[i] + 1]++;
    for (var k = 0; k < count; k++) start[k + 1] += start[k];
    var fill = start.slice(0, count);
    for (i = 0; i < anchors.length; i++) if (owner[i] >= 0) list[fill[owner[i]]++] = i;
    return { start: start, list: list };
  }

  // Reads the tree (out of the document) into the arrays and marks it for the styles.
  function regroup(tree, byId) {
    var list;
    gather(tree, -1, byId);
    parentOf = Int32Array.from(parentOf);
    folderOf = Int32Array.from(folderOf);
    groupOf = Int32Array.from(groupOf);
    groupFolder = Int32Array.from(groupFolder);
    hidden = new Uint8Array(anchors.length);
    groupOut = new Uint8Array(groups.length);
    groupSize = new Int32Array(groups.length).fill(-1);
    heightGiven = new Int32Array(groups.length).fill(-1);
    heightSeen = new Float64Array(groups.length);
    linesSeen = new Int32Array(groups.length).fill(-1);
    marksDue = new Uint8Array(groups.length);
    markLater = laterWork(marksDue, markGroup, Infinity, 16);
    linesHidden = new Uint8Array(groups.length);
    findDue = new Uint8Array(groups.length);
    findLater = laterWork(findDue, makeFindable, FIND_SLICE, 16);
    list = lists(groupOf, groups.length);
    memberStart = list.start;
    members = list.list;
    pictureOpen = new Uint8Array(blocks.length);
    pictureDue = new Uint8Array(blocks.length);
    expandedDue = new Uint8Array(blocks.length);
    expandedLater = laterWork(expandedDue, writeExpanded, Infinity, 64);
    // The search texts come first: the filter needs them, and no picture far away is seen.
    pictureLater = laterWork(pictureDue, writePicture, PICTURE_SLICE, 64, makeTexts);
    large = anchors.length > LARGE;
    var open = decorate(), n = anchors.length, i, p, f;
    level = new Uint16Array(n);
    position = new Int32Array(n);
    setSize = new Int32Array(blocks.length + 1);
    inside = new Int32Array(blocks.length);
    for (i = 0; i < n; i++) {
      p = parentOf[i];
      level[i] = p >= 0 ? level[folderEntry[p]] + 1 : 1;
      position[i] = ++setSize[p + 1];
    }
    // The entry after the last one inside each folder: innermost first.
    for (i = n - 1; i >= 0; i--) {
      f = folderOf[i];
      p = parentOf[i];
      var end = f >= 0 ? Math.max(inside[f], i + 1) : i + 1;
      if (f >= 0) inside[f] = end;
      if (p >= 0) inside[p] = Math.max(inside[p], end);
    }
    for (var g = 0; g < groups.length; g++) groupIndex.set(groups[g], g);
    // The folder pictures read without src get theirs (see readLines).
    for (f = 0; f < blocks.length; f++) if (!pictures[f].hasAttribute("src")) setPicture(f, false);
    labelled = new Uint8Array(groups.length);
    dressed = new Int32Array(groups.length);
    live = new Uint8Array(groups.length);
    showing = new Uint8Array(groups.length);
    if (large) document.documentElement.classList.add("qm-large");
    // Every group starts far; the first ones at the top come near at once.
    if (large && window.IntersectionObserver) {
      far = new Uint8Array(groups.length).fill(1);
      for (g = 0; g < groups.length; g++) {
        groups[g].className = "qm-chunk qm-far";
        // (As setFar hides them; those shown at the start are then made findable as any shown.)
        hideLines(g, FIND_FAR ? 2 : 1);
      }
      watchNear();
      window.addEventListener("scroll", nearOnScreen, { passive: true });
      // Another width wraps the titles otherwise.
      window.addEventListener("resize", function () { linesSeen.fill(-1); });
    }
    changed(open, -1);
  }

  // The lines arrive as the text of the <noscript> that the template opens in <main> (a browser
  // that runs scripts reads what follows that tag as plain text, up to the end of the page).
  // They are read here into a <main> of a document of their own, which then takes the place of
  // the tree (made there, its elements cost the browser less memory than made in the page), with
  // the folder pictures left without their src attributes: every picture that the page asks for
  // costs the browser about as much as a line, and most are never seen. In a large tree their
  // src is written as their groups come near, and all of them between frames (setPicture).
  // Whatever follows a stray </noscript> typed into an address (which ends the text there, and
  // that entry with it) comes after the lines. Returns the tree.
  function readLines(tree) {
    var raw = null, n, k;
    for (n = tree.firstChild; n && !raw; n = n.nextSibling) if (n.nodeName == "NOSCRIPT") raw = n;
    if (!raw) return tree;
    var lines = document.implementation.createHTMLDocument("").createElement("main");
    lines.innerHTML = raw.textContent.replace(LINE_BREAK, "").split(PICTURE_LINE).join(PICTURE_READ);
    lines = document.adoptNode(lines);
    for (k = 0; k < tree.attributes.length; k++) lines.setAttribute(tree.attributes[k].name, tree.attributes[k].value);
    while (raw.nextSibling) lines.appendChild(raw.nextSibling);
    return lines;
  }

  // A click on a folder (or Enter on it) opens or closes it, as its link says; no link runs a
  // "javascript:" address, a folder's own or one of the bookmark file's, which shows but does
  // nothing. A folder line that the tree did not take for a folder still opens the block its
  // link names.
  function openOnClick(e) {
    var a = e.target.closest ? e.target.closest("a") : null;
    if (!a) return;
    var f = folderByAnchor.get(a), m;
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

  function start() {
    bar = document.getElementById("qm-bar");
    input = document.getElementById("qm-filter");
    status = document.getElementById("qm-status");
    // The tree is regrouped out of the document, in one piece. Its lines all stand in <main>,
    // unless a title closed it early: what follows it in the body is taken back in.
    var tree = document.querySelector("main"), byId = new Map(), list, k;
    if (!tree) {
      tree = document.createElement("main");
      while (bar && bar.nextSibling) tree.appendChild(bar.nextSibling);
      document.body.appendChild(tree);
    }
    while (tree.nextSibling) tree.appendChild(tree.nextSibling);
    var place = tree.parentNode, next = tree.nextSibling;
    place.removeChild(tree);
    tree = readLines(tree);
    list = tree.getElementsByTagName("div");
    for (k = 0; k < list.length; k++) if (list[k].id) byId.set(list[k].id, list[k]);
    list = tree.getElementsByTagName("img");
    for (k = 0; k < list.length; k++) if (list[k].id) byId.set(list[k].id, list[k]);
    try {
      regroup(tree, byId);
      // The lines are a tree (see treeKey), named as the page's heading names them.
      var root = document.createElement("div");
      root.setAttribute("role", "tree");
      root.setAttribute("aria-label", "Bookmarks");
      while (tree.firstChild) root.appendChild(tree.firstChild);
      tree.appendChild(root);
    } finally {
      // Whatever happens, the tree is shown.
      tree.hidden = false;
      place.insertBefore(tree, next);
    }
    quillmapTree = {
      blockChanged: function (block) {
        var f = folderByBlock.get(block), open = block.style.display != "none";
        if (f === undefined) return;
        setBlock(f, open);
        anchors[folderEntry[f]].setAttribute("aria-expanded", open);
        opened[f] = open ? 1 : 0;
        // The folder's own line is on screen: it was clicked.
        changed(opened, groupOf[folderEntry[f]]);
      },
      // ImageChange() toggles what src says: a queued value must be there first.
      beforePicture: function (img) {
        var f = folderByPicture.get(img);
        if (f !== undefined && pictureDue[f]) writePicture(f);
      },
      pictureChanged: function (img) {
        var f = folderByPicture.get(img);
        if (f !== undefined) pictureOpen[f] = img.getAttribute("src") == OPEN ? 1 : 0;
      },
    };
    tree.addEventListener("click", openOnClick);
    tree.addEventListener("keydown", treeKey);
    tree.addEventListener("beforematch", foundFar);
    // The focused line becomes the tab stop; reached from the keyboard, it shows whole.
    tree.addEventListener("focusin", function (e) {
      var i = entryOf(e.target);
      if (i < 0) return;
      setCurrent(i);
      if (e.target.matches(":focus-visible")) showLine(i);
    });
    makeTextsLater();
    if (far) {
      tree.addEventListener("focusin", focusNear);
      tree.addEventListener("focusout", function (e) {
        if (!tree.contains(e.relatedTarget)) focusKept = new Set();
      });
    } else {
      labelAll();
    }
    // A printout shows every line, with its picture, or while filtering what the filter shows.
    window.addEventListener("beforeprint", function () {
      labelAll();
      for (var f = 0; f < blocks.length; f++) {
        if (pictureDue[f]) writePicture(f);
        if (expandedDue[f]) writeExpanded(f);
      }
      for (var g = 0; g < groups.length; g++) if (marksDue[g]) markGroup(g);
    });
    if (!bar || !input) return;
    // The toolbar's height, which the tree's lines keep clear of when the browser scrolls one
    // into view (see --qm-bar).
    // On a small screen its top scrolls away (a negative top): only the rest stays in view.
    var barHeight = function () {
      var kept = bar.offsetHeight + Math.min(0, parseFloat(getComputedStyle(bar).top) || 0);
      document.documentElement.style.setProperty("--qm-bar", kept + "px");
    };
    barHeight();
    if (window.ResizeObserver) new ResizeObserver(barHeight).observe(bar);
    summary = plural(anchors.length - blocks.length, "link") + (blocks.length ? ", " + plural(blocks.length, "folder") : "");
    status.textContent = summary;
    input.addEventListener("input", applyFilter);
    input.addEventListener("keydown", function (e) {
      if (e.key == "Escape" && input.value) {
        input.value = "";
        applyFilter();
        e.preventDefault();
      }
    });
    // The reader moving on lets go of the place being restored.
    ["wheel", "touchstart", "mousedown", "keydown"].forEach(function (type) {
      window.addEventListener(type, function () { placeKept = null; }, { passive: true, capture: true });
    });
    document.getElementById("qm-expand").addEventListener("click", function () { setAll(true); });
    document.getElementById("qm-collapse").addEventListener("click", function () { setAll(false); });
    // "/" jumps to the filter, as on many sites.
    document.addEventListener("keydown", function (e) {
      var t = e.target;
      if (e.key == "/" && !e.ctrlKey && !e.metaKey && !e.altKey && t.tagName != "INPUT" && t.tagName != "TEXTAREA") {
        input.focus();
        input.select();
        e.preventDefault();
      }
    });
  }

  if (document.readyState == "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
// The tree's lines name these two in their links (see above); tests and the browser's console
// call them too.
window.Display = Display;
window.ImageChange = ImageChange;
