#!/usr/bin/env bash
# Runs a test program on an emulated x86-64 processor without AVX2, where the library takes the
# plain code that older processors take: qemu-user's Nehalem, which has SSE2 to SSE4.2 and
# POPCNT but no AVX at all, so that an AVX instruction anywhere outside the guarded paths
# stops the program too.
#   run_without_avx2.sh PROBE PROGRAM [ARGUMENTS...]
# PROBE (avx2_probe) first shows that the emulated processor has no AVX2; then PROGRAM runs,
# and its exit status is the script's. Without qemu-x86_64 the test is skipped (exit 77),
# except in CI (CI=true), where that is a failure.
set -euo pipefail

cpu=Nehalem
if [ $# -lt 2 ]; then
  echo "usage: $0 PROBE PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
probe=$1
# qemu answers the program's look at /proc/self/exe from the path it was given, which must
# therefore hold when the program changes its current directory.
program=$(realpath "$2")
shift 2

if ! qemu=$(command -v qemu-x86_64); then
  if [ "${CI:-}" = true ]; then
    echo "qemu-x86_64 is missing: scripts/install_deps.sh test installs it (Debian's qemu-user)" >&2
    exit 1
  fi
  echo "Skipped: qemu-x86_64 is missing, so the code for processors without AVX2 is not" \
    "tested; scripts/install_deps.sh test installs it (Debian's qemu-user)"
  exit 77
fi

seen=$("$qemu" -cpu "$cpu" "$probe")
if [ "$seen" != "no AVX2" ]; then
  echo "qemu-x86_64 -cpu $cpu gives a processor with AVX2 ($seen): nothing would be tested" >&2
  exit 1
fi
echo "qemu-x86_64 -cpu $cpu: $seen"
exec "$qemu" -cpu "$cpu" "$program" "$@"
