#!/usr/bin/env bash
# Builds the Linux program and starts it. The program reads the page template and the folder
# pictures from its current directory, so it starts in the build's bin folder, where they lie
# beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh run
# The build folder is the one the tests and the benchmark use too: a first configure leaves
# them out (their packages are not installed here), a later one keeps whatever was chosen.
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ ! -f build/CMakeCache.txt ]; then options+=(-DQUILLMAP_TESTS=OFF -DQUILLMAP_BENCH=OFF); fi
cmake -S . -B build -G Ninja "${options[@]}"
cmake --build build --target quillmapgen

# The window needs a desktop session to show in; say so plainly rather than let Qt abort.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] &&
  [ "${XDG_SESSION_TYPE:-}" != wayland ]; then
  echo "run.sh: the program is built (build/bin/quillmapgen), but it cannot start here: its" \
    "window needs an X11 or Wayland session, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  exit 1
fi
cd build/bin
exec ./quillmapgen
