#!/usr/bin/env python3
"""Generate the library's decoding tables from the WHATWG Encoding Standard's data.

    python3 scripts/make_encoding_tables.py ENCODING_DIR [OUTPUT]

ENCODING_DIR holds the standard's label table (encodings.json) and its index files
(index-*.txt), unchanged. OUTPUT defaults to generator/encoding_tables.cpp, which is
committed, so that a build needs neither this script nor the data. Only the standard
library is used, and the output is byte-for-byte the same on every run.

The declarations the output fills are in generator/encoding.h; the order of the
single-byte encodings there and in SINGLE_BYTE below must agree.
"""

import json
import os
import sys

# The standard's encoding names, by the enumerator of generator/encoding.h that stands for
# each. Single-byte encodings in the order of the enumeration.
SINGLE_BYTE = [
    ("IBM866", "Ibm866", "ibm866"),
    ("ISO-8859-2", "Iso8859_2", "iso-8859-2"),
    ("ISO-8859-3", "Iso8859_3", "iso-8859-3"),
    ("ISO-8859-4", "Iso8859_4", "iso-8859-4"),
    ("ISO-8859-5", "Iso8859_5", "iso-8859-5"),
    ("ISO-8859-6", "Iso8859_6", "iso-8859-6"),
    ("ISO-8859-7", "Iso8859_7", "iso-8859-7"),
    ("ISO-8859-8", "Iso8859_8", "iso-8859-8"),
    ("ISO-8859-10", "Iso8859_10", "iso-8859-10"),
    ("ISO-8859-13", "Iso8859_13", "iso-8859-13"),
    ("ISO-8859-14", "Iso8859_14", "iso-8859-14"),
    ("ISO-8859-15", "Iso8859_15", "iso-8859-15"),
    ("ISO-8859-16", "Iso8859_16", "iso-8859-16"),
    ("KOI8-R", "Koi8R", "koi8-r"),
    ("KOI8-U", "Koi8U", "koi8-u"),
    ("macintosh", "Macintosh", "macintosh"),
    ("windows-874", "Windows874", "windows-874"),
    ("windows-1250", "Windows1250", "windows-1250"),
    ("windows-1251", "Windows1251", "windows-1251"),
    ("windows-1252", "Windows1252", "windows-1252"),
    ("windows-1253", "Windows1253", "windows-1253"),
    ("windows-1254", "Windows1254", "windows-1254"),
    ("windows-1255", "Windows1255", "windows-1255"),
    ("windows-1256", "Windows1256", "windows-1256"),
    ("windows-1257", "Windows1257", "windows-1257"),
    ("windows-1258", "Windows1258", "windows-1258"),
    ("x-mac-cyrillic", "XMacCyrillic", "x-mac-cyrillic"),
]

# Every other encoding of the label table: the enumerator a META naming it stands for, or None
# for the encodings not decoded here (their labels are left out of the table).
OTHER = {
    "UTF-8": "Utf8",
    "ISO-8859-8-I": "Iso8859_8",  # decodes exactly as ISO-8859-8
    "GBK": "Gb18030",  # the standard's GBK decoder is its gb18030 decoder
    "gb18030": "Gb18030",
    "Big5": "Big5",
    "EUC-JP": "EucJp",
    "Shift_JIS": "ShiftJis",
    "EUC-KR": "EucKr",
    "UTF-16BE": "Utf8",  # HTML reads a META naming UTF-16 as UTF-8
    "UTF-16LE": "Utf8",
    "x-user-defined": "Windows1252",  # and x-user-defined as windows-1252
    "ISO-2022-JP": None,
    "replacement": None,
}

# Labels that real exports carry and the standard does not know.
EXTRA_LABELS = [("x-mac-system", "Macintosh")]  # classic Mac OS's system encoding, MacRoman


def read_index(directory, name):
    """The index file index-NAME.txt as a dict of pointer to code point."""
    index = {}
    with open(os.path.join(directory, "index-%s.txt" % name), encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            index[int(fields[0])] = int(fields[1], 16)
    return index


def c_array(ctype, name, values, per_line):
    lines = ["const %s %s[] = {" % (ctype, name)]
    for start in range(0, len(values), per_line):
        lines.append("    " + ",".join(str(v) for v in values[start : start + per_line]) + ",")
    lines.append("};")
    lines.append("const std::size_t %sSize = %d;" % (name, len(values)))
    return lines


def dense(index, bits):
    """An index as a list by pointer, 0 where a pointer has no code point."""
    values = [0] * (max(index) + 1)
    for pointer, code_point in index.items():
        if code_point == 0 or code_point >= 1 << bits:
            sys.exit("a code point that the table cannot hold: %d" % code_point)
        values[pointer] = code_point
    return values


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    directory = sys.argv[1]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[2] if len(sys.argv) == 3 else os.path.join(root, "generator",
                                                                 "encoding_tables.cpp")

    with open(os.path.join(directory, "encodings.json"), encoding="utf-8") as f:
        groups = json.load(f)
    enumerator = {name: enum for name, enum, _ in SINGLE_BYTE}
    enumerator.update(OTHER)
    labels = {}
    for group in groups:
        for encoding in group["encodings"]:
            name = encoding["name"]
            if name not in enumerator:
                sys.exit("an encoding this script does not know: %s" % name)
            if enumerator[name] is None:
                continue
            for label in encoding["labels"]:
                labels[label.strip().lower()] = enumerator[name]
    for label, enum in EXTRA_LABELS:
        if label in labels:
            sys.exit("the standard now knows %s" % label)
        labels[label] = enum

    out = [
        "// Generated by scripts/make_encoding_tables.py from the WHATWG Encoding Standard's",
        "// label table and index files (https://encoding.spec.whatwg.org/, licence CC BY 4.0,",
        "// portions in source code under the BSD 3-Clause License). Do not edit: change the",
        "// script and run it again.",
        "// clang-format off",
        '#include "encoding.h"',
        "",
        "const EncodingLabel kEncodingLabels[] = {",
    ]
    for label in sorted(labels):
        out.append('    {"%s", Encoding::%s},' % (label, labels[label]))
    out.append("};")
    out.append("const std::size_t kEncodingLabelCount = %d;" % len(labels))
    out.append("")

    out.append("const std::uint16_t kSingleByteTables[kSingleByteEncodings][128] = {")
    for name, enum, file_name in SINGLE_BYTE:
        index = read_index(directory, file_name)
        values = [index.get(pointer, 0) for pointer in range(128)]
        out.append("    // %s" % name)
        out.append("    {")
        for start in range(0, 128, 16):
            out.append("        " + ",".join(str(v) for v in values[start : start + 16]) + ",")
        out.append("    },")
    out.append("};")
    out.append("")

    for ctype, name, file_name, bits in [
        ("std::uint16_t", "kIndexJis0208", "jis0208", 16),
        ("std::uint16_t", "kIndexJis0212", "jis0212", 16),
        ("std::uint16_t", "kIndexEucKr", "euc-kr", 16),
        ("std::uint16_t", "kIndexGb18030", "gb18030", 16),
        ("std::uint32_t", "kIndexBig5", "big5", 32),
    ]:
        out.extend(c_array(ctype, name, dense(read_index(directory, file_name), bits), 16))
        out.append("")

    ranges = sorted(read_index(directory, "gb18030-ranges").items())
    out.append("const Gb18030Range kGb18030Ranges[] = {")
    for start in range(0, len(ranges), 6):
        out.append("    " + " ".join("{%d,%d}," % r for r in ranges[start : start + 6]))
    out.append("};")
    out.append("const std::size_t kGb18030RangeCount = %d;" % len(ranges))

    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
