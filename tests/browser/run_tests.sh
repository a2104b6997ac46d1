#!/bin/sh
# Runs the browser tests with Node's test runner once for each engine in QUILLMAP_ENGINES
# (default: chromium firefox webkit; arguments go to `node --test`). Installs the npm packages
# that package-lock.json pins first, when node_modules is missing or out of date. WebKit needs
# an X display: without one, an Xvfb of this script's own serves the run and ends with it.
set -eu
cd "$(dirname "$0")"

engines="${QUILLMAP_ENGINES:-chromium firefox webkit}"
tools="node npm ${QUILLMAP_PYTHON:-python3}"
for engine in $engines; do
  case "$engine" in
    chromium) tools="$tools ${QUILLMAP_CHROMIUM:-/usr/bin/chromium}" ;;
    firefox) tools="$tools ${QUILLMAP_FIREFOX:-/usr/bin/firefox-esr}" ;;
    webkit) tools="$tools ${QUILLMAP_WEBKIT_DRIVER:-/usr/bin/WebKitWebDriver}
      ${QUILLMAP_MINIBROWSER:-/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser}"
      if [ -z "${DISPLAY:-}" ]; then tools="$tools Xvfb"; fi ;;
    *) echo "browser tests: unknown engine $engine (chromium, firefox or webkit)" >&2; exit 1 ;;
  esac
done
for tool in $tools; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "browser tests: $tool is missing (scripts/install_deps.sh installs it)" >&2
    exit 1
  fi
done

# The installed packages must be the locked ones.
if ! node -e '
  const locked = require("./package-lock.json").packages;
  for (const name of ["playwright-core", "puppeteer-core", "selenium-webdriver", "axe-core"]) {
    if (require(`./node_modules/${name}/package.json`).version !== locked[`node_modules/${name}`].version) {
      process.exit(1);
    }
  }
' 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
fi

xvfb_pid=
stop_xvfb() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap stop_xvfb EXIT
trap 'exit 130' INT TERM
case " $engines " in
  *" webkit "*)
    if [ -z "${DISPLAY:-}" ]; then
      # Xvfb chooses a free display and writes its number once it takes clients.
      fifo=$(mktemp -u); mkfifo "$fifo"
      Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
      xvfb_pid=$!
      display=$(timeout 15 head -n 1 "$fifo" || true)
      rm -f "$fifo"
      if [ -z "$display" ]; then echo "browser tests: Xvfb did not start" >&2; exit 1; fi
      export DISPLAY=":$display"
    fi ;;
esac

status=0
for engine in $engines; do
  echo "# browser tests in $engine"
  start=$(date +%s)
  # A file that hangs fails after ten minutes. (Files of several 20,000-link tests take one or
  # two minutes, more on a busy machine; every wait inside a test has a limit of its own.)
  QUILLMAP_ENGINE=$engine node --test --test-timeout=600000 "$@" || status=1
  echo "# browser tests in $engine: $(($(date +%s) - start)) s"
done
exit $status
