#!/usr/bin/env python3
"""Assembles the page template source_normal.htm from its sources in data/page.

    assemble_page.py --output build/bin/source_normal.htm [--page-dir data/page]
                     [--esbuild /usr/bin/esbuild]

The build runs it (data/CMakeLists.txt). From the page folder it reads:

  page.html       the HTML around the tree. Its HTML comments are for developers and stay out of
                  the template (a comment on lines of its own goes with its line end). It holds
                  three placeholders, each exactly once:
                    @SCRIPT_HASH@                   in the Content-Security-Policy: becomes
                                                    sha256-BASE64 of the script's text
                    @PAGE_STYLE@                    a line of its own: becomes the whole of page.css
                    <SCRIPT>@PAGE_SCRIPT@</SCRIPT>  becomes <SCRIPT>, a line end, the bundled
                                                    script, </SCRIPT>
  page.css        the styles.
  script/main.js  the script's entry, an ES module, bundled with the modules it imports by
                  esbuild into one classic script: an IIFE that runs in strict mode, as the
                  modules did, not minified.

The template is written in one go (a temporary file beside it, then renamed), so the library
never reads half of one. It must be ASCII: the library copies it byte for byte in front of
pages of any encoding. Any problem is named on standard error, with exit status 1.
"""

import argparse
import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

HASH_PLACEHOLDER = "@SCRIPT_HASH@"
STYLE_PLACEHOLDER = "@PAGE_STYLE@"
SCRIPT_PLACEHOLDER = "<SCRIPT>@PAGE_SCRIPT@</SCRIPT>"

# An HTML comment; with the blanks around it and its line end when it stands on lines of its own.
COMMENT = re.compile(r"<!--(?:(?!-->).)*-->", re.DOTALL)
COMMENT_LINES = re.compile(r"^[ \t]*<!--(?:(?!-->).)*-->[ \t]*(?:\r\n|\n|\r|\Z)",
                           re.DOTALL | re.MULTILINE)
# The style's placeholder is a line of its own, which the styles replace with their line ends.
STYLE_LINE = r"^" + re.escape(STYLE_PLACEHOLDER) + r"(?:\r\n|\n|\r)"
# The placeholders, found in one pass so that nothing put in is read again as a placeholder.
PLACEHOLDERS = re.compile("|".join(
    [re.escape(HASH_PLACEHOLDER), STYLE_LINE, re.escape(SCRIPT_PLACEHOLDER)]), re.MULTILINE)
ANY_PLACEHOLDER = re.compile(r"@[A-Z_]+@")


class AssemblyError(Exception):
    """What stops the assembly, said for the person who runs the build."""


def read_text(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise AssemblyError(f"cannot read {path}: {e.strerror}") from None
    return decode(data, path)


def decode(data, what):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise AssemblyError(f"{what} is not UTF-8 (byte {e.start})") from None


def check_ascii(text, what):
    """The template is ASCII: the library copies it in front of pages of any encoding."""
    for number, line in enumerate(text.splitlines(), 1):
        for column, char in enumerate(line, 1):
            if ord(char) > 0x7F:
                raise AssemblyError(
                    f"{what}:{number}:{column}: U+{ord(char):04X} is not ASCII; the template "
                    "must be ASCII (write it as a character reference in HTML, an escape in CSS "
                    "or JavaScript)")


def strip_comments(html, path):
    html = COMMENT_LINES.sub("", html)
    html = COMMENT.sub("", html)
    if "<!--" in html:
        raise AssemblyError(f"{path}: a comment <!-- has no end -->")
    return html


def script_hash(text):
    """The hash by which a Content-Security-Policy allows an inline script: sha256 of the
    script's text as the browser's parser sees it, UTF-8 with CR LF and lone CR read as LF."""
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    return "sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


def bundle(esbuild, page_dir, entry):
    # Run from the page folder: the bundle names each module by its path from there (in a
    # comment above the module's code), the same in every checkout and build folder.
    command = [esbuild, entry, "--bundle", "--format=iife", "--charset=ascii",
               '--banner:js="use strict";', "--log-level=warning"]
    try:
        done = subprocess.run(command, cwd=page_dir, stdout=subprocess.PIPE, check=False)
    except OSError as e:
        raise AssemblyError(f"cannot run esbuild ({esbuild}): {e.strerror}; "
                            "scripts/install_deps.sh installs it (Debian's package esbuild)") from None
    if done.returncode != 0:
        raise AssemblyError(f"esbuild failed to bundle {os.path.join(page_dir, entry)} "
                            f"(exit status {done.returncode}; its messages are above)")
    script = decode(done.stdout, "esbuild's bundle")
    if not script.strip():
        raise AssemblyError(f"esbuild made an empty bundle of {os.path.join(page_dir, entry)}")
    if not script.endswith("\n"):
        script += "\n"
    check_ascii(script, "the bundled script")
    # Inside <SCRIPT> the parser ends the element at the first "</script", and "<!--" would
    # change how it reads what follows.
    for text in ("</script", "<!--"):
        if text in script.lower():
            raise AssemblyError(f'the bundled script holds "{text}", which would end or change '
                                "the <SCRIPT> element it is put in; write it another way "
                                '(for example "<\\/script" in a string)')
    return script


def assemble(html, css, script, html_path, css_path):
    html = strip_comments(html, html_path)
    counts = {HASH_PLACEHOLDER: html.count(HASH_PLACEHOLDER),
              STYLE_PLACEHOLDER: len(re.findall(STYLE_LINE, html, re.MULTILINE)),
              SCRIPT_PLACEHOLDER: html.count(SCRIPT_PLACEHOLDER)}
    for placeholder, count in counts.items():
        if count != 1:
            where = " on a line of its own" if placeholder == STYLE_PLACEHOLDER else ""
            raise AssemblyError(f"{html_path} must hold {placeholder}{where} exactly once, "
                                f"not {count} times")
    if re.search(r"</style", css, re.IGNORECASE):
        raise AssemblyError(f"{css_path} holds </style, which would end the <STYLE> element")
    if css and not css.endswith(("\n", "\r")):
        css += "\n"
    script_text = "\n" + script
    parts = {HASH_PLACEHOLDER: script_hash(script_text),
             SCRIPT_PLACEHOLDER: "<SCRIPT>" + script_text + "</SCRIPT>"}

    def fill(match):
        found = match.group(0)
        return css if found.startswith(STYLE_PLACEHOLDER) else parts[found]

    page = PLACEHOLDERS.sub(fill, html)
    left = ANY_PLACEHOLDER.search(PLACEHOLDERS.sub("", html))
    if left:
        raise AssemblyError(f"{html_path} holds {left.group(0)}, which is no placeholder of the "
                            f"page (there are {HASH_PLACEHOLDER}, {STYLE_PLACEHOLDER} and "
                            f"{SCRIPT_PLACEHOLDER})")
    return page


def write_atomically(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".",
                                     suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        # mkstemp makes the file readable by its owner only; the template is an ordinary file.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def main(argv):
    parser = argparse.ArgumentParser(
        description="Assembles the page template source_normal.htm from data/page.")
    parser.add_argument("--output", required=True, help="the template to write")
    parser.add_argument("--page-dir", default=os.path.join(REPO, "data", "page"),
                        help="the folder of page.html, page.css and script/main.js "
                             "(default: data/page of this checkout)")
    parser.add_argument("--esbuild", default="esbuild", help="the esbuild program (default: from PATH)")
    args = parser.parse_args(argv[1:])

    html_path = os.path.join(args.page_dir, "page.html")
    css_path = os.path.join(args.page_dir, "page.css")
    try:
        html = read_text(html_path)
        css = read_text(css_path)
        check_ascii(html, html_path)
        check_ascii(css, css_path)
        script = bundle(args.esbuild, args.page_dir, os.path.join("script", "main.js"))
        page = assemble(html, css, script, html_path, css_path)
        check_ascii(page, args.output)
        write_atomically(args.output, page.encode("ascii"))
    except AssemblyError as e:
        sys.stderr.write(f"assemble_page.py: error: {e}\n")
        return 1
    except OSError as e:
        sys.stderr.write(f"assemble_page.py: error: cannot write {args.output}: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
