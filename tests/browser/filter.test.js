// The filter box: it shows the entries whose title or address holds every word of the text (in
// any order, any case, with or without accents), with the folders that lead to them opened, hides the rest, and clearing it brings the tree
// back exactly as it was. Expand all and Collapse all work within the results.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before } from 'node:test';
import {
  clickButton, expectTree, FILTER, fill, folderAnchor, handMade, openFolders, openPage, sample,
  startBrowser, test, textOf, visibleTitles, waitForEqual, waitForFolder,
} from './support.js';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

const inputValue = (page) => page.evaluate((selector) => document.querySelector(selector).value, FILTER);
const status = (page) => textOf(page, '#qm-status');

// open: the folders the filter opens. A folder whose own title matches is shown closed.
const searches = [
  { file: handMade('nested.html'), query: 'LANTERN', status: '1 match', open: [1, 2, 3, 4],
    titles: ['Projects', 'Garden', 'Tools', 'Deep shed', 'Brass Lantern manual'] },
  { file: handMade('nested.html'), query: 'bread.example/', status: '1 match', open: [1, 5],
    titles: ['Projects', 'Kitchen', 'Sourdough starter'] },
  { file: handMade('nested.html'), query: 'Garden', status: '1 match', open: [1],
    titles: ['Projects', 'Garden'] },
  { file: handMade('nested.html'), query: '.example/', status: '7 matches', open: [1, 2, 3, 4, 5, 6],
    titles: ['Morning news', 'Projects', 'Issue board', 'Garden', 'Seed catalogue', 'Tools',
      'Deep shed', 'Brass Lantern manual', 'Rake reviews', 'Kitchen', 'Sourdough starter',
      'Travel', 'Night trains'] },
  { file: handMade('nested.html'), query: 'no such bookmark', status: 'Nothing matches.', open: [],
    titles: [] },
  { file: handMade('text.html'), query: 'CAFÉ', status: '2 matches', open: [],
    titles: ['Café & crème', '"Quoted" – café'] },
  { file: handMade('text.html'), query: '日本', status: '1 match', open: [1],
    titles: ['Café & crème', '日本語のページ'] },
  // Every word, in any order, in the title or the address.
  { file: handMade('nested.html'), query: 'manual  lamps.example', status: '1 match', open: [1, 2, 3, 4],
    titles: ['Projects', 'Garden', 'Tools', 'Deep shed', 'Brass Lantern manual'] },
  { file: handMade('nested.html'), query: 'lantern rake', status: 'Nothing matches.', open: [], titles: [] },
  // Without accents: the letters decomposed, their marks left out, in the text and in the query.
  { file: handMade('text.html'), query: 'creme CAFE', status: '1 match', open: [], titles: ['Café & crème'] },
  { file: handMade('text.html'), query: 'resume naïve', status: '1 match', open: [1],
    titles: ['Café & crème', 'Ελληνικά — naïve résumé'] },
  { file: handMade('text.html'), query: 'ΕΛΛΗΝΙΚΆ', status: '1 match', open: [1],
    titles: ['Café & crème', 'Ελληνικά — naïve résumé'] },
  // "İ" lowers to two letters: the entries after it are still told apart.
  { file: handMade('text.html'), query: 'org/tr', status: '1 match', open: [1],
    titles: ['Café & crème', 'İSTANBUL İL MİLLİ EĞİTİM — İZMİR'] },
  // Letters written apart from their base letter, full-width letters as Japanese keyboards type
  // them; but a voicing mark makes another kana ("パン" is not "ハン").
  { file: handMade('letters.html'), query: 'STRASSE', status: '1 match', open: [],
    titles: ['Straße der Pariser Kommune'] },
  { file: handMade('letters.html'), query: 'ｗｉｋｉ', status: '1 match', open: [], titles: ['Wiki'] },
  { file: handMade('letters.html'), query: 'パン', status: '1 match', open: [], titles: ['パン屋さん'] },
  { file: sample('safari-1.html'), query: 'WIKIPEDIA', status: '1 match', open: [4, 5],
    titles: ['Autre Divers', 'doc', 'Wikipedia, the free encyclopedia'] },
  // iCab writes HREF last among an anchor's attributes.
  { file: sample('icab-1.html'), query: 'aquarium', status: '1 match', open: [19, 20],
    titles: ['Sports', 'Scuba', 'Aquarium Divers SCUBA Club - Chicago, IL'] },
  // Chrome and Firefox write their folders without FOLDED; a link three folders deep.
  { file: sample('chrome-2.html'), query: 'python', status: '1 match', open: [1, 3, 4],
    titles: ['Bookmarks bar', 'Programming', 'Languages', 'Welcome to Python.org'] },
  { file: sample('firefox-2.html'), query: 'GARKOV', status: '1 match', open: [1],
    titles: ['Comics', 'Garkov -- Garfield + Markov chains -- Josh Millard'] },
];

for (const search of searches) {
  test(`${path.basename(search.file)}: filtering for "${search.query}"`, async () => {
    const view = await openPage(browser, search.file);
    const { page } = view;
    await fill(page, FILTER, search.query);
    await waitForEqual(page, 'the matches and their folders', visibleTitles, search.titles);
    assert.deepEqual(await openFolders(page), expectTree(search.open));
    assert.equal(await status(page), search.status);
    await view.assertClean();
  });
}

// Ways to clear the box; each must give back the tree as it was before typing.
const clearings = [
  { how: 'emptying the box', clear: (page) => fill(page, FILTER, '') },
  { how: 'pressing Escape', clear: async (page) => {
    await page.focus(FILTER);
    await page.press('Escape');
  } },
  { how: 'deleting the text', clear: async (page) => {
    await page.focus(FILTER);
    await page.evaluate((selector) => document.querySelector(selector).select(), FILTER);
    await page.press('Backspace');
  } },
];

for (const { how, clear } of clearings) {
  test(`clearing the filter by ${how} restores the open folders and pictures`, async () => {
    const view = await openPage(browser, handMade('nested.html'));
    const { page } = view;
    // Projects and Travel open, Garden closed with Tools open inside it.
    for (const n of [1, 2, 3, 2, 6]) await page.click(folderAnchor(n));
    const before = expectTree([1, 3, 6], [1, 6]);
    await waitForEqual(page, 'the starting tree', openFolders, before);
    const titlesBefore = await visibleTitles(page);
    const statusBefore = await status(page);

    await page.focus(FILTER);
    await page.type('lantern');
    await waitForEqual(page, 'the filtered tree', openFolders, expectTree([1, 2, 3, 4]));
    // Folders clicked while filtering do not outlive the filter.
    await page.click(folderAnchor(4));
    await waitForFolder(page, 4, false);

    await clear(page);
    await waitForEqual(page, 'the tree as it was', openFolders, before);
    assert.deepEqual(await visibleTitles(page), titlesBefore);
    assert.equal(await inputValue(page), '');
    assert.equal(await status(page), statusBefore);
    await view.assertClean();
  });
}

test('Expand all and Collapse all while filtering act within the results and keep the query', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  const summary = await status(page);
  // Garden matches: it shows closed, and everything in it is a result.
  await fill(page, FILTER, 'garden');
  await waitForEqual(page, 'the matches', visibleTitles, ['Projects', 'Garden']);
  await clickButton(page, 'Expand all');
  await waitForEqual(page, 'the results opened', visibleTitles,
    ['Projects', 'Garden', 'Seed catalogue', 'Tools', 'Deep shed', 'Brass Lantern manual', 'Rake reviews']);
  await clickButton(page, 'Collapse all');
  await waitForEqual(page, 'the results closed', visibleTitles, ['Projects']);
  assert.equal(await inputValue(page), 'garden');
  assert.equal(await status(page), '1 match');
  // Clearing gives back the tree as it was before the filter.
  await fill(page, FILTER, '');
  await waitForEqual(page, 'the tree as it was', openFolders, expectTree([]));
  assert.equal(await status(page), summary);
  await view.assertClean();
});

test('a folder opened while filtering or after shows the entries the filter leaves there', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  await fill(page, FILTER, 'lantern');
  await waitForEqual(page, 'the matches', visibleTitles,
    ['Projects', 'Garden', 'Tools', 'Deep shed', 'Brass Lantern manual']);
  // Garden matches and stays closed; opened, everything in it shows.
  await fill(page, FILTER, 'garden');
  await waitForEqual(page, 'the matches', visibleTitles, ['Projects', 'Garden']);
  await page.click(folderAnchor(2));
  await waitForEqual(page, 'Garden opened', visibleTitles, ['Projects', 'Garden', 'Seed catalogue', 'Tools']);
  // After the filter, a folder that it had opened shows all its entries again.
  await fill(page, FILTER, '');
  await waitForEqual(page, 'the tree as it was', openFolders, expectTree([]));
  await page.click(folderAnchor(1));
  await waitForEqual(page, 'Projects opened', visibleTitles,
    ['Morning news', 'Projects', 'Issue board', 'Garden', 'Kitchen', 'Travel', 'Empty drawer']);
  await view.assertClean();
});

/**
 * How the lines on screen look while filtering, by title: the words marked (<mark>), the
 * address shown after the title, whether the line is set apart, and a folder's count.
 */
const looks = (page) => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('main a[href]')]
  .filter((a) => a.checkVisibility())
  .map((a) => {
    const title = [...a.childNodes].filter((n) => !n.classList?.contains('qm-address')).map((n) => n.textContent).join('');
    const address = a.querySelector('.qm-address');
    return [title.trim(), {
      marked: [...a.querySelectorAll(':scope > mark')].map((m) => m.textContent),
      address: address && { text: address.textContent, marked: [...address.querySelectorAll('mark')].map((m) => m.textContent) },
      apart: getComputedStyle(a).color === getComputedStyle(document.getElementById('qm-status')).color,
      count: a.getAttribute('data-count'),
    }];
  })));

test('the filter marks the words it found, shows an address that matched, and sets apart what only its folder brought', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  const plain = (count = null) => ({ marked: [], address: null, apart: false, count });
  // Words in any order, any case; the folders count the links they show of those they hold.
  await fill(page, FILTER, 'lantern BRASS');
  await waitForEqual(page, 'the marks', looks, {
    'Projects': plain('1 of 5'), 'Garden': plain('1 of 3'), 'Tools': plain('1 of 2'), 'Deep shed': plain('1 of 1'),
    'Brass Lantern manual': { ...plain(), marked: ['Brass', 'Lantern'] },
  });
  // A match in the address shows it, marked, instead of the site.
  await fill(page, FILTER, 'starter bread.example/');
  await waitForEqual(page, 'the address', looks, {
    'Projects': plain('1 of 5'), 'Kitchen': plain('1 of 1'),
    'Sourdough starter': { ...plain(), marked: ['starter'],
      address: { text: 'https://bread.example/sourdough', marked: ['bread.example/'] } },
  });
  // A word in the title and in the site: the site label is marked too.
  await fill(page, FILTER, 'seed');
  await waitForEqual(page, 'the site label', looks, {
    'Projects': plain('1 of 5'), 'Garden': plain('1 of 3'),
    'Seed catalogue': { ...plain(), marked: ['Seed'], address: { text: 'seeds.example', marked: ['seed'] } },
  });
  // Opened, a matching folder shows what it holds apart from the matches.
  await fill(page, FILTER, 'garden');
  await waitForEqual(page, 'the matching folder', visibleTitles, ['Projects', 'Garden']);
  await page.click(folderAnchor(2));
  await waitForEqual(page, 'its entries apart', looks, {
    'Projects': plain('3 of 5'), 'Garden': { ...plain('3 of 3'), marked: ['Garden'] },
    'Seed catalogue': { ...plain(), apart: true }, 'Tools': { ...plain('2 of 2'), apart: true },
  });
  // Cleared, every line looks as before.
  await fill(page, FILTER, '');
  await page.click(folderAnchor(1));
  await waitForEqual(page, 'the tree as it was', looks, {
    'Morning news': plain(), 'Projects': plain('5'), 'Issue board': plain(), 'Garden': plain('3'),
    'Kitchen': plain('1'), 'Travel': plain('1'), 'Empty drawer': plain(),
  });
  await view.assertClean();
});

test('a word found in a title folded marks the letters as written', async () => {
  const view = await openPage(browser, handMade('letters.html'));
  const { page } = view;
  const marked = (marks) => ({ marked: marks, address: null, apart: false, count: null });
  await fill(page, FILTER, 'lodz');
  await waitForEqual(page, 'Łódź marked', looks, { 'Łódź city guide': marked(['Łódź']) });
  // "ß" folds to two letters: the word ends inside it.
  await fill(page, FILTER, 'STRAS');
  await waitForEqual(page, 'Straße marked', looks, { 'Straße der Pariser Kommune': marked(['Straß']) });
  await view.assertClean();
});
