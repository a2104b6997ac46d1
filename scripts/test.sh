#!/usr/bin/env bash
# Builds every configuration and runs every test, in stages (scripts/test.sh --help names them;
# without a stage, all of them in order): the native build with all its tests, the native test
# programs under Valgrind, the packages of the native build (an install into a folder, and a .deb
# installed on this machine with apt-get and removed again: root or sudo), the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows cross build with its tests under
# Wine, its .zip and its setup program, and the library with its test programs for arm64, s390x
# (big-endian) and i686 (32-bit) under qemu-user. Installs what it needs first. Build folders:
# build/, build-asan/, build-win/, build-arm64/, build-s390x/, build-i686/; packages in
# build/packages/ and build-win/packages/. Ends with "Total: N passed, N failed, N skipped",
# counted from every runner's JUnit results (scripts/count_results.py).
set -euo pipefail
cd "$(dirname "$0")/.."

stages=(native memcheck packages asan windows processors)
usage() {
  cat <<'USAGE'
usage: scripts/test.sh [STAGE...]

Builds and runs the tests of the stages named, in the order below; without a stage, all of them.

  native      build/: configure and build everything, run every CTest test (unit, golden, e2e,
              browser and page tests)
  memcheck    the native test programs under Valgrind's memcheck
  packages    cmake --install into a fresh folder, the .deb (installed with apt-get and removed
              again: root or sudo) and Debian's lintian
  asan        build-asan/: the tests under AddressSanitizer and UndefinedBehaviorSanitizer
  windows     build-win/: the MinGW-w64 cross build, its tests under Wine, the .zip and the
              setup program (installed and uninstalled under Wine)
  processors  build-arm64/, build-s390x/, build-i686/: the library and its tests for arm64 and
              s390x under qemu-user, and i686 natively

Each stage builds the native build first where it needs it. CI=true makes warnings errors.
USAGE
}

selected=()
for arg in "$@"; do
  case "$arg" in
    -h | --help) usage; exit 0 ;;
    *)
      if [[ " ${stages[*]} " != *" $arg "* ]]; then
        echo "scripts/test.sh: unknown stage '$arg'" >&2
        usage >&2
        exit 2
      fi
      selected+=("$arg") ;;
  esac
done
if [ "${#selected[@]}" -eq 0 ]; then selected=("${stages[@]}"); fi
wanted() { [[ " ${selected[*]} " == *" $1 "* ]]; }

scripts/install_deps.sh test

generator=(-G Ninja)
strict=()
# Warnings are errors in CI, not in every local build.
if [ "${CI:-}" = "true" ]; then strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON); fi
python=/usr/bin/python3  # Debian's, for which python3-xlib is installed

# Every runner leaves its results here as JUnit XML; the closing line counts them.
results=$(mktemp -d)
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  rm -rf "$results"
}
trap cleanup EXIT
# A new file for one run's results, named after it.
next_result() { mktemp -p "$results" "$1-XXXXXX.xml"; }

# Records one check that this script runs itself (passed, failed or skipped), as JUnit XML.
record() {
  local name=$1 outcome=$2 body=
  case "$outcome" in
    failed) body='<failure/>' ;;
    skipped) body='<skipped/>' ;;
  esac
  name=$(sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/"/\&quot;/g' <<<"$name")
  printf '<testsuite name="test.sh"><testcase name="%s">%s</testcase></testsuite>\n' \
    "$name" "$body" >"$(next_result check)"
}

# Runs ctest in a build folder, its results kept. A run that leaves no results (ctest could not
# start) counts as one failure.
run_ctest() {
  local build=$1 junit
  shift
  junit=$(next_result "$(basename "$build")")
  ctest --test-dir "$build" --output-on-failure --timeout 600 --output-junit "$junit" "$@" || true
  if [ ! -s "$junit" ]; then
    rm -f "$junit"
    record "ctest in $build" failed
  fi
}

# Runs a package test (tests/packaging), its results kept; one that leaves none fails once.
run_check() {
  local junit
  junit=$(next_result package)
  QUILLMAP_JUNIT=$junit "$@" || true
  if [ ! -s "$junit" ]; then
    rm -f "$junit"
    record "$*" failed
  fi
}

# Runs a native test program under Valgrind's memcheck and counts it once: failed on any memory
# error, on a leak that nothing points to any more, or on a failing test.
run_memcheck() {
  if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite -q \
    "$1" --gtest_brief=1; then
    record "memcheck $1" passed
  else
    echo "memcheck: $1 failed" >&2
    record "memcheck $1" failed
  fi
}

# Makes a package with CPack in a build folder (into its packages/, emptied first) and sets
# `package` to its path; on failure records one and leaves `package` empty.
make_package() {
  local build=$1 generator=$2 pattern=$3
  package=
  rm -rf "$build/packages"
  if ! (cd "$build" && cpack -G "$generator"); then
    echo "cpack -G $generator in $build failed" >&2
    record "cpack -G $generator in $build" failed
    return
  fi
  local found=("$build"/packages/$pattern)
  if [ ! -f "${found[0]}" ]; then
    echo "cpack -G $generator made no $pattern in $build/packages" >&2
    record "cpack -G $generator in $build" failed
    return
  fi
  package=${found[0]}
}

# Configures and builds a folder; a build that fails is recorded and its stage goes no further.
build() {
  local folder=$1
  shift
  if cmake -S . -B "$folder" "${generator[@]}" "$@" "${strict[@]}" && cmake --build "$folder"; then
    return 0
  fi
  record "build of $folder" failed
  return 1
}

native_built=
build_native() {
  if [ -z "$native_built" ]; then
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAP_TESTS=ON -DQUILLMAP_BENCH=ON || return 1
    native_built=yes
  fi
}

stage_native() {
  echo "== native build"
  build_native || return 0
  run_ctest build
}

stage_memcheck() {
  echo "== Valgrind memcheck (the native test programs)"
  build_native || return 0
  for program in core_test library_test drop_test robustness_test qt_platform_test; do
    run_memcheck "build/bin/$program"
  done
}

stage_packages() {
  echo "== install and Debian package"
  build_native || return 0
  run_check "$python" tests/packaging/test_install.py --build-dir build
  make_package build DEB 'quillmap_*.deb'
  if [ -n "$package" ]; then
    run_check "$python" tests/packaging/test_deb.py --deb "$package"
    # Debian's own checks: any error or warning fails (an override needs a comment saying why).
    if lintian --fail-on error,warning "$package"; then
      record "lintian $package" passed
    else
      echo "lintian: $package has errors or warnings" >&2
      record "lintian $package" failed
    fi
  fi
}

stage_asan() {
  echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
  # Its end-to-end tests take their reference pages from the native build's library.
  build_native || return 0
  build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLMAP_SANITIZE=ON -DQUILLMAP_BENCH=OFF || return 0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan
}

stage_windows() {
  echo "== Windows cross build (MinGW-w64)"
  # Its pages are compared with those of the native build's library.
  build_native || return 0
  build build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake || return 0
  # The Windows test programs run under Wine, in a prefix of this run's own.
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX WINEDEBUG=-all
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  # Made without a display: let that Wine session end before the tests start their own.
  /usr/lib/wine/wineserver -w
  run_ctest build-win

  echo "== Windows packages"
  make_package build-win ZIP 'quillmap-*-windows-x64.zip'
  if [ -n "$package" ]; then
    run_check "$python" tests/packaging/test_zip.py --zip "$package" \
      --reference-lib build/bin/libquillcore.so
  fi
  # The setup program, installed and uninstalled in a Wine prefix of the test's own.
  make_package build-win NSIS 'quillmap-*-windows-x64-setup.exe'
  if [ -n "$package" ]; then
    run_check "$python" tests/packaging/test_installer.py --installer "$package" \
      --reference-lib build/bin/libquillcore.so
  fi
}

stage_processors() {
  echo "== the library on other processors (cross builds; tests under qemu-user, natively for i686)"
  # Each compares its pages with those of the native build's library (pages_match_native).
  build_native || return 0
  for processor in arm64 s390x i686; do
    build "build-$processor" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$processor-linux.cmake" \
      -DQUILLMAP_BENCH=OFF || continue
    # i686 programs run natively, which needs a kernel that runs 32-bit x86 programs (under
    # qemu-i386 the threaded tests take far too long): on a kernel without, they are built only.
    if [ "$processor" = i686 ] && ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
      echo "i686: this kernel runs no 32-bit x86 programs; the tests are built, not run (1 skipped)"
      record "tests on i686" skipped
      continue
    fi
    run_ctest "build-$processor"
  done
}

for stage in "${stages[@]}"; do
  if wanted "$stage"; then "stage_$stage"; fi
done

echo
"$python" scripts/count_results.py "$results"
