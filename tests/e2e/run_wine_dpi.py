#!/usr/bin/env python3
"""The Windows program under Wine at several display scales: the window drawn at 96, 120, 144
and 192 DPI (LogPixels in the registry of a Wine prefix of this run's own), in Xvfb under
openbox.

    run_wine_dpi.py --bin-dir build-win/bin [--screenshot-dir docs]

At each DPI the window's client area must be the 96-DPI one grown by DPI/96 (within a tenth:
the dialog's units follow the font's measured width, which grows a little faster or slower),
and the instruction text, read by OCR, must be the whole instruction. With --screenshot-dir it
saves the window at 96 and 192 DPI there (window-windows-wine-96dpi.png, ...-192dpi.png).
Prints one line per DPI and then "N passed, N failed"; exits 1 when any failed.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from check_resources import INSTRUCTION as INSTRUCTION_TEXT  # as the dialog template holds it
from run_e2e import (DIALOG_SIZE, INSTRUCTION, WINE, Failure, Program, XSession, end_workdir,
                     make_wine_prefix, simplify, stop_wineserver)

DPIS = (96, 120, 144, 192)
SCREENSHOT_DPIS = (96, 192)
# How far a side of the client area may be from the 96-DPI one times DPI/96, as a fraction.
SIZE_TOLERANCE = 0.1
# The text goes to OCR at four times the size a 96-DPI screen shows it: at three times
# tesseract takes one "o" of the 96-DPI text for an "e".
OCR_SCALE_AT_96 = 4


def set_dpi(prefix, display, dpi):
    """Sets the display's DPI for the processes started from now on in `prefix`."""
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", DISPLAY=display)
    subprocess.run([WINE, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def read_instruction(xs, window, dpi, workdir):
    """The instruction's text as OCR reads it from the window's picture."""
    x, y, w, h = xs.geometry(window)
    # The instruction's box, from dialog units to the window's pixels.
    left, top, width, height = (round(v * size / units) for v, size, units in
                                zip(INSTRUCTION, (w, h) * 2, DIALOG_SIZE * 2))
    shot = os.path.join(workdir, "instruction-%d.png" % dpi)
    xs.tool("import", "-window", "root", "-crop",
            "%dx%d+%d+%d" % (width, height, x + left, y + top), "+repage",
            "-resize", "%d%%" % round(100 * OCR_SCALE_AT_96 * 96 / dpi), shot)
    result = subprocess.run(["tesseract", shot, "stdout"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=60)
    return result.stdout.decode(errors="replace")


def check_size(size, base, dpi):
    """Fails unless `size` is `base` (at 96 DPI) grown by dpi/96, within SIZE_TOLERANCE."""
    factor = dpi / 96
    for side, value, value_96 in zip(("width", "height"), size, base):
        if abs(value - value_96 * factor) > SIZE_TOLERANCE * value_96 * factor:
            raise Failure("the client area is %dx%d, the 96-DPI one %dx%d: its %s did not "
                          "grow by %.2f" % (size + base + (side, factor)))


def run(args, xs, prefix, workdir):
    program = Program("wine", args.bin_dir, xs, workdir, prefix)
    base = None
    results = []
    for dpi in DPIS:
        started = time.monotonic()
        try:
            set_dpi(prefix, xs.name, dpi)
            window = program.start()
            xs.wait_painted(window)
            size = tuple(xs.geometry(window)[2:])
            if base is None:
                base = size
            check_size(size, base, dpi)
            text = read_instruction(xs, window, dpi, workdir)
            if simplify(text) != simplify(INSTRUCTION_TEXT):
                raise Failure("the instruction reads %r" % text.strip())
            if args.screenshot_dir and dpi in SCREENSHOT_DPIS:
                path = os.path.join(args.screenshot_dir, "window-windows-wine-%ddpi.png" % dpi)
                xs.screenshot(window, path)
                print("  screenshot: %s" % path)
        except Failure as e:
            results.append(False)
            print("FAIL  %d DPI: %s" % (dpi, e), flush=True)
        else:
            results.append(True)
            print("PASS  %d DPI: client area %dx%d, the instruction reads right (%.1f s)" % (
                dpi, size[0], size[1], time.monotonic() - started), flush=True)
        finally:
            program.stop()
    print("%d passed, %d failed" % (results.count(True), results.count(False)), flush=True)
    return all(results)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", required=True, help="the folder of quillmapgen.exe")
    parser.add_argument("--screenshot-dir", help="save the window at 96 and 192 DPI here")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args(argv)
    args.bin_dir = os.path.abspath(args.bin_dir)
    if args.screenshot_dir:
        args.screenshot_dir = os.path.abspath(args.screenshot_dir)
        os.makedirs(args.screenshot_dir, exist_ok=True)

    absent = [t for t in ("Xvfb", "openbox", "import", "tesseract", WINE, "wineboot",
                          "wineserver") if not shutil.which(t)]
    if not os.path.isfile(os.path.join(args.bin_dir, "quillmapgen.exe")):
        absent.append(os.path.join(args.bin_dir, "quillmapgen.exe"))
    if absent:
        print("missing: %s" % ", ".join(absent))
        print("0 passed, 1 failed")
        return 1

    workdir = tempfile.mkdtemp(prefix="quillmap-dpi-")
    xs = prefix = None
    ok = False
    try:
        xs = XSession(workdir)
        # A prefix of its own: the DPI is a setting of the whole prefix.
        prefix = make_wine_prefix(workdir, xs.name)
        ok = run(args, xs, prefix, workdir)
    finally:
        if prefix:
            stop_wineserver(prefix)
        if xs is not None:
            xs.close()
        end_workdir(workdir, args.keep)
    return 0 if ok else 1


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # clean up when ctest times out
    sys.exit(main())
