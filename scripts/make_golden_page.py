#!/usr/bin/env python3
"""Writes the expected page of a golden page: NAME.expected.htm beside each export NAME.html.

    scripts/make_golden_page.py [--library build/bin/libquillcore.so] EXPORT.html...

ReadAndWriteTest.GoldenPages converts every NAME.html of tests/data/pages and tests/data/samples
with the test template (tests/data/template.htm) and compares the page byte for byte with
NAME.expected.htm beside it. This makes that page with the built library, as the test does
(through its one export, readAndWrite), for a new export or after a change of the library that
changes pages on purpose. Review the change as a diff (`git diff tests/data`) before committing
it: the test is only as right as its expected pages.
"""

import argparse
import ctypes
import os
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATE = os.path.join(REPO, "tests", "data", "template.htm")


def convert(library_path, export, page):
    """Converts in this process, which has loaded no library before: the library keeps state
    from one conversion to the next while it stays loaded, as the test's fresh loads do not."""
    try:
        library = ctypes.CDLL(library_path)
    except OSError as error:
        sys.exit(f"make_golden_page.py: cannot load the library ({error}); build it first")
    read_and_write = library.readAndWrite
    read_and_write.argtypes = [ctypes.c_char_p] * 3
    read_and_write.restype = ctypes.c_bool
    return 0 if read_and_write(os.fsencode(export), os.fsencode(page), os.fsencode(TEMPLATE)) else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--library", default=os.path.join(REPO, "build", "bin", "libquillcore.so"),
                        help="the built library (default: build/bin/libquillcore.so)")
    parser.add_argument("--convert-one", nargs=2, metavar=("EXPORT", "PAGE"), help=argparse.SUPPRESS)
    parser.add_argument("exports", nargs="*", metavar="EXPORT.html")
    args = parser.parse_args()
    if args.convert_one:
        return convert(args.library, *args.convert_one)
    if not args.exports:
        parser.error("name at least one export")
    failed = False
    for export in args.exports:
        if not export.endswith(".html"):
            print(f"make_golden_page.py: {export}: the name must end in .html", file=sys.stderr)
            failed = True
            continue
        expected = export[: -len(".html")] + ".expected.htm"
        # Each made by a process of its own, in a folder of its own, and moved into place whole.
        with tempfile.TemporaryDirectory() as scratch:
            page = os.path.join(scratch, "page.htm")
            one = subprocess.run([sys.executable, os.path.abspath(__file__), "--library",
                                  args.library, "--convert-one", export, page], check=False)
            if one.returncode != 0:
                print(f"make_golden_page.py: {export}: the library could not convert it",
                      file=sys.stderr)
                failed = True
                continue
            os.replace(page, expected)
        print(f"wrote {expected}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
