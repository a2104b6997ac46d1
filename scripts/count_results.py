#!/usr/bin/env python3
"""Counts the results of a test run from the runners' own structured results.

    count_results.py DIR

DIR holds one JUnit XML file per run: CTest's (`ctest --output-junit`), the package tests'
(QUILLMAP_JUNIT) and the test script's own for the checks it runs itself. A test case counts as
failed when it has a <failure> or <error> (or CTest's status "fail"), as skipped when it has a
<skipped> (or CTest's status "notrun" or "disabled"), and as passed otherwise. A file that is not
JUnit XML counts as one failure. Prints "Total: N passed, N failed, N skipped" and exits 1 when
anything failed or nothing ran at all.
"""

import os
import sys
from xml.etree import ElementTree


def count(path):
    """(passed, failed, skipped) of one file."""
    passed = failed = skipped = 0
    try:
        root = ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, OSError) as error:
        print(f"count_results.py: {path}: {error}", file=sys.stderr)
        return 0, 1, 0
    for case in root.iter("testcase"):
        status = case.get("status", "")
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            failed += 1
            print(f"failed: {case.get('name')} ({os.path.basename(path)})")
        elif case.find("skipped") is not None or status in ("notrun", "disabled"):
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def main(argv):
    if len(argv) != 2:
        print("usage: count_results.py DIR", file=sys.stderr)
        return 2
    totals = [0, 0, 0]
    for name in sorted(os.listdir(argv[1])):
        if name.endswith(".xml"):
            for k, n in enumerate(count(os.path.join(argv[1], name))):
                totals[k] += n
    passed, failed, skipped = totals
    print(f"Total: {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
