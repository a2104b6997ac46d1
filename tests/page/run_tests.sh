#!/bin/sh
# Runs the tests of the page's modules, tests/page/**/*.test.js, with Node's test runner
# (arguments go to `node --test` before the files). They need no browser and no build: they
# import the modules from data/page/script. Exit status 77 (skipped) while there are none.
set -eu
cd "$(dirname "$0")"

if ! command -v node >/dev/null 2>&1; then
  echo "page model tests: node is missing (scripts/install_deps.sh installs it)" >&2
  exit 1
fi
# Named one by one: `node --test` reads a folder differently from one Node version to the next.
files=$(find . -name node_modules -prune -o -type f -name '*.test.js' -print | LC_ALL=C sort)
if [ -z "$files" ]; then
  echo "page model tests: there is no tests/page/*.test.js yet"
  exit 77
fi
# shellcheck disable=SC2086  # the names are ours, without blanks
exec node --test "$@" $files
