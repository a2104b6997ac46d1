// ESLint's recommended rules over the page's script and the JavaScript tests: `npx eslint` from
// the repository's root (CTest's page_lint runs it through scripts/lint_page.sh).
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build*/', 'out/'] },
  {
    files: ['**/*.js'],
    ...js.configs.recommended,
  },
  // The page's script: ES modules that esbuild bundles into the template's one classic script.
  {
    files: ['data/page/script/**/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  // Node's tests of the page's modules, and this file.
  {
    files: ['tests/page/**/*.js', 'eslint.config.js'],
    languageOptions: { sourceType: 'module', globals: globals.node },
  },
  // The browser tests run in Node, and hand functions to the browser that run in the page,
  // where the tree's links name the page's Display and ImageChange.
  {
    files: ['tests/browser/**/*.js'],
    languageOptions: {
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser, Display: 'readonly', ImageChange: 'readonly' },
    },
  },
];
