// Makes large bookmark exports for the page benchmark and the large-page tests, the same bytes
// on every run, in the shapes that real collections have (see SHAPES): links with long and short
// titles, some with a favicon as a data URI, CR LF line ends.
import fs from 'node:fs';

// splitmix32-style generator: small, fully specified, the same everywhere.
function makeRandom(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x9e3779b9) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 16), 0x85ebca6b) >>> 0;
    z = Math.imul(z ^ (z >>> 13), 0xc2b2ae35) >>> 0;
    return (z ^ (z >>> 16)) >>> 0;
  };
  return {
    next,
    between: (low, high) => low + (next() % (high - low + 1)),
    pick: (items) => items[next() % items.length],
    oneIn: (n) => next() % n === 0,
  };
}

// Title words: mostly English, some accented and CJK text, the entities browsers write, and
// the Greek letters and numbers of release names (the benchmark filters for "alpha 1").
const WORDS = ['How', 'to', 'the', 'a', 'Guide', 'for', 'and', 'with', 'Rust', 'C++', 'Python',
  'recipes', 'News', 'Home', 'Documentation', 'API', 'Reference', 'Tutorial', 'Best', 'of',
  '2023', 'Review', 'Blog', 'Forum', 'Question', 'Answer', 'Linux', 'kernel', 'build', 'fast',
  'Understanding', 'memory', 'Weather', 'Maps', 'Shop', 'Sale', 'travel', 'Berlin', 'Tokyo',
  'café', 'Übersicht', 'Straße', '日本語', 'ニュース', 'Новости', 'über', '&amp;',
  '&quot;Live&quot;', 'isn&#39;t', '–', '|', '-', 'video', 'music', 'Open', 'source', 'project',
  'release', 'notes', 'v2.1', 'GitHub', 'Wiki', 'Docs', 'Alpha', 'beta', 'gamma', '1', '12', '3',
  '10', 'Part'];
const FOLDER_WORDS = ['Work', 'Reading', 'Recipes', 'Travel', 'Linux', 'Music', 'Archive', 'Old',
  'To read', 'Projects', 'Tools', 'Shopping', 'News', 'Alpha', 'Research', 'Photos', '2019',
  'Kids', 'Garden', 'Café', 'ツール'];
const SYLLABLES = ['ex', 'am', 'ple', 'net', 'go', 'zu', 'ra', 'tech', 'info', 'web', 'blog',
  'shop', 'pro', 'ki', 'lo', 'ma', 'dev', 'hub', 'ly', 'sta', 'cor', 'vi', 'no', 'mon'];
const TLDS = ['com', 'com', 'com', 'org', 'net', 'io', 'de', 'co.uk', 'fr', 'dev', 'edu', 'jp'];
const PATH_WORDS = ['blog', 'posts', 'article', 'wiki', 'docs', 'en-US', 'watch', 'questions',
  'products', 'item', 'user', 'repo', 'issues', '2019', '2023', 'category', 'index.html', 'page'];
const BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
// One link in this many carries its favicon.
const ICON_EVERY = 3;
// One title in this many holds RARE_WORD: a word that matches a few hundred entries spread over
// the whole tree (the benchmark filters for it).
export const RARE_WORD = 'zeppelin';
const RARE_EVERY = 60;
const DESCRIPTION_WORDS = ['notes', 'read later', 'via', 'friend', 'useful', 'for the talk',
  'see also', 'the', 'about', 'long read', 'tutorial', 'reference', 'café', 'tools', 'good'];

/**
 * The shapes, as collections have them:
 *   chrome  everything in "Bookmarks bar" and "Other bookmarks", nested up to seven levels, as
 *           Chrome and Edge write it (H3 headings without FOLDED);
 *   flat    every link at the top level with a <DD> description under most, as bookmark
 *           services (Pinboard, Delicious) export;
 *   folder  one big folder holding every link, as "Other bookmarks" or "Unsorted" collect them;
 *   deep    hundreds of folders at the top level, nesting to twelve levels, as Internet
 *           Explorer, Firefox's Bookmarks Menu and Safari write them (H3 FOLDED).
 */
export const SHAPES = ['flat', 'folder', 'deep', 'chrome'];

/**
 * Writes an export of about `links` links in the given shape (see SHAPES) to `file` and
 * returns { links, folders, depth }. Option repeatInFolder (shape flat): the same links once
 * more in one folder after them.
 */
export function writeExport(file, links, shape = 'chrome', { repeatInFolder = false } = {}) {
  if (!SHAPES.includes(shape)) throw new Error(`unknown shape ${shape} (one of ${SHAPES.join(', ')})`);
  const random = makeRandom(20240611 + links);
  const domains = Array.from({ length: 3000 }, () => {
    let name = '';
    for (let n = random.between(2, 4); n > 0; n--) name += random.pick(SYLLABLES);
    return `${name}.${random.pick(TLDS)}`;
  });
  const icons = Array.from({ length: 500 }, () => {
    let icon = 'iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAA';
    for (let n = random.between(60, 180) * 4; icon.length < n;) icon += random.pick(BASE64);
    return `${icon}AAAA`;
  });
  const date = () => 1230768000 + (random.next() % (15 * 365 * 24 * 3600));
  const words = (list, count) => Array.from({ length: count }, () => random.pick(list)).join(' ');

  const out = [
    '<!DOCTYPE NETSCAPE-Bookmark-file-1>',
    '<!-- This is an automatically generated file.',
    '     It will be read and overwritten.',
    '     DO NOT EDIT! -->',
    '<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">',
    '<TITLE>Bookmarks</TITLE>',
    '<H1>Bookmarks</H1>',
    '<DL><p>',
  ];
  const pad = (level) => '    '.repeat(level);
  let linksLeft = links;
  let folders = 0;
  let depth = 0;
  const written = [];  // the link lines of a flat export, for repeatInFolder

  const link = (level, description = false) => {
    linksLeft--;
    // Popular sites are bookmarked far more often than the rest.
    const domain = random.next() % (1 + (random.next() % domains.length));
    let url = `${random.oneIn(10) ? 'http' : 'https'}://${random.oneIn(2) ? 'www.' : ''}${domains[domain]}`;
    for (let n = random.between(0, 5); n > 0; n--) {
      url += `/${random.oneIn(3) ? random.between(1, 99999999) : random.pick(PATH_WORDS)}`;
    }
    if (random.oneIn(4)) url += `?q=${random.pick(PATH_WORDS)}&amp;id=${random.between(1, 999999)}`;
    const kind = random.next() % 100;
    // A few very long titles, a few untitled pages that show their address.
    let title = kind < 3 ? words(WORDS, random.between(20, 40))
      : kind < 4 ? url : words(WORDS, random.between(1, 10));
    if (kind >= 4 && random.oneIn(RARE_EVERY)) title += ` ${RARE_WORD}`;
    const icon = random.oneIn(ICON_EVERY) ? ` ICON="data:image/png;base64,${icons[domain % icons.length]}"` : '';
    const lines = [`${pad(level)}<DT><A HREF="${url}" ADD_DATE="${date()}"${icon}>${title}</A>`];
    // Bookmark services write the description on a line of its own.
    if (description && !random.oneIn(5)) lines.push(`<DD>${words(DESCRIPTION_WORDS, random.between(2, 12))}`);
    out.push(...lines);
    if (repeatInFolder) written.push(...lines);
  };

  // A folder's lines at `level` (1 at the top): its heading, then what `fill` writes in its list.
  const writeFolder = (level, attributes, name, fill) => {
    folders++;
    depth = Math.max(depth, level);
    out.push(`${pad(level)}<DT><H3 ${attributes}>${name}</H3>`);
    out.push(`${pad(level)}<DL><p>`);
    fill();
    out.push(`${pad(level)}</DL><p>`);
  };
  const folderName = () => words(FOLDER_WORDS, random.between(1, 3));
  const dated = () => {
    const added = date();
    return `ADD_DATE="${added}" LAST_MODIFIED="${added + random.between(0, 7776000)}"`;
  };

  // A folder of links and subfolders mixed, as a user files them.
  const folder = (level) => {
    writeFolder(level, dated(), folderName(), () => {
      const kind = random.next() % 100;
      // Mostly small folders, some large ones and a few huge ones.
      let own = kind < 60 ? random.between(0, 6) : kind < 92 ? random.between(7, 20)
        : kind < 99 ? random.between(21, 80) : random.between(81, 400);
      let sub = level < 7 ? random.between(0, 2) : 0;
      while (linksLeft > 0 && own + sub > 0) {
        if (random.next() % (own + sub) < sub) {
          sub--;
          folder(level + 1);
        } else {
          own--;
          link(level + 1);
        }
      }
    });
  };

  // A folder that holds `budget` links: some of its own, the rest shared among one to three
  // folders inside it, down to level 12 at most.
  const nested = (level, budget) => {
    writeFolder(level, `FOLDED ${dated()}`, folderName(), () => {
      let own = level >= 12 ? budget : Math.min(budget, random.between(0, 8));
      let rest = budget - own;
      let sub = rest > 0 ? random.between(1, Math.min(3, rest)) : 0;
      while (own + sub > 0) {
        if (random.next() % (own + sub) < sub) {
          const share = sub === 1 ? rest : random.between(1, rest - sub + 1);
          rest -= share;
          sub--;
          nested(level + 1, share);
        } else {
          own--;
          link(level + 1);
        }
      }
    });
  };

  if (shape === 'chrome') {
    // Everything in "Bookmarks bar" and "Other bookmarks", as Chrome and Edge write it, most of
    // it in the bar.
    const topFolder = (name, attributes, linksAfter) => {
      const added = date();
      writeFolder(1, `ADD_DATE="${added}" LAST_MODIFIED="${added}"${attributes}`, name, () => {
        while (linksLeft > linksAfter) {
          if (random.oneIn(8)) link(2);
          else folder(2);
        }
      });
    };
    topFolder('Bookmarks bar', ' PERSONAL_TOOLBAR_FOLDER="true"', Math.floor(links * 0.3));
    topFolder('Other bookmarks', '', 0);
  } else if (shape === 'flat') {
    while (linksLeft > 0) link(1, true);
    if (repeatInFolder) writeFolder(1, dated(), 'The same links', () => out.push(...written));
  } else if (shape === 'folder') {
    writeFolder(1, dated(), 'Unsorted', () => { while (linksLeft > 0) link(2); });
  } else {
    // Some 70 links under each folder of the top level, and a few links beside them.
    const tops = Math.max(1, Math.round(links / 70));
    for (let t = 0; t < tops && linksLeft > 0; t++) {
      if (random.oneIn(10)) link(1);
      const budget = t === tops - 1 ? linksLeft : Math.min(linksLeft, random.between(20, 120));
      if (budget > 0) nested(1, budget);
    }
  }
  out.push('</DL><p>');
  fs.writeFileSync(file, out.join('\r\n') + '\r\n');
  return { links: repeatInFolder ? 2 * links : links, folders, depth };
}
