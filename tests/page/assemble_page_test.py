"""Tests of scripts/assemble_page.py, the build's assembly of the page template, run as the build
runs it on small page folders made here.

    python3 assemble_page_test.py [--esbuild /usr/bin/esbuild] [unittest options]

The bundled script is run in Node (on PATH) to see that it runs, and in strict mode.
"""

import argparse
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
ASSEMBLE = os.path.join(REPO, "scripts", "assemble_page.py")
CHECK_POLICY = os.path.join(REPO, "tests", "browser", "check_page_policy.py")
ESBUILD = "esbuild"

POLICY = ("<META http-equiv=\"Content-Security-Policy\" content=\"script-src '@SCRIPT_HASH@'; "
          "object-src 'none'; base-uri 'none'\">")
# Comments on lines of their own (one over two lines, one indented) go with their lines; one
# inside a line goes alone.
PAGE_HTML = f"""<!DOCTYPE html>
<HTML>
<HEAD>
<!-- For developers,
     over two lines. -->
{POLICY}
  <!-- alone on its line -->
<STYLE>
@PAGE_STYLE@
</STYLE>
<SCRIPT>@PAGE_SCRIPT@</SCRIPT>
</HEAD>
<BODY><!-- inside a line --><P>kept</P>
<MAIN hidden><NOSCRIPT>
"""
PAGE_CSS = "body { color: black; }\n"
# The entry imports a module of a subfolder, as the page's script does; one string is not ASCII.
MAIN_JS = """import { arrow, strict } from "./model/text.js";
window.result = { arrow, strict, shown: show(2) };
function show(n) { return "x".repeat(n); }
"""
TEXT_JS = """export const arrow = "\u2192 \u00e9";
export const strict = (function () { return this === undefined; })();
"""


def run_assembly(page_dir, output, esbuild=None):
    return subprocess.run(
        [sys.executable, ASSEMBLE, "--page-dir", page_dir, "--output", output,
         "--esbuild", esbuild or ESBUILD],
        capture_output=True, text=True, check=False)


class AssemblyTest(unittest.TestCase):

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.page = os.path.join(scratch.name, "page")
        self.out_dir = os.path.join(scratch.name, "bin")
        self.output = os.path.join(self.out_dir, "source_normal.htm")
        self.write("page.html", PAGE_HTML)
        self.write("page.css", PAGE_CSS)
        self.write("script/main.js", MAIN_JS)
        self.write("script/model/text.js", TEXT_JS)

    def write(self, name, text, newline="\n"):
        path = os.path.join(self.page, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline=newline) as f:
            f.write(text)

    def read(self, name):
        with open(os.path.join(self.page, name), encoding="utf-8", newline="") as f:
            return f.read()

    def assemble(self):
        done = run_assembly(self.page, self.output)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.output, "rb") as f:
            data = f.read()
        self.assertTrue(data.isascii())
        return data.decode("ascii")

    def test_template_of_the_sources(self):
        for newline in ("\n", "\r\n"):
            with self.subTest(line_ends=repr(newline)):
                self.write("page.html", PAGE_HTML, newline)
                page = self.assemble()
                script = page.split("<SCRIPT>\n", 1)[1].split("</SCRIPT>", 1)[0]
                self.assertTrue(script.startswith('"use strict";\n(() => {'), script[:40])
                self.assertTrue(script.endswith("})();\n"), script[-40:])
                shape = re.sub(r"sha256-[A-Za-z0-9+/]+=*", "sha256-HASH",
                               page.replace(script, "SCRIPT"))
                expected = newline.join([
                    "<!DOCTYPE html>", "<HTML>", "<HEAD>",
                    POLICY.replace("@SCRIPT_HASH@", "sha256-HASH"),
                    "<STYLE>", PAGE_CSS + "</STYLE>", "<SCRIPT>\nSCRIPT</SCRIPT>", "</HEAD>",
                    "<BODY><P>kept</P>", "<MAIN hidden><NOSCRIPT>", ""])
                self.assertEqual(shape, expected)
                # The policy's hash is the one of this script (the browser tests' own check).
                checked = subprocess.run([sys.executable, CHECK_POLICY, self.output],
                                         capture_output=True, text=True, check=False)
                self.assertEqual(checked.returncode, 0, checked.stdout)
                # Nothing is left beside the template, which others may read.
                self.assertEqual(os.listdir(self.out_dir), ["source_normal.htm"])
                umask = os.umask(0)
                os.umask(umask)
                self.assertEqual(stat.S_IMODE(os.stat(self.output).st_mode), 0o666 & ~umask)

        # The script runs, strict as the modules were, its text escaped to ASCII as it was.
        ran = subprocess.run(
            ["node", "-e", "globalThis.window = globalThis; require('vm').runInThisContext("
             "require('fs').readFileSync(0, 'utf8')); console.log(JSON.stringify(window.result))"],
            input=script, capture_output=True, text=True, check=False)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(json.loads(ran.stdout),
                         {"arrow": "\u2192 \u00e9", "strict": True, "shown": "xx"})

    def test_faults_are_named_and_leave_the_template_as_it_was(self):
        def edit(name, old, new):
            return lambda: self.write(name, self.read(name).replace(old, new, 1))

        def append(name, text):
            return lambda: self.write(name, self.read(name) + text)

        cases = [
            ("no hash placeholder", edit("page.html", "@SCRIPT_HASH@", "sha256-x"),
             "@SCRIPT_HASH@ exactly once, not 0 times"),
            ("style placeholder inside a line",
             edit("page.html", "<STYLE>\n@PAGE_STYLE@\n</STYLE>", "<STYLE>@PAGE_STYLE@</STYLE>"),
             "@PAGE_STYLE@ on a line of its own exactly once, not 0 times"),
            ("two script placeholders", append("page.html", "<SCRIPT>@PAGE_SCRIPT@</SCRIPT>\n"),
             "<SCRIPT>@PAGE_SCRIPT@</SCRIPT> exactly once, not 2 times"),
            ("unknown placeholder", edit("page.html", "<P>kept", "<P>@TITLE@"),
             "holds @TITLE@, which is no placeholder"),
            ("comment without end", append("page.html", "<!-- open\n"), "has no end"),
            ("script syntax error", append("script/model/text.js", "export const x = ;\n"),
             "esbuild failed to bundle"),
            ("import of a missing module",
             append("script/main.js", 'import { y } from "./model/none.js";\nwindow.y = y;\n'),
             "esbuild failed to bundle"),
            ("non-ASCII styles", append("page.css", "/* caf\u00e9 */\n"),
             "page.css:2:7: U+00E9 is not ASCII"),
            ("non-ASCII page", edit("page.html", "<P>kept", "<P>k\u00e9pt"),
             "page.html:13:33: U+00E9 is not ASCII"),
            # esbuild escapes strings to ASCII but leaves a regular expression as it is.
            ("non-ASCII kept by esbuild", append("script/main.js", "window.r = /\u00e9+/u;\n"),
             "the bundled script:"),
            ("styles ending their element", append("page.css", "/* </style> */\n"),
             "holds </style"),
        ]
        original = {name: self.read(name) for name in
                    ("page.html", "page.css", "script/main.js", "script/model/text.js")}
        os.makedirs(self.out_dir)
        for title, change, message in cases:
            with self.subTest(title):
                for name, text in original.items():
                    self.write(name, text)
                change()
                with open(self.output, "w") as f:
                    f.write("earlier template\n")
                done = run_assembly(self.page, self.output)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertIn("assemble_page.py: error: ", done.stderr)
                with open(self.output) as f:
                    self.assertEqual(f.read(), "earlier template\n")
                self.assertEqual(os.listdir(self.out_dir), ["source_normal.htm"])

        with self.subTest("no esbuild"):
            done = run_assembly(self.page, self.output, esbuild=os.path.join(self.page, "none"))
            self.assertEqual(done.returncode, 1)
            self.assertIn("cannot run esbuild", done.stderr)
            self.assertIn("scripts/install_deps.sh", done.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--esbuild", default=ESBUILD)
    known, rest = parser.parse_known_args()
    ESBUILD = known.esbuild
    unittest.main(argv=[sys.argv[0]] + rest)
