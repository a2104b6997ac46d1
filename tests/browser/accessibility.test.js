// What assistive technology is told: folder pictures carry an empty text (the folder's title
// names the link), each folder anchor says whether its block is expanded (the tree checks of
// the other tests follow aria-expanded through every way of opening and closing), the filter's
// result is announced in a live region, and axe-core finds nothing serious in a real export.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  clickButton, folderStates, handMade, openPage, sample, startBrowser, WAIT_MS, waitForEqual,
} from './support.js';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('folder pictures have an empty text, so a folder is named by its title alone', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  const alts = await page.evaluate(() =>
    [...document.querySelectorAll('img[id^="img"]')].map((img) => img.getAttribute('alt')));
  assert.deepEqual(alts, Array(7).fill(''));
  // The names a screen reader reads: the titles, with no picture's file name in them.
  await clickButton(page, 'Expand all');
  for (const { title } of await folderStates(page)) {
    await page.getByRole('link', { name: title, exact: true }).waitFor({ timeout: WAIT_MS });
  }
  await view.assertClean();
});

test('the filter announces its result in a polite live region', async () => {
  const view = await openPage(browser, handMade('nested.html'));
  const { page } = view;
  const live = page.getByRole('status');
  assert.equal(await live.getAttribute('aria-live'), 'polite');
  const summary = '7 links, 7 folders';
  await waitForEqual(page, 'the summary', () => live.textContent(), summary);
  for (const [query, said] of [['lantern', '1 match'], ['example', '7 matches'],
    ['nothing like it', 'Nothing matches.'], ['', summary]]) {
    await page.locator('#qm-filter').fill(query);
    await waitForEqual(page, `the status for "${query}"`, () => live.textContent(), said);
  }
  await view.assertClean();
});

// axe-core's own rules over the page in the states a user sees it. Moderate and minor findings
// (such as the page having no main landmark) are for judgement; serious and critical ones fail.
const audits = [
  { file: sample('safari-1.html'), colorScheme: 'light' },
  { file: sample('safari-1.html'), colorScheme: 'dark' },
  { file: sample('ie-1.html'), colorScheme: 'light' },
  { file: sample('chrome-2.html'), colorScheme: 'light' },
  { file: sample('firefox-2.html'), colorScheme: 'dark' },
];
const states = [
  { name: 'as opened', reach: async () => {} },
  { name: 'expanded', reach: (page) => clickButton(page, 'Expand all') },
  { name: 'filtered', reach: (page) => page.locator('#qm-filter').fill('e') },
];

for (const { file, colorScheme } of audits) {
  test(`${path.basename(file)}, ${colorScheme}: axe-core finds nothing serious or critical`,
    async () => {
      const view = await openPage(browser, file, { colorScheme });
      const { page } = view;
      await page.addScriptTag({ content: axeSource });
      for (const { name, reach } of states) {
        await reach(page);
        const found = await page.evaluate(async () => {
          const result = await window.axe.run(document, { resultTypes: ['violations'] });
          return result.violations.map((v) => ({
            id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')),
          }));
        });
        const grave = found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
        assert.deepEqual(grave, [], `${name}: ${JSON.stringify(grave)}`);
      }
      await view.assertClean();
    });
}
