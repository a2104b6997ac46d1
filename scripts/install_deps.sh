#!/usr/bin/env bash
# Installs the Debian packages that building ("run") or building and testing ("test") need.
# Safe to run again: only what is missing is installed.
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev
  esbuild python3                   # the page template: its script bundled, the page assembled
)
test_packages=(
  libgtest-dev googletest           # GoogleTest: linked natively, compiled for Windows
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine64 wine                       # runs the Windows build and its tests (wine: wineboot, wineserver)
  nsis                              # makensis: the Windows setup program (cpack -G NSIS)
  xvfb openbox xdotool x11-utils wmctrl imagemagick  # a real display, window manager, tools
  python3-xlib tesseract-ocr        # the end-to-end driver's drag source, reading boxes
  weston xwayland qt6-wayland       # Wayland sessions with XWayland, and Qt's Wayland plugin
  python3-gi gir1.2-gtk-3.0         # a Wayland drag source (GTK) for drops on the Wayland window
  icoutils                          # reads the Windows program's resources
  dpkg-dev desktop-file-utils       # the .deb's dependencies (dpkg-shlibdeps), desktop entry check
  lintian                           # Debian's checks of the .deb
  chromium                          # the page's tests, driven by playwright-core from npm
  firefox-esr                       # ... in Firefox, driven by puppeteer-core over WebDriver BiDi
  webkit2gtk-driver                 # ... in WebKitGTK (WebKitWebDriver, MiniBrowser) with selenium-webdriver
  valgrind                          # memcheck over the native test programs
  g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu  # the library for other processors
  qemu-user                         # ... and its test programs run on them (arm64, s390x)
  libc6-i386 lib32stdc++6           # ... or natively, in 32-bit mode (i686)
  locales                           # ja_JP.UTF-8 for the Windows tests under code page 932; ja_JP, pl_PL for WebKit's page language
)

case "${1:-test}" in
  run) packages=("${build_packages[@]}") ;;
  test)
    packages=("${build_packages[@]}" "${test_packages[@]}")
    # Node.js runs the page's tests and ESLint; Debian's is taken only when the machine has none.
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
      packages+=(nodejs npm)
    fi
    ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# Another program may hold the package manager's lock (an unattended upgrade on a fresh
# machine): apt waits for it, up to ten minutes, rather than failing at once.
apt_options=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
# apt-get update takes the package lists' lock, for which apt has no timeout of its own.
update_lists() {
  local deadline=$((SECONDS + 600)) output
  until output=$("${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -qq 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$output" || [ "$SECONDS" -ge "$deadline" ]; then
      echo "$output" >&2
      return 1
    fi
    echo "waiting for another program to release the package lists' lock"
    sleep 5
  done
}
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  update_lists
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

# Under Japanese settings Wine's ANSI code page is 932; the Windows tests use it when the
# locale exists.
if [ "${1:-test}" = test ] && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  "${sudo_cmd[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
# WebKitGTK gives a page its process's locale as the reader's language: the browser tests of the
# page's languages run it under ja_JP and pl_PL.
if [ "${1:-test}" = test ] && ! locale -a 2>/dev/null | grep -qix 'pl_PL\.utf-\?8'; then
  "${sudo_cmd[@]}" localedef -i pl_PL -f UTF-8 pl_PL.UTF-8
fi
