#!/usr/bin/env python3
"""The Windows setup program as a user and an administrator meet it, under Wine in a prefix of
this run's own (with a home folder of its own, to which Wine links the user's Documents and
Desktop): a 64-bit program that asks for no administrator; a silent install (/S) of the .zip's
files and an uninstaller into %LOCALAPPDATA%\\Programs\\Quillmap, with a Start menu shortcut that
starts the program in that folder with its icon, no desktop shortcut, and an entry among the
user's installed programs; the installed program's resources, its window at four display scales
with its text read by OCR, its window converting dropped files (under Xvfb, by run_e2e.py) and
the installed command converting a file; installing again, which replaces the installation where
it is; the silent uninstall that the entry names, which leaves nothing of it but the pages
converted meanwhile; and the setup program with its window (under Xvfb), showing the licence
first and installing as a user goes through its pages.

    test_installer.py --installer build-win/packages/quillmap-0.1.0-windows-x64-setup.exe \\
                      --reference-lib build/bin/libquillcore.so
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

from common import DATA_FILES, REAL_EXPORT, REPO, WINDOWS_FILES, WINE, WINESERVER, Checks, \
    Failure, built_data_dir, check_command, e2e_wine, make_prefix, read, run, wine_env

NAME = "Quillmap"
UNINSTALLER = "Uninstall.exe"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + NAME
E2E_DIR = os.path.join(REPO, "tests", "e2e")
CHECK_RESOURCES = os.path.join(E2E_DIR, "check_resources.py")
RUN_WINE_DPI = os.path.join(E2E_DIR, "run_wine_dpi.py")
# What the licence page must show, read by OCR.
LICENCE_WORDS = ("MIT License", "Permission is hereby granted, free of charge")
# Where an administrator may point the first installation, for the next to find it there.
ELSEWHERE = "C:\\Apps\\Quillmap"


def pe_machine(path):
    """The machine field of a PE file's header (0x8664 for x86-64)."""
    data = read(path)
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[offset:offset + 4] != b"PE\0\0":
        raise Failure("%s is no PE file" % path)
    return struct.unpack_from("<H", data, offset + 4)[0]


def check_setup_program(path):
    """64-bit, and its manifest asks for the invoker's rights (wrestool, from icoutils)."""
    if pe_machine(path) != 0x8664:
        raise Failure("the machine is 0x%04x, not x86-64 (0x8664)" % pe_machine(path))
    manifest = run(["wrestool", "-x", "--raw", "--type=24", path]).encode()
    levels = [e.get("level") for e in ElementTree.fromstring(manifest).iter()
              if e.tag.endswith("}requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        raise Failure("the manifest's requestedExecutionLevel is %s, not asInvoker" % levels)


def read_shortcut(path):
    """The target, working folder and icon location of a shell link (.lnk), as Windows stores
    them: a header, an ID list, the link info with the target's local path, then the strings."""
    data = read(path)
    header_size, flags = struct.unpack_from("<I", data, 0)[0], struct.unpack_from("<I", data, 20)[0]
    if header_size != 0x4C:
        raise Failure("%s is no shell link" % path)
    icon_index = struct.unpack_from("<i", data, 56)[0]
    has_id_list, has_link_info, unicode = flags & 0x1, flags & 0x2, flags & 0x80
    pos = header_size
    if has_id_list:
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if has_link_info:
        size, info_header_size, _, _, base_path_offset = struct.unpack_from("<5I", data, pos)
        if info_header_size >= 0x24:  # a Unicode copy of the path
            start = pos + struct.unpack_from("<I", data, pos + 0x1C)[0]
            end = start
            while data[end:end + 2] != b"\0\0":
                end += 2
            target = data[start:end].decode("utf-16-le")
        else:
            start = pos + base_path_offset
            target = data[start:data.index(b"\0", start)].decode("latin-1")
        pos += size
    # The strings follow in this order, each there when its flag is set.
    strings = {}
    for name, bit in (("name", 0x4), ("relative path", 0x8), ("working folder", 0x10),
                      ("arguments", 0x20), ("icon", 0x40)):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            width = 2 if unicode else 1
            raw = data[pos:pos + count * width]
            # Wine counts the terminating NUL in, Windows does not.
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            pos += count * width
    return {"target": target, "working folder": strings.get("working folder"),
            "arguments": strings.get("arguments", ""), "icon": strings.get("icon"),
            "icon index": icon_index}


def tree(*folders):
    """Every file and folder under `folders` (links not followed, hidden ones left out: the
    settings that openbox and Wine keep in the home folder), as full paths."""
    found = set()
    for top in folders:
        for folder, dirs, files in os.walk(top):
            dirs[:] = [name for name in dirs if not name.startswith(".")]
            found.update(os.path.join(folder, name) for name in dirs + files
                         if not name.startswith("."))
    return found


class Wine:
    """The prefix of this run, its user's folders, and the programs run in it."""

    def __init__(self, work):
        self.home = os.path.join(work, "home")
        os.makedirs(self.home)
        self.prefix = make_prefix(work, HOME=self.home)
        self.env = wine_env(self.prefix, HOME=self.home)
        self.env.pop("DISPLAY", None)
        shown = self.run("cmd", "/c",
                         "echo %LOCALAPPDATA%&echo %APPDATA%&echo %USERPROFILE%&echo %TEMP%")
        local, roaming, profile, self.temp = shown.split()[-4:]  # no spaces in them under Wine
        self.default_folder = local + "\\Programs\\" + NAME
        self.start_menu_link = roaming + "\\Microsoft\\Windows\\Start Menu\\Programs\\%s.lnk" % NAME
        self.desktop_link = profile + "\\Desktop\\%s.lnk" % NAME
        self.documents = profile + "\\Documents"

    def run(self, *args, timeout=120):
        """Runs a program in the prefix and waits for every process it started to end (the
        uninstaller goes on in a copy of itself after the first one has ended)."""
        out = run([WINE] + list(args), env=self.env, timeout=timeout)
        run([WINESERVER, "-w"], env=self.env, timeout=timeout)
        return out

    def unix(self, path):
        """The path on this machine of a path on drive C:."""
        if not path[:3].upper() == "C:\\":
            raise Failure("%r is not on drive C:" % path)
        return os.path.join(self.prefix, "drive_c", *path[3:].split("\\"))

    def registry_key(self, key):
        """The values of a registry key (name: data as `reg query` shows it), or None when there
        is no such key."""
        result = subprocess.run([WINE, "reg", "query", key], env=self.env, timeout=60,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            return None
        return dict(re.findall(r"^    (.+?)    REG_\w+    (.*?)\r?$",
                               result.stdout.decode(errors="replace"), re.MULTILINE))

    def registry_mentions(self, word):
        """The lines of the user's registry (HKCU) that mention `word`."""
        exported = os.path.join(self.home, "hkcu.reg")
        # Wine's drive Z: is this machine's root folder.
        self.run("reg", "export", "HKCU", "Z:" + exported.replace("/", "\\"), "/y")
        text = read(exported).decode("utf-16")
        os.remove(exported)
        return [line for line in text.splitlines() if word.lower() in line.lower()]


def check_installed_files(wine, folder, data_dir):
    """The .zip's files and the uninstaller, the data equal to the build's, the licence as the
    repository's with CR LF line ends."""
    files = set(os.listdir(wine.unix(folder)))
    if files != WINDOWS_FILES | {UNINSTALLER}:
        raise Failure("%s holds %s, not %s" % (folder, sorted(files),
                                               sorted(WINDOWS_FILES | {UNINSTALLER})))
    for name in DATA_FILES:
        if read(os.path.join(wine.unix(folder), name)) != read(os.path.join(data_dir, name)):
            raise Failure("%s differs from %s" % (name, os.path.join(data_dir, name)))
    licence = read(os.path.join(wine.unix(folder), "LICENSE.txt"))
    if licence != read(os.path.join(REPO, "LICENSE")).replace(b"\n", b"\r\n"):
        raise Failure("LICENSE.txt is not LICENSE with CR LF line ends")


def check_shortcuts(wine, folder):
    """The Start menu's shortcut starts quillmapgen.exe in its folder, with its icon; there is no
    desktop shortcut."""
    if not os.path.isfile(wine.unix(wine.start_menu_link)):
        raise Failure("no shortcut %s" % wine.start_menu_link)
    program = folder + "\\quillmapgen.exe"
    expected = {"target": program, "working folder": folder, "arguments": "", "icon": program,
                "icon index": 0}
    link = read_shortcut(wine.unix(wine.start_menu_link))
    if {k: (v.lower() if isinstance(v, str) else v) for k, v in link.items()} != {
            k: (v.lower() if isinstance(v, str) else v) for k, v in expected.items()}:
        raise Failure("the shortcut holds %s, not %s" % (link, expected))
    if os.path.lexists(wine.unix(wine.desktop_link)):
        raise Failure("a desktop shortcut %s, which nobody asked for" % wine.desktop_link)


def check_registry_entry(wine, folder, version):
    values = wine.registry_key(UNINSTALL_KEY)
    if values is None:
        raise Failure("no key %s" % UNINSTALL_KEY)
    uninstaller = '"%s\\%s"' % (folder, UNINSTALLER)
    size = sum(os.path.getsize(os.path.join(wine.unix(folder), name))
               for name in os.listdir(wine.unix(folder)))
    expected = {
        "DisplayName": NAME, "DisplayVersion": version, "Publisher": NAME,
        "DisplayIcon": folder + "\\quillmapgen.exe,0", "InstallLocation": folder,
        "UninstallString": uninstaller, "QuietUninstallString": uninstaller + " /S",
        "NoModify": "0x1", "NoRepair": "0x1",
    }
    wrong = {name: values.get(name) for name in expected if values.get(name) != expected[name]}
    if wrong:
        raise Failure("%s holds %s where %s were expected" % (
            UNINSTALL_KEY, wrong, {name: expected[name] for name in wrong}))
    # In KiB: the folder's size, rounded either way.
    estimated = int(values.get("EstimatedSize", "0"), 16)
    if estimated not in (size // 1024, -(-size // 1024)):
        raise Failure("EstimatedSize is %d KiB; the folder holds %d bytes" % (estimated, size))


def install_through_pages(wine, work, installer, data_dir, version):
    """The setup program with its window, under Xvfb, as a user goes through it with Enter: the
    licence on its first page (read by OCR), then I Agree, Next (with nothing ticked), Install
    and Close."""
    sys.path.insert(0, E2E_DIR)
    from run_e2e import XSession, simplify, wait_until
    xs = XSession(work)
    proc = None
    try:
        env = dict(wine.env, DISPLAY=xs.name)
        proc = subprocess.Popen([WINE, installer], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

        def setup_window():  # its caption ends in a space
            found = [w for w in xs.clients() if (xs.name_of(w) or "").strip() == NAME + " Setup"]
            return found[0] if found else None
        window = wait_until(setup_window, 90, "the setup program's window", 0.2)
        xs.wait_painted(window)
        shot = os.path.join(work, "licence.png")
        x, y, w, h = xs.geometry(window)
        xs.tool("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                "-resize", "300%", shot)
        text = run(["tesseract", shot, "stdout"], timeout=60)
        missing = [words for words in LICENCE_WORDS if simplify(words) not in simplify(text)]
        if missing:
            raise Failure("the first page does not show %s; it reads %r" % (missing, text))

        xs.activate(window)
        for _ in ("I Agree", "Next", "Install"):
            before = xs.pixels(window)
            xs.press("Return")
            wait_until(lambda: xs.pixels(window) != before, 30, "the next page", 0.2)
        wait_until(lambda: wine.registry_key(UNINSTALL_KEY), 60, "the installation's end", 0.5)

        def closed():  # Close is there once the installation has ended
            xs.press("Return")
            return proc.poll() is not None
        wait_until(closed, 30, "the setup program to close", 1)
        if proc.returncode != 0:
            raise Failure("the setup program ended with exit code %d" % proc.returncode)
        # Wine's desktop for this display ends with the last program.
        run([WINESERVER, "-w"], env=env, timeout=60)
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
        xs.close()
    check_installed_files(wine, wine.default_folder, data_dir)
    check_shortcuts(wine, wine.default_folder)
    check_registry_entry(wine, wine.default_folder, version)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--installer", required=True)
    parser.add_argument("--reference-lib", required=True,
                        help="the Linux conversion library that makes the reference pages")
    parser.add_argument("--data-dir", help="the folder of the template and pictures the package "
                        "must hold (default: the bin folder of the build that made it)")
    args = parser.parse_args()
    installer = os.path.abspath(args.installer)
    reference_lib = os.path.abspath(args.reference_lib)
    data_dir = os.path.abspath(args.data_dir or built_data_dir(installer))
    version = re.search(r"quillmap-([0-9.]+)-windows", os.path.basename(installer))

    checks = Checks()
    if not os.path.isfile(installer) or not version:
        checks.fail("the setup program", "no file %s named quillmap-VERSION-windows-..." %
                    installer)
        return checks.finish()
    version = version.group(1)
    checks.run("the setup program is 64-bit and asks for no administrator (asInvoker)",
               check_setup_program, installer)

    work = tempfile.mkdtemp(prefix="quillmap-installer-")
    wine = None
    try:
        wine = Wine(work)
        before = tree(os.path.join(wine.prefix, "drive_c"), wine.home)
        folder = wine.default_folder

        if not checks.run("a silent install (/S) ends with exit code 0",
                          wine.run, installer, "/S"):
            return checks.finish()
        checks.run("%%LOCALAPPDATA%%\\Programs\\%s holds the .zip's files and the uninstaller"
                   % NAME, check_installed_files, wine, folder, data_dir)
        checks.run("the Start menu shortcut starts quillmapgen.exe in its folder with its icon; "
                   "no desktop shortcut", check_shortcuts, wine, folder)
        checks.run("the user's installed programs list it, with its uninstall commands",
                   check_registry_entry, wine, folder, version)

        installed = wine.unix(folder)
        checks.run("the installed quillmapgen.exe has its dialog, icon and manifest",
                   run, [sys.executable, CHECK_RESOURCES,
                         os.path.join(installed, "quillmapgen.exe")])
        # In a Wine prefix of that check's own, under this run's home folder.
        dpi_check = [sys.executable, RUN_WINE_DPI, "--bin-dir", installed]
        checks.run("the installed quillmapgen.exe's window at 96 to 192 DPI, its instruction "
                   "read by OCR", lambda: run(dpi_check, env=dict(os.environ, HOME=wine.home)))
        checks.run("the installed quillmapgen.exe, started in its folder, converts dropped files",
                   e2e_wine, installed, reference_lib, wine.env)
        checks.run("the installed quillmap.exe converts a file from a folder without a template",
                   check_command, os.path.join(installed, "quillmap.exe"), installed,
                   reference_lib, [WINE], wine.env)

        # A page the user converts, in Documents: no uninstall may take it.
        export = wine.documents + "\\bookmarks.html"
        shutil.copyfile(REAL_EXPORT, wine.unix(export))
        wine.run(folder + "\\quillmap.exe", export)
        # Documents is a link to the home folder, where tree() finds the page.
        page_folder = os.path.realpath(wine.unix(wine.documents + "\\" + NAME))
        page = {path: read(path) for path in tree(page_folder) if os.path.isfile(path)}

        def again():
            wine.run(installer, "/S")
            check_installed_files(wine, folder, data_dir)
            check_shortcuts(wine, folder)
            check_registry_entry(wine, folder, version)
        checks.run("installing again replaces the installation in place", again)

        def uninstall():
            command = wine.registry_key(UNINSTALL_KEY)["QuietUninstallString"]
            program, switch = re.fullmatch(r'"(.+)" (/S)', command).groups()
            wine.run(program, switch)
            # What may stay: the page and its export; Windows' folder of the user's programs,
            # which others share; and the temporary folder %TEMP%\~nsuN.tmp that NSIS's
            # uninstaller runs a copy of itself from, and leaves to the clean-up of temporary
            # files (it asks Windows to delete the copy at the next restart).
            shared = {wine.unix(wine.default_folder.rsplit("\\", 1)[0]),
                      os.path.realpath(wine.unix(export))}
            left = sorted(path for path in tree(os.path.join(wine.prefix, "drive_c"), wine.home)
                          - before - set(page) - shared - {page_folder}
                          if not re.match(re.escape(wine.unix(wine.temp)) + r"/~nsu\w+\.tmp(/|$)",
                                          path))
            if left:
                raise Failure("left behind: %s" % left)
            mentions = wine.registry_mentions(NAME)
            if mentions:
                raise Failure("the registry still mentions %s: %s" % (NAME, mentions))
            kept = {path: read(path) for path in tree(page_folder) if os.path.isfile(path)}
            if len(page) != 3 or kept != page:
                raise Failure("the converted page's folder held %s, and now %s" % (
                    sorted(page), sorted(kept)))
        checks.run("the silent uninstall (QuietUninstallString) leaves nothing of it but the "
                   "converted page", uninstall)

        def elsewhere():
            wine.run(installer, "/S", "/D=" + ELSEWHERE)
            wine.run(installer, "/S")
            if os.path.exists(wine.unix(wine.default_folder)):
                raise Failure("the second install went to %s" % wine.default_folder)
            check_installed_files(wine, ELSEWHERE, data_dir)
            check_shortcuts(wine, ELSEWHERE)
            check_registry_entry(wine, ELSEWHERE, version)
            wine.run(ELSEWHERE + "\\" + UNINSTALLER, "/S")
            if os.path.exists(wine.unix(ELSEWHERE)) or wine.registry_mentions(NAME):
                raise Failure("the uninstall left %s or its registry entry" % ELSEWHERE)
        checks.run("installed into another folder (/D), it is installed again there, and "
                   "uninstalled", elsewhere)

        checks.run("with its window, it shows the licence first and installs through its pages",
                   install_through_pages, wine, work, installer, data_dir, version)
    finally:
        if wine is not None:
            subprocess.run([WINESERVER, "-k"], env=wine.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(work, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
