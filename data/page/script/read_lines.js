// Takes the tree's lines out of the page. They arrive as the text of the <noscript> that the
// template opens in <main> (a browser that runs scripts reads what follows that tag as plain
// text, up to the end of the page), and are read into elements here, out of the document, where
// the script regroups them in one piece before the tree takes their place.

// A folder picture as the page's lines write it (closed), and as the script reads it: without src.
const PICTURE_LINE = '<IMG SRC="folder1.gif" ID="img', PICTURE_READ = '<IMG ID="img';
// The end of a line of the tree and the indentation of the next, which the script would take
// out of the tree anyway: read without them, the tree has three nodes a line less to make.
const LINE_BREAK = /(?:<BR>)?\n(?:&#160; &#160; &#160;)*/g;

// Takes the tree out of the document: its <main> read into elements, the place to put it back
// (parent, next), and its blocks and pictures by id (byId). Its lines all stand in <main>, unless
// a title closed it early: what follows it in the body is taken back in.
export function takeTree(bar) {
  let tree = document.querySelector("main");
  if (!tree) {
    tree = document.createElement("main");
    while (bar && bar.nextSibling) tree.appendChild(bar.nextSibling);
    document.body.appendChild(tree);
  }
  while (tree.nextSibling) tree.appendChild(tree.nextSibling);
  const parent = tree.parentNode, next = tree.nextSibling;
  parent.removeChild(tree);
  tree = readLines(tree);
  const byId = new Map();
  for (const tag of ["div", "img"]) {
    const list = tree.getElementsByTagName(tag);
    for (let k = 0; k < list.length; k++) if (list[k].id) byId.set(list[k].id, list[k]);
  }
  return { tree, parent, next, byId };
}

// The lines of `tree` read into a <main> of a document of their own, which then takes the place
// of the tree (made there, its elements cost the browser less memory than made in the page),
// with the folder pictures left without their src attributes: every picture that the page asks
// for costs the browser about as much as a line, and most are never seen. In a large tree their
// src is written as their groups come near, and all of them between frames (folders.js).
// Whatever follows a stray </noscript> typed into an address (which ends the text there, and
// that entry with it) comes after the lines. Returns the tree.
function readLines(tree) {
  let raw = null;
  for (let n = tree.firstChild; n && !raw; n = n.nextSibling) if (n.nodeName == "NOSCRIPT") raw = n;
  if (!raw) return tree;
  let lines = document.implementation.createHTMLDocument("").createElement("main");
  lines.innerHTML = raw.textContent.replace(LINE_BREAK, "").split(PICTURE_LINE).join(PICTURE_READ);
  lines = document.adoptNode(lines);
  for (const { name, value } of Array.from(tree.attributes)) lines.setAttribute(name, value);
  while (raw.nextSibling) lines.appendChild(raw.nextSibling);
  return lines;
}
