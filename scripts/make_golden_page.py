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
import os
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATE = os.path.join(REPO, "tests", "data", "template.htm")
# One conversion through the library's export, as the program makes it.
CONVERT = os.path.join(REPO, "tests", "browser", "convert.py")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--library", default=os.path.join(REPO, "build", "bin", "libquillcore.so"),
                        help="the built library (default: build/bin/libquillcore.so)")
    parser.add_argument("exports", nargs="+", metavar="EXPORT.html")
    args = parser.parse_args()
    failed = False
    for export in args.exports:
        if not export.endswith(".html"):
            print(f"make_golden_page.py: {export}: the name must end in .html", file=sys.stderr)
            failed = True
            continue
        expected = export[: -len(".html")] + ".expected.htm"
        # Each made by a process of its own (the library keeps state from one conversion to the
        # next while it stays loaded; the test loads it afresh), in a folder of its own, and
        # moved into place whole.
        with tempfile.TemporaryDirectory() as scratch:
            page = os.path.join(scratch, "page.htm")
            one = subprocess.run([sys.executable, CONVERT, args.library, export, page, TEMPLATE],
                                 check=False)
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
