#!/usr/bin/env python3
"""The Windows .zip as a user meets it: one folder holding the program, the command, their
library, the template, the pictures, a CR LF readme and the licence; programs that need no DLL
but Windows' own; then the folder unpacked into a Wine prefix's drive C:, the program started
from it and dropped files converted (under Xvfb, by run_e2e.py), and the command converting a
file from another folder.

    test_zip.py --zip build-win/packages/quillmap-0.1.0-windows-x64.zip \\
                --reference-lib build/bin/libquillcore.so

Uses WINEPREFIX when set, and otherwise makes a prefix of its own.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

from common import DATA_FILES, REPO, WINDOWS_FILES, WINDOWS_PROGRAMS, WINE, WINESERVER, Checks, \
    Failure, built_data_dir, check_command, check_no_fixture, e2e_wine, make_prefix, read, run

# DLLs that every Windows has (compared in lower case); api-ms-win-* are its API sets.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "msvcrt.dll", "advapi32.dll",
    "comctl32.dll", "comdlg32.dll", "ole32.dll", "oleaut32.dll", "shlwapi.dll", "uxtheme.dll",
    "ws2_32.dll", "version.dll", "ntdll.dll", "imm32.dll", "winmm.dll", "bcrypt.dll",
    "crypt32.dll", "dwmapi.dll", "shcore.dll", "rpcrt4.dll", "ucrtbase.dll",
}


def members(path):
    """The .zip's files by name within its one top folder, and that folder."""
    with zipfile.ZipFile(path) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        tops = {n.split("/", 1)[0] for n in names}
        if len(tops) != 1 or any("/" not in n for n in names):
            raise Failure("not one top folder: %s" % sorted(names))
        top = tops.pop()
        return top, {n.split("/", 1)[1]: z.read(n) for n in names}


def check_contents(path, data_dir):
    top, files = members(path)
    if set(files) != WINDOWS_FILES:
        raise Failure("%s holds %s, not %s" % (top, sorted(files), sorted(WINDOWS_FILES)))
    for name in DATA_FILES:
        if files[name] != read(os.path.join(data_dir, name)):
            raise Failure("%s differs from %s" % (name, os.path.join(data_dir, name)))


def crlf_only(text):
    return text.endswith(b"\r\n") and text.count(b"\n") == text.count(b"\r\n") and \
        text.count(b"\r") == text.count(b"\r\n")


def check_readme(path):
    text = members(path)[1]["readme.txt"]
    if not crlf_only(text):
        raise Failure("readme.txt does not end every line with CR LF")
    for word in WINDOWS_PROGRAMS + DATA_FILES + ("LICENSE.txt",):
        if word.encode() not in text:
            raise Failure("readme.txt does not mention %s" % word)


def check_licence(path):
    text = members(path)[1]["LICENSE.txt"]
    if not crlf_only(text) or text.replace(b"\r\n", b"\n") != read(os.path.join(REPO, "LICENSE")):
        raise Failure("LICENSE.txt is not LICENSE with CR LF line ends")


def check_imports(folder):
    """Each program imports only system DLLs (x86_64-w64-mingw32-objdump -p)."""
    problems = []
    for name in WINDOWS_PROGRAMS:
        dump = run(["x86_64-w64-mingw32-objdump", "-p", os.path.join(folder, name)])
        dlls = re.findall(r"DLL Name:\s*(\S+)", dump)
        if not dlls:
            problems.append("%s: no imports found" % name)
        other = [d for d in dlls
                 if d.lower() not in SYSTEM_DLLS and not d.lower().startswith("api-ms-win-")]
        if other:
            problems.append("%s imports %s" % (name, other))
        print("  %s imports %s" % (name, ", ".join(dlls)), flush=True)
    if problems:
        raise Failure("; ".join(problems))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--reference-lib", required=True,
                        help="the Linux conversion library that makes the reference pages")
    parser.add_argument("--data-dir", help="the folder of the template and pictures the package "
                        "must hold (default: the bin folder of the build that made it)")
    args = parser.parse_args()
    package = os.path.abspath(args.zip)
    built_data = os.path.abspath(args.data_dir or built_data_dir(package))

    checks = Checks()
    if not os.path.isfile(package):
        checks.fail("the package", "no file %s" % package)
        return checks.finish()
    work = tempfile.mkdtemp(prefix="quillmap-zip-")
    unpacked_to = None
    try:
        checks.run("one folder: program, library, template, pictures and readme",
                   check_contents, package, built_data)
        checks.run("readme.txt has CR LF line ends and names the files", check_readme, package)
        checks.run("LICENSE.txt is the licence, with CR LF line ends", check_licence, package)
        checks.run("no test fixture is in the package",
                   lambda: check_no_fixture(members(package)[1]))

        prefix = os.environ.get("WINEPREFIX")
        if not prefix:
            prefix = make_prefix(work)
        drive_c = os.path.join(prefix, "drive_c")
        if not os.path.isdir(drive_c):
            checks.fail("the Wine prefix", "no drive_c in %s" % prefix)
            return checks.finish()
        # A folder of this run's own on drive C:, as a user unpacks it there.
        unpacked_to = tempfile.mkdtemp(prefix="quillmap-", dir=drive_c)
        with zipfile.ZipFile(package) as z:
            z.extractall(unpacked_to)
        folder = os.path.join(unpacked_to, members(package)[0])

        checks.run("the programs import only Windows' own DLLs", check_imports, folder)

        def converts():
            e2e_wine(folder, os.path.abspath(args.reference_lib),
                     dict(os.environ, WINEPREFIX=prefix))
        checks.run("quillmapgen.exe started in its unpacked folder on C: converts dropped "
                   "files", converts)

        def command():
            check_command(os.path.join(folder, "quillmap.exe"), folder,
                          os.path.abspath(args.reference_lib),
                          runner=[WINE],
                          env=dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all"))
        checks.run("quillmap.exe converts a file from a folder without a template", command)
    finally:
        if unpacked_to:
            shutil.rmtree(unpacked_to, ignore_errors=True)
        if not os.environ.get("WINEPREFIX") and os.path.isdir(os.path.join(work, "wineprefix")):
            subprocess.run([WINESERVER, "-k"],
                           env=dict(os.environ, WINEPREFIX=os.path.join(work, "wineprefix")),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(work, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
