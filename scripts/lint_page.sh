#!/bin/sh
# Checks the page's script (data/page/script) and the JavaScript tests with ESLint's recommended
# rules, as eslint.config.js sets them; arguments go to eslint (files, --fix). Installs the npm
# packages that package-lock.json pins first, when node_modules is missing or out of date.
set -eu
cd "$(dirname "$0")/.."

for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "page lint: $tool is missing (scripts/install_deps.sh installs it)" >&2
    exit 1
  fi
done

# The installed packages must be the locked ones.
if ! node -e '
  const locked = require("./package-lock.json").packages;
  for (const [where, entry] of Object.entries(locked)) {
    if (!where.startsWith("node_modules/") || entry.optional) continue;
    if (require(`./${where}/package.json`).version !== entry.version) process.exit(1);
  }
' 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
fi

exec node node_modules/eslint/bin/eslint.js "$@"
