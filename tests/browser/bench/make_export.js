// Makes large bookmark exports for the page benchmark, the same bytes on every run: nested
// folders written as Chrome and Edge write them (an H3 heading without FOLDED), links with long
// and short titles, some with a favicon as a data URI, CR LF line ends.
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

/**
 * Writes an export with `links` links to `file` and returns how many links and folders it holds.
 * About one folder for every eleven links, up to seven levels deep with the two at the top.
 */
export function writeExport(file, links) {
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

  const link = (level) => {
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
    const title = kind < 3 ? words(WORDS, random.between(20, 40))
      : kind < 4 ? url : words(WORDS, random.between(1, 10));
    const icon = random.oneIn(ICON_EVERY) ? ` ICON="data:image/png;base64,${icons[domain % icons.length]}"` : '';
    out.push(`${pad(level)}<DT><A HREF="${url}" ADD_DATE="${date()}"${icon}>${title}</A>`);
  };

  // A folder's lines at `level` (1 at the top): its heading, then what `fill` writes in its list.
  const writeFolder = (level, attributes, name, fill) => {
    folders++;
    out.push(`${pad(level)}<DT><H3 ${attributes}>${name}</H3>`);
    out.push(`${pad(level)}<DL><p>`);
    fill();
    out.push(`${pad(level)}</DL><p>`);
  };

  // A folder of links and subfolders mixed, as a user files them.
  const folder = (level) => {
    const added = date();
    writeFolder(level, `ADD_DATE="${added}" LAST_MODIFIED="${added + random.between(0, 7776000)}"`,
      words(FOLDER_WORDS, random.between(1, 3)), () => {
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
  out.push('</DL><p>');
  fs.writeFileSync(file, out.join('\r\n') + '\r\n');
  return { links, folders };
}
