"""What the package tests share: the list of checks with their report, the installed Linux
tree's checks, the desktop entry's reading, the end-to-end run of an installed program (Linux or
Windows under Wine), the installed command's run, the check that no test fixture ships, and a
Wine prefix of a test's own."""

import ctypes
import hashlib
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import traceback
from xml.etree import ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
RUN_E2E = os.path.join(REPO, "tests", "e2e", "run_e2e.py")
DATA_FILES = ("source_normal.htm", "folder1.gif", "folder2.gif")
ICON_SIZES = (16, 32, 48, 64, 128, 256)
# What the end-to-end run checks of an installed program: its window, and dropped exports
# converted (one real, one with folders, and the real one from folders named in any script).
E2E_SCENARIOS = ("caption", "real export", "folders open and closed", "any script")

REAL_EXPORT = os.path.join(REPO, "tests", "data", "samples", "chrome-1.html")

# The Windows programs, and the files of the Windows packages (the .zip's folder, and what the
# setup program installs beside its uninstaller).
WINE_DIR = "/usr/lib/wine"
WINE = os.path.join(WINE_DIR, "wine64")
WINESERVER = os.path.join(WINE_DIR, "wineserver")
WINDOWS_PROGRAMS = ("quillmapgen.exe", "quillmap.exe", "quillcore.dll")
WINDOWS_FILES = set(WINDOWS_PROGRAMS) | set(DATA_FILES) | {"readme.txt", "LICENSE.txt"}

# The Linux install under its prefix: (path, executable).
LINUX_FILES = [
    ("bin/quillmapgen", True),
    ("bin/quillmap", True),
    ("lib/quillmap/quillmapgen", True),
    ("lib/quillmap/quillmap", True),
    ("share/man/man1/quillmap.1.gz", False),
    ("share/man/man1/quillmapgen.1.gz", False),
    ("share/doc/quillmap/copyright", False),
    ("share/doc/quillmap/changelog.gz", False),
    ("lib/quillmap/libquillcore.so", None),
    ("share/applications/quillmapgen.desktop", False),
] + [("share/quillmap/" + name, False) for name in DATA_FILES] + [
    ("share/icons/hicolor/%dx%d/apps/quillmapgen.png" % (n, n), False) for n in ICON_SIZES]


class Failure(Exception):
    """A check did not hold."""


class Checks:
    """Runs checks in order, prints one line each and a final "N passed, N failed". Where
    QUILLMAP_JUNIT names a file, the results are written there too, as JUnit XML (the test
    script counts them from it)."""

    def __init__(self):
        self.outcomes = []  # (title, None when it passed, or why it failed)

    def run(self, title, check, *args):
        try:
            check(*args)
        except Failure as e:
            self.fail(title, e)
            return False
        except Exception:
            self.fail(title, traceback.format_exc().strip())
            return False
        self.outcomes.append((title, None))
        print("PASS  %s" % title, flush=True)
        return True

    def fail(self, title, reason):
        self.outcomes.append((title, str(reason)))
        print("FAIL  %s: %s" % (title, reason), flush=True)

    def finish(self):
        failed = sum(1 for _, reason in self.outcomes if reason is not None)
        passed = len(self.outcomes) - failed
        print("%d passed, %d failed" % (passed, failed), flush=True)
        if os.environ.get("QUILLMAP_JUNIT"):
            self.write_junit(os.environ["QUILLMAP_JUNIT"])
        return 0 if failed == 0 and passed > 0 else 1

    def write_junit(self, path):
        suite = ElementTree.Element("testsuite", name=os.path.basename(sys.argv[0]),
                                    tests=str(len(self.outcomes)))
        for title, reason in self.outcomes:
            case = ElementTree.SubElement(suite, "testcase", name=title)
            if reason is not None:
                ElementTree.SubElement(case, "failure", message=reason[:2000])
        ElementTree.ElementTree(suite).write(path, encoding="utf-8", xml_declaration=True)


def run(args, timeout=300, check=True, **kwargs):
    """Runs a command; its output (stdout and stderr together) as text. Fails on a non-zero
    exit when `check`."""
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=timeout, **kwargs)
    out = result.stdout.decode(errors="replace")
    if check and result.returncode != 0:
        raise Failure("%s exited with %d:\n%s" % (" ".join(args), result.returncode,
                                                  out.strip()[-3000:]))
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def png_size(path):
    data = read(path)[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise Failure("%s is no PNG" % path)
    return struct.unpack(">II", data[16:24])


def built_data_dir(package):
    """The bin folder of the build that made a package: CPack writes it into that build's
    packages/ folder, and the bin folder holds the template (assembled by the build) and the
    pictures that the package must hold."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(package))), "bin")


def check_linux_tree(prefix, data_dir, listed=None):
    """The files of a Linux install under `prefix`: all there with their modes, the data equal
    to the build's (the template and pictures in its bin folder, `data_dir`), the icons at their
    sizes. `listed`, when given, is the set of paths the install recorded (an install manifest,
    dpkg -L): it must hold exactly these files."""
    problems = []
    expected = {os.path.join(prefix, path) for path, _ in LINUX_FILES}
    for path, executable in LINUX_FILES:
        full = os.path.join(prefix, path)
        if not os.path.isfile(full):
            problems.append("missing %s" % full)
            continue
        if executable is not None and os.access(full, os.X_OK) != executable:
            problems.append("%s is %sexecutable" % (full, "not " if executable else ""))
    command = os.path.join(prefix, "bin", "quillmap")
    if not os.path.islink(command) or os.readlink(command) != "../lib/quillmap/quillmap":
        problems.append("%s is no link to ../lib/quillmap/quillmap" % command)
    for name in DATA_FILES:
        full = os.path.join(prefix, "share/quillmap", name)
        if os.path.isfile(full) and read(full) != read(os.path.join(data_dir, name)):
            problems.append("%s differs from %s" % (full, os.path.join(data_dir, name)))
    for n in ICON_SIZES:
        full = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/quillmapgen.png" % (n, n))
        if os.path.isfile(full) and png_size(full) != (n, n):
            problems.append("%s is %dx%d" % ((full,) + png_size(full)))
    if listed is not None:
        files = {p for p in listed if not os.path.isdir(p)}
        if files != expected:
            problems.append("the install holds %s more and %s fewer than expected" % (
                sorted(files - expected), sorted(expected - files)))
    if problems:
        raise Failure("; ".join(problems))


def desktop_entry(path):
    """The keys of the [Desktop Entry] group, with string escapes undone."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    unescaped = {}
    for key, value in entry.items():
        out, i = [], 0
        while i < len(value):
            if value[i] == "\\" and i + 1 < len(value):
                out.append({"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(value[i + 1],
                                                                          value[i + 1]))
                i += 2
            else:
                out.append(value[i])
                i += 1
        unescaped[key] = "".join(out)
    return unescaped


def exec_command(entry):
    """The Exec key as a command line: quoting as the desktop entry format has it, no field
    codes expected."""
    args = shlex.split(entry["Exec"].replace("%%", "\0"))
    return [a.replace("\0", "%") for a in args]


def check_desktop_entry(path, launcher, data_dir):
    """desktop-file-validate accepts it; it starts `launcher` in `data_dir`, with the installed
    icon's name."""
    out = run(["desktop-file-validate", path], check=False)
    if out.strip():  # it prints errors, warnings and hints alike
        raise Failure("desktop-file-validate: %s" % out.strip())
    entry = desktop_entry(path)
    if exec_command(entry) != [launcher]:
        raise Failure("Exec is %r, not %r" % (entry.get("Exec"), launcher))
    if entry.get("Path") != data_dir:
        raise Failure("Path is %r, not %r" % (entry.get("Path"), data_dir))
    if entry.get("Icon") != "quillmapgen" or entry.get("Type") != "Application":
        raise Failure("Icon %r, Type %r" % (entry.get("Icon"), entry.get("Type")))


def e2e(command, cwd, data_dir, reference_lib):
    """Runs the end-to-end scenarios on `command` started in `cwd`."""
    args = [sys.executable, RUN_E2E, "--program", "linux", "--command"] + list(command) + [
        "--cwd", cwd, "--bin-dir", data_dir, "--reference-lib", reference_lib]
    for scenario in E2E_SCENARIOS:
        args += ["--only", scenario]
    out = run(args, timeout=300, check=False)
    summary = "%d passed, 0 failed" % len(E2E_SCENARIOS)
    if summary not in out:
        raise Failure("the end-to-end run did not pass all %d scenarios:\n    %s" % (
            len(E2E_SCENARIOS), out.strip().replace("\n", "\n    ")))


def e2e_wine(folder, reference_lib, env):
    """Runs the end-to-end scenarios on quillmapgen.exe started in `folder` under Wine, in the
    prefix that `env` names."""
    args = [sys.executable, RUN_E2E, "--program", "wine", "--bin-dir", folder,
            "--reference-lib", reference_lib]
    for scenario in E2E_SCENARIOS:
        args += ["--only", scenario]
    out = run(args, timeout=600, check=False, env=env)
    if "%d passed, 0 failed" % len(E2E_SCENARIOS) not in out:
        raise Failure("the end-to-end run did not pass all %d scenarios:\n    %s" % (
            len(E2E_SCENARIOS), out.strip().replace("\n", "\n    ")))


def wine_env(prefix, **more):
    """The environment for Wine in `prefix`: quiet, without Mono and Gecko, and without
    winemenubuilder, which would copy the prefix's shortcuts into this machine's own menus."""
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d", **more)


def make_prefix(work, **more):
    """A new Wine prefix in `work`, made without a display; `more` are variables for Wine, such
    as HOME (Wine links the prefix's Documents and Desktop to the home folder)."""
    prefix = os.path.join(work, "wineprefix")
    env = wine_env(prefix, **more)
    env.pop("DISPLAY", None)
    run([WINE, "wineboot", "--init"], env=env, timeout=300)
    # Let that session end before a program starts in another, with a display.
    run([WINESERVER, "-w"], env=env, timeout=300)
    return prefix


def reference_page(library, bookmarks, template):
    """The page that the conversion library at `library` makes of `bookmarks` with
    `template`, in a load of its own."""
    work = tempfile.mkdtemp(prefix="quillmap-reference-")
    try:
        page = os.path.join(work, "page.htm")
        convert = ctypes.CDLL(library).readAndWrite
        convert.restype = ctypes.c_bool
        if not convert(bookmarks.encode(), page.encode(), template.encode()):
            raise Failure("the reference library did not convert %s" % bookmarks)
        return read(page)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_command(command, data_dir, reference_lib, runner=(), env=None):
    """The installed command `command` (started through `runner`, such as Wine), from a folder
    that holds no template: a real export named with spaces converts into the page that the
    reference library makes with the installed template, and a missing file among the FILEs is
    named on standard error with exit status 1."""
    work = tempfile.mkdtemp(prefix="quillmap-command-")
    try:
        export = os.path.join(work, "my bookmarks.html")
        shutil.copyfile(REAL_EXPORT, export)
        result = subprocess.run(list(runner) + [command, "-v", "my bookmarks.html", "gone.html"],
                                cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=300, env=env)
        err = result.stderr.decode(errors="replace")
        out = result.stdout.decode(errors="replace")
        if result.returncode != 1 or err != "quillmap: gone.html: no such file\n":
            raise Failure("exit status %d, standard error %r" % (result.returncode, err))
        if not out.rstrip("\r\n").endswith("Quillmap.htm: 18 links, 7 folders"):
            raise Failure("-v printed %r" % out)
        page = os.path.join(work, "Quillmap", "Quillmap.htm")
        if not os.path.isfile(page):
            raise Failure("no page at %s" % page)
        expected = reference_page(reference_lib, export, os.path.join(data_dir, DATA_FILES[0]))
        if read(page) != expected:
            raise Failure("%s differs from the reference library's page" % page)
        for picture in DATA_FILES[1:]:
            if read(os.path.join(work, "Quillmap", picture)) != read(
                    os.path.join(data_dir, picture)):
                raise Failure("Quillmap/%s differs from the installed one" % picture)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_no_fixture(files):
    """No file of `files` (path: bytes) is one of the tests' fixtures, which keep licences of
    their own (tests/data/samples/SOURCES.md)."""
    fixtures = {}
    for folder, _, names in os.walk(os.path.join(REPO, "tests")):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.getsize(path) > 0:
                fixtures[hashlib.sha256(read(path)).hexdigest()] = os.path.relpath(path, REPO)
    shipped = ["%s (%s)" % (path, fixtures[hashlib.sha256(data).hexdigest()])
               for path, data in sorted(files.items())
               if hashlib.sha256(data).hexdigest() in fixtures]
    if shipped:
        raise Failure("test fixtures in the package: %s" % ", ".join(shipped))
