#!/usr/bin/env python3
"""Converts the real exports of the samples folder, and exports made here in every encoding the
library reads, with the converter of one build (a command, run under an emulator for another
processor or under Wine) and with the reference library (the native Linux build), and checks
that both give the same page, byte for byte.

    pages_match_reference.py --reference-lib build/bin/libquillcore.so \
        --template build-s390x/bin/source_normal.htm --samples tests/data/samples \
        -- qemu-s390x -L /usr/s390x-linux-gnu build-s390x/bin/convert_file

The command is given IN PAGE TEMPLATE. Ends with "N passed, N failed"; exit status 1 when any
page differs, 77 (skipped) when there is no reference library to compare with.
"""

import argparse
import os
import subprocess
import sys
import tempfile

# Each reference page is made in a process of its own: the library numbers its folders on from
# where the call before left them, and starts afresh only when it is loaded anew.
REFERENCE_CHILD = r"""
import ctypes, os, sys
library = ctypes.CDLL(sys.argv[1])
convert = library.readAndWrite
convert.argtypes = [ctypes.c_char_p] * 3
convert.restype = ctypes.c_bool
sys.exit(0 if convert(*[os.fsencode(a) for a in sys.argv[2:5]]) else 1)
"""

SINGLE_BYTE_LABELS = [
    "ibm866", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
    "iso-8859-7", "iso-8859-8", "iso-8859-10", "iso-8859-13", "iso-8859-14", "iso-8859-15",
    "iso-8859-16", "koi8-r", "koi8-u", "macintosh", "windows-874", "windows-1250",
    "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
    "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic",
]
MULTI_BYTE_LABELS = ["gb18030", "big5", "euc-jp", "shift_jis", "euc-kr"]


def export(charset, titles):
    """An export whose every link has one of `titles` (bytes) as its title and in its address,
    inside a folder; declared in `charset`, or undeclared when it is None."""
    lines = [b"<!DOCTYPE NETSCAPE-Bookmark-file-1>"]
    if charset is not None:
        lines.append(b'<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=%s">'
                     % charset.encode())
    lines += [b"<TITLE>Bookmarks</TITLE>", b"<H1>Bookmarks</H1>", b"<DL><p>",
              b'    <DT><H3 ADD_DATE="1">Folder \xc3\xa9 \xe9</H3>', b"    <DL><p>"]
    for n, title in enumerate(titles):
        lines.append(b'        <DT><A HREF="http://example.com/%d/%s" ADD_DATE="1">%s</A>'
                     % (n, title, title))
    lines += [b"    </DL><p>", b"</DL><p>", b""]
    return b"\r\n".join(lines)


def high_bytes():
    """Every byte from 0x80 on, sixteen to a title."""
    return [bytes(range(start, start + 16)) for start in range(0x80, 0x100, 16)]


def byte_pairs():
    """A lead byte of every value from 0x81 on, each followed by every trail byte a double-byte
    encoding may take (and some it may not), one lead to a title; and a few four-byte
    sequences of GB18030."""
    trails = bytes(range(0x30, 0x3a)) + bytes(range(0x40, 0x7f)) + bytes(range(0x80, 0xff))
    titles = [b"".join(bytes([lead, trail]) for trail in trails) for lead in range(0x81, 0xff)]
    titles.append(b"\x81\x30\x81\x30 \x84\x31\xa4\x39 \xe3\x32\x9a\x35 \xfe\x39\xfe\x39 \x90\x30")
    return titles


def generated_exports():
    """(name, bytes) of the exports made here."""
    utf8 = ["caf\u00e9 \u00fcber", "\u65e5\u672c\u8a9e \u4e2d\u6587 \ud55c\uad6d\uc5b4",
            "\U0001f600 emoji", "\u0645\u0631\u062d\u0628\u0627 \u05e9\u05dc\u05d5\u05dd"]
    utf8_titles = [title.encode() for title in utf8]
    broken = [b"\xc3 \xe2\x82 \xf0\x9f\x98 \xed\xa0\x80 \xc0\x80 \xff"]
    yield "utf-8", export("utf-8", utf8_titles + broken)
    yield "undeclared-utf-8", export(None, utf8_titles)
    yield "undeclared-mixed", export(None, utf8_titles + high_bytes() + broken)
    for label in SINGLE_BYTE_LABELS:
        yield label, export(label, high_bytes())
    for label in MULTI_BYTE_LABELS:
        yield label, export(label, byte_pairs())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--reference-lib", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("command", nargs="+", help="the converter to check, given IN PAGE TEMPLATE")
    args = parser.parse_args()
    if not os.path.isfile(args.reference_lib):
        print("skipped: no reference library at %s (build the native build first)"
              % args.reference_lib)
        return 77

    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="quillmap-pages-") as work:
        inputs = []
        for name in sorted(os.listdir(args.samples)):
            if name.endswith(".html"):
                inputs.append((name, os.path.join(args.samples, name)))
        for name, data in generated_exports():
            path = os.path.join(work, "generated-%s.html" % name)
            with open(path, "wb") as file:
                file.write(data)
            inputs.append((name, path))
        template = os.path.abspath(args.template)
        for name, path in inputs:
            reference = os.path.join(work, "reference.htm")
            page = os.path.join(work, "page.htm")
            for stale in (reference, page):
                if os.path.exists(stale):
                    os.remove(stale)
            made = subprocess.run(
                [sys.executable, "-c", REFERENCE_CHILD, args.reference_lib, path, reference,
                 template], timeout=120).returncode == 0
            converted = subprocess.run(args.command + [path, page, template],
                                       timeout=600).returncode == 0
            if not made or not converted:
                problem = "the reference library failed" if not made else "the converter failed"
            else:
                with open(reference, "rb") as file:
                    want = file.read()
                with open(page, "rb") as file:
                    got = file.read()
                problem = None
                if got != want:
                    at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                              min(len(got), len(want)))
                    problem = "the pages differ from byte %d on (%d bytes against %d)" % (
                        at, len(got), len(want))
            if problem:
                failed += 1
                print("FAIL %s: %s" % (name, problem))
            else:
                passed += 1
                print("ok   %s" % name)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
