#!/usr/bin/env python3
"""quillmap.exe's messages in a console whose code page has no Japanese: run under Wine in a
terminal (a pseudo-terminal here), where Wine gives the program a console, from cmd after
`chcp 1252`; a message naming a file in a Japanese folder must show the name's own
characters. The console shows what the program writes in UTF-16 as it is, and reads bytes in
its code page, so this holds only for messages written in UTF-16.

    check_console.py --bin-dir build-win/bin

Uses WINEPREFIX when set. Prints "N passed, N failed" last; exits 1 when a check failed.
"""

import argparse
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
FOLDER = "日本語"
FILE = "メモ.txt"


def run_in_terminal(args, cwd, timeout=120):
    """Runs `args` with a pseudo-terminal as its standard input, output and error; returns its
    exit status and what the terminal received, without escape sequences and CRs."""
    master, slave = pty.openpty()
    process = subprocess.Popen(args, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                               env=dict(os.environ, WINEDEBUG="-all"))
    os.close(slave)
    received = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other side has closed
                break
            if not chunk:
                break
            received += chunk
        elif process.poll() is not None:
            break
    os.close(master)
    try:
        status = process.wait(timeout=max(1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        process.kill()
        status = None
    text = received.decode("utf-8", errors="replace")
    return status, re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\r", "", text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", required=True)
    args = parser.parse_args()
    command = os.path.join(os.path.abspath(args.bin_dir), "quillmap.exe")
    work = tempfile.mkdtemp(prefix="quillmap-console-")
    passed = failed = 0
    try:
        os.makedirs(os.path.join(work, FOLDER))
        with open(os.path.join(work, FOLDER, FILE), "w") as f:
            f.write("not bookmarks")
        # cmd takes the program's Unix path as it is (Wine maps it to drive Z:).
        status, shown = run_in_terminal(
            [WINE, "cmd", "/c", "chcp 1252 >NUL & %s %s\\%s" % (command, FOLDER, FILE)], work)
        wanted = "quillmap: %s\\%s: the name does not end in .htm or .html\n" % (FOLDER, FILE)
        if wanted in shown and status == 1:
            passed += 1
            print("PASS  a message naming a Japanese folder shows in a console of code page 1252")
        else:
            failed += 1
            print("FAIL  exit status %r; the terminal showed %r, not %r" % (status, shown, wanted))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
