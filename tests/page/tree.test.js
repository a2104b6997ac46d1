// Reading the tree's structure from its lines, without a browser: the elements are stand-ins with
// what the reading looks at (tagName, id, firstElementChild, nextElementSibling, getAttribute).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { closedAround, nextShown, nextShownWhere, outline, readStructure } from '../../data/page/script/model/structure.js';
import { filterTree, matching } from '../../data/page/script/model/match.js';
import { SearchTexts } from '../../data/page/script/model/search_texts.js';

function element(tagName, attributes, children = []) {
  children.forEach((child, k) => { child.nextElementSibling = children[k + 1] || null; });
  return {
    tagName, id: attributes.id || '', name: attributes.name, children, firstElementChild: children[0] || null,
    getAttribute: (name) => attributes[name] ?? null,
  };
}
const link = (name) => element('A', { name, href: `https://example.com/${name}` });
// A folder's line as the library writes it, naming block N and picture N.
const folder = (name, n, block = n, picture = n) => element('A', {
  name, href: `javascript:Display('display${block}'); ImageChange('img${picture}')`,
}, [element('IMG', { id: `img${picture}` })]);
const block = (n, children) => element('DIV', { id: `display${n}` }, children);
const div = (id, children) => element('DIV', { id }, children);
const br = () => element('BR', {});

// The blocks and pictures by id, as the page finds them: every DIV, then every IMG.
function byId(root) {
  const all = [];
  (function walk(el) { for (const child of el.children) { all.push(child); walk(child); } })(root);
  const ids = new Map();
  for (const tag of ['DIV', 'IMG']) for (const el of all) if (el.tagName == tag && el.id) ids.set(el.id, el);
  return ids;
}

// Each entry as "name" at the top or "name<parent", with ">" for a folder, and the groups as
// lists of names (a DIV passed through as "[id]").
function read(children, groupSize = 16) {
  const root = element('MAIN', {}, children);
  const s = readStructure(root, byId(root), groupSize);
  const nameOf = (i) => s.anchors[i].name;
  const entries = s.anchors.map((a, i) => (s.folderOf[i] >= 0 ? '>' : '') + a.name +
    (s.parentOf[i] >= 0 ? '<' + nameOf(s.folderEntry[s.parentOf[i]]) : ''));
  const groups = s.groupItems.map((items) => items.map((el) => el.tagName == 'A' ? el.name : `[${el.id}]`).join(' '));
  return { s, entries, groups };
}

test('the structure of small trees, odd nesting among them', () => {
  const cases = [
    ['links and line breaks', [link('a'), br(), link('b'), br()], ['a', 'b'], ['a b']],
    ['a folder and its block', [folder('F', 1), block(1, [link('a'), folder('G', 2), block(2, [link('b')])]), link('c')],
      ['>F', 'a<F', '>G<F', 'b<G', 'c'], ['F [display1] c', 'a G [display2]', 'b']],
    ['an empty folder', [folder('F', 1), block(1, [])], ['>F'], ['F [display1]']],
    ['a block before its folder is looked through', [block(1, [link('a')]), folder('F', 1)],
      ['a', 'F'], ['[display1] F']],
    ['a folder naming no block is a link', [folder('F', 9), link('a')], ['F', 'a'], ['F a']],
    ['a block taken by two folders belongs to the first', [folder('F', 1), folder('G', 1), block(1, [link('a')])],
      ['>F', 'G', 'a<F'], ['F G [display1]', 'a']],
    ['a folder whose picture is a DIV is a link',
      [element('A', { name: 'F', href: "javascript:Display('display1'); ImageChange('imgx')" }),
        block(1, [link('a')]), div('imgx', [])],
      ['F', 'a'], ['F [display1] [imgx]']],
    ['a block inside a stray DIV', [folder('F', 1), div('wrap', [link('a'), block(1, [link('b')])]), link('c')],
      ['>F', 'a', 'b<F', 'c'], ['F [wrap] c', 'b']],
    ['a folder inside its own block names a block it cannot take', [folder('F', 1), block(1, [folder('G', 1)])],
      ['>F', 'G<F'], ['F [display1]', 'G']],
  ];
  for (const [what, lines, entries, groups] of cases) {
    const got = read(lines);
    assert.deepEqual(got.entries, entries, what);
    assert.deepEqual(got.groups, groups, what);
  }
});

test('groups hold at most their size of entries of one block, and every container lists its own', () => {
  const lines = [folder('F', 1), block(1, Array.from({ length: 5 }, (_, k) => link(`f${k}`)))];
  for (let k = 0; k < 4; k++) lines.push(link(`t${k}`));
  const { s, groups } = read(lines, 2);
  // Numbered as they are made: a group before those inside its blocks.
  assert.deepEqual(groups, ['F [display1] t0', 'f0 f1', 'f2 f3', 'f4', 't1 t2', 't3']);
  assert.deepEqual([...s.groupFolder], [-1, 0, 0, 0, -1, -1]);
  assert.deepEqual(s.containers.map((c) => [c.element.id || 'top', c.groups]),
    [['display1', [1, 2, 3]], ['top', [0, 4, 5]]]);
  assert.deepEqual([...s.groupOf], [0, 1, 1, 2, 2, 3, 0, 4, 4, 5]);
});

// The tree of the following tests:  F (a, G (b, c)), d, H (e), whose titles are in full
// Fox (alpha, Golf (bravo, charlie)), delta, Hotel (echo).
function sample() {
  const named = (make, name, ...rest) => Object.assign(make(name, ...rest), { title: { F: 'Fox', G: 'Golf',
    H: 'Hotel', a: 'alpha', b: 'bravo', c: 'charlie', d: 'delta', e: 'echo' }[name] });
  return read([named(folder, 'F', 1), block(1, [named(link, 'a'), named(folder, 'G', 2),
    block(2, [named(link, 'b'), named(link, 'c')])]), named(link, 'd'), named(folder, 'H', 3),
  block(3, [named(link, 'e')])]).s;
}

test('outline: levels, positions, the end of each folder and its links', () => {
  const s = sample(), o = outline(s);
  assert.deepEqual([...o.level], [1, 2, 2, 3, 3, 1, 1, 2]);
  assert.deepEqual([...o.position], [1, 1, 2, 1, 2, 2, 3, 1]);
  assert.deepEqual([...o.setSize], [3, 2, 2, 1]);
  assert.deepEqual([...o.inside], [5, 5, 8]);
  assert.deepEqual([...o.links], [3, 2, 1]);
});

test('the lines shown as the keyboard goes through them', () => {
  const s = sample(), tree = { ...s, inside: outline(s).inside };
  // [folders open (F G H), hidden entries, the lines from the top down]
  const cases = [
    [[0, 0, 0], [], 'F d H'],
    [[1, 0, 0], [], 'F a G d H'],
    [[1, 1, 1], [], 'F a G b c d H e'],
    [[0, 1, 1], [], 'F d H e'],
    [[1, 1, 1], [1, 3, 5], 'F G c H e'],
  ];
  for (const [open, hidden, lines] of cases) {
    const opened = Uint8Array.from(open), hiding = new Uint8Array(8);
    for (const i of hidden) hiding[i] = 1;
    const down = [];
    for (let i = nextShown(tree, opened, hiding, -1, 1); i >= 0; i = nextShown(tree, opened, hiding, i, 1)) down.push(s.anchors[i].name);
    assert.equal(down.join(' '), lines, `open ${open}`);
    const up = [];
    for (let i = nextShown(tree, opened, hiding, 8, -1); i >= 0; i = nextShown(tree, opened, hiding, i, -1)) up.unshift(s.anchors[i].name);
    assert.equal(up.join(' '), lines, `open ${open}, upwards`);
  }
  assert.equal(closedAround(s, Uint8Array.from([0, 0, 1]), 3), 0, 'the outermost closed folder');
  assert.equal(closedAround(s, Uint8Array.from([1, 0, 1]), 3), 1);
  assert.equal(closedAround(s, Uint8Array.from([1, 1, 1]), 3), -1);
});

test('type-ahead: the next line shown whose title starts with the letters, round from the top', () => {
  const s = sample(), tree = { ...s, inside: outline(s).inside };
  const texts = new SearchTexts(s.anchors.length, (i) => (i == 5 ? '  ' : '') + s.anchors[i].title);
  texts.make(Infinity);
  // [folders open (F G H), hidden entries, from (it included), start, the line found]
  const cases = [
    [[0, 0, 0], [], 1, 'h', 'H'],
    [[0, 0, 0], [], 6, 'f', 'F'],        // on from the top
    [[0, 0, 0], [], 8, 'fox', 'F'],      // from after the last
    [[0, 0, 0], [], 0, 'a', null],       // alpha is in a closed folder
    [[1, 0, 0], [], 0, 'a', 'a'],
    [[1, 1, 1], [], 3, 'ch', 'c'],
    [[1, 1, 1], [], 4, 'ch', 'c'],       // the line it starts from
    [[1, 1, 1], [4], 0, 'c', null],      // hidden by the filter
    [[1, 1, 1], [], 0, 'del', 'd'],      // blanks before the title
    [[1, 1, 1], [], 0, 'golf bravo', null],
  ];
  for (const [open, hidden, from, start, found] of cases) {
    const opened = Uint8Array.from(open), hiding = new Uint8Array(8);
    for (const i of hidden) hiding[i] = 1;
    const j = nextShownWhere(tree, opened, hiding, from, (i) => texts.startsWith(i, start));
    assert.equal(j < 0 ? null : s.anchors[j].name, found, `${start} from ${from}, open ${open}`);
  }
});

test('what the filter shows: matches, the folders that lead to them, a matching folder\'s lines apart', () => {
  const s = sample();
  const title = (i) => s.anchors[i].title + (s.folderOf[i] < 0 ? '\n' + s.hrefs[i] : '');
  // [query's words, entries shown, shown apart, open folders (F G H), links shown per folder, matches]
  const cases = [
    [['charlie'], 'F G c', '', [1, 1, 0], [1, 1, 0], 1],
    [['golf'], 'F G b c', 'b c', [1, 0, 0], [2, 2, 0], 1],
    [['example.com/e'], 'H e', '', [0, 0, 1], [0, 0, 1], 1],
    [['example.com', 'ha'], 'F a G c', '', [1, 1, 0], [2, 1, 0], 2],
    [['hotel'], 'H e', 'e', [0, 0, 0], [0, 0, 1], 1],
    [['lf'], 'F G b c', 'b c', [1, 0, 0], [2, 2, 0], 1],
    [['a'], 'F a G b c d H e', '', [1, 1, 1], [3, 2, 1], 5],
    [['nothing'], '', '', [0, 0, 0], [0, 0, 0], 0],
  ];
  for (const [words, shown, apart, open, links, found] of cases) {
    const texts = new SearchTexts(s.anchors.length, title);
    texts.make(Infinity);
    const r = filterTree(s, matching(texts, words, s.anchors.length));
    const names = (flags) => s.anchors.filter((_, i) => flags(i)).map((a) => a.name).join(' ');
    assert.equal(names((i) => !r.hide[i]), shown, words.join(' '));
    assert.equal(names((i) => r.apart[i] && !r.hide[i]), apart, words.join(' '));
    assert.deepEqual([...r.open], open, words.join(' '));
    assert.deepEqual([...r.links], links, words.join(' '));
    assert.equal(r.found, found, words.join(' '));
    // Each line's place among those its block shows, 1, 2, 3...
    const next = new Map();
    s.anchors.forEach((_, i) => {
      if (r.hide[i]) return;
      const at = (next.get(s.parentOf[i]) || 0) + 1;
      next.set(s.parentOf[i], at);
      assert.equal(r.place[i], at);
    });
    for (const [parent, size] of next) assert.equal(r.size[parent + 1], size);
  }
});
