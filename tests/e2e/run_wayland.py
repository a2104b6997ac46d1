#!/usr/bin/env python3
"""End-to-end tests of quillmapgen in a Wayland session: a headless weston compositor with
XWayland, started here and stopped again, and the program started with the variables such a
session gives it (WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, DISPLAY for XWayland).

    run_wayland.py --bin-dir build/bin [--reference-lib build/bin/libquillcore.so] [--keep]

With an X server at hand the program must come up as an X11 window (Wayland has no way to keep
a window above the others) and take a drop through XWayland; without one, as a Wayland client
that draws its window and keeps running; and a QT_QPA_PLATFORM of the user's is obeyed. As a
Wayland client it must also take files dragged from a Wayland window, show its error message,
and end from its Close button: on a second weston that runs in a window on Xvfb, whose pointer
and keyboard are then weston's. Whether it stays above other windows is shown by the openbox
tests (run_e2e.py): weston's own X window manager does not keep windows above.

Prints one line per scenario and then "N passed, N failed"; exits 1 when any scenario failed.
When this machine cannot run the session (no weston, Xwayland or Qt Wayland plugin, or weston
does not start), it says why and exits 77, which CTest counts as skipped.
"""

import argparse
import glob
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e as e2e  # noqa: E402  (the window, drop and page checks are shared)
from run_e2e import Failure, wait_until  # noqa: E402

SKIPPED = 77
# Where Debian's Qt 6 keeps its platform plugins.
QT_PLATFORM_PLUGINS = "/usr/lib/*/qt6/plugins/platforms"
# The directory of the X servers' sockets; XWayland cannot listen without it.
X_SOCKET_DIR = "/tmp/.X11-unix"
DRAG_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland_drag_source.py")
# Words of the program's window (not of the drag source's), for a place to drop on.
PROGRAM_WORDS = ("Please", "bookmark.htm.", "Quillmap", "Folder", "generated", "directory.",
                 "Close")
# The program's Wayland log: a drag entering its window, and the program taking the files.
ENTER = re.compile(r"wl_data_device@\d+\.enter\(")
ACCEPT = re.compile(r'wl_data_offer@\d+\.accept\(\d+, "text/uri-list"\)')
SESSION_VARIABLES = ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                     "XDG_RUNTIME_DIR", "WAYLAND_DEBUG") + e2e.SCALE_VARIABLES


class Lines:
    """The lines that a process prints (its output unbuffered), read as they come."""

    def __init__(self, proc):
        self.proc, self.seen, self.rest = proc, [], b""

    def read(self):
        while select.select([self.proc.stdout], [], [], 0)[0]:
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                break
            *lines, self.rest = (self.rest + chunk).split(b"\n")
            self.seen += [line.decode(errors="replace").strip() for line in lines]

    def has(self, text):
        self.read()
        return text in self.seen


class CannotRun(Exception):
    """This machine cannot run the session; the message says why."""


class Weston:
    """weston in a process group of its own (so that stopping it stops the X server and the
    helper clients it started too), with its sockets in a runtime folder of its own: headless
    with XWayland, or, given an X display, in a window there (its x11 backend), where the
    pointer and keyboard of that X server are its seat. `timeout` ends it after `lifetime`
    seconds even if this script is killed first."""

    def __init__(self, workdir, on_display=None, timeout=30, lifetime=280):
        self.workdir = workdir
        self.runtime = tempfile.mkdtemp(prefix="runtime-", dir=workdir)  # mode 0700
        name = "nested" if on_display else "headless"
        self.log = os.path.join(workdir, "weston-%s.log" % name)
        self.out = os.path.join(workdir, "weston-%s.out" % name)
        self.socket = "quillmap-%d-%s" % (os.getpid(), name)
        self.proc = None
        self.x_display = None
        env = {k: v for k, v in os.environ.items() if k not in SESSION_VARIABLES}
        env["XDG_RUNTIME_DIR"] = self.runtime
        # The pixman renderer draws the screen (the headless default draws nothing, and there
        # is no GPU for the GL one), so that a screenshot shows it.
        command = ["timeout", "--kill-after=10", str(lifetime), "weston", "--use-pixman",
                   "--socket=" + self.socket, "--width=1024", "--height=768", "--idle-time=0",
                   "--log=" + self.log]
        if on_display:
            env["DISPLAY"] = on_display
            command.append("--backend=x11-backend.so")
        else:
            if not os.path.isdir(X_SOCKET_DIR):
                try:
                    os.makedirs(X_SOCKET_DIR)
                    os.chmod(X_SOCKET_DIR, 0o1777)
                except OSError as error:
                    raise CannotRun("%s is missing and cannot be made (%s); XWayland needs it"
                                    % (X_SOCKET_DIR, error))
            # --debug offers the screenshot protocol to clients.
            command += ["--backend=headless-backend.so", "--xwayland", "--debug"]
        self.proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                     stdout=open(self.out, "wb"), stderr=subprocess.STDOUT,
                                     start_new_session=True)
        started = time.monotonic()
        deadline = started + timeout
        while True:
            if self.proc.poll() is not None:
                raise CannotRun("weston ended with code %d at start:\n%s" % (
                    self.proc.returncode, self.output()))
            log = e2e.log_tail(self.log, 200)
            shell = "weston-desktop-shell" in log  # the last step of its start
            match = re.search(r"xserver listening on display (:\d+)", log)
            if match:
                self.x_display = match.group(1)
            if shell and os.path.exists(os.path.join(self.runtime, self.socket)) and (
                    on_display or self.x_display):
                break
            if time.monotonic() > deadline:
                self.stop()
                raise CannotRun("weston (%s) was not ready within %d s:\n%s" % (
                    name, timeout, self.output()))
            time.sleep(0.1)
        print("weston %s%s (started in %.1f s)" % (
            self.socket, " on " + on_display if on_display else
            " with XWayland on " + self.x_display, time.monotonic() - started))

    def output(self):
        return e2e.log_tail(self.log) + e2e.log_tail(self.out)

    def session(self, x11=True):
        """The variables of a program started in this session."""
        variables = {"WAYLAND_DISPLAY": self.socket, "XDG_SESSION_TYPE": "wayland",
                     "XDG_RUNTIME_DIR": self.runtime}
        if x11:
            variables["DISPLAY"] = self.x_display
        return variables

    def screenshot(self, folder, timeout=30):
        """A picture of the whole screen, taken by weston's screenshot client into `folder`."""
        env = {k: v for k, v in os.environ.items() if k not in SESSION_VARIABLES}
        env.update(self.session(x11=False))
        before = set(os.listdir(folder))
        subprocess.run(["weston-screenshooter"], cwd=folder, env=env, timeout=timeout,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        made = sorted(set(os.listdir(folder)) - before)
        if not made:
            raise Failure("weston-screenshooter made no picture")
        return os.path.join(folder, made[-1])

    def stop(self):
        if self.proc is None or self.proc.poll() is not None:
            return
        for sig, wait in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                return
            try:
                self.proc.wait(wait)
                return
            except subprocess.TimeoutExpired:
                continue


def own_event_table(make_session):
    """Makes an X session with `make_session` whose connection has a table of extension events
    of its own. python-xlib keeps that table in its class, shared by every connection, and fills
    it from each server's extensions, so a second server with other extensions (Xvfb after
    XWayland) would find the first one's entries in its way."""
    from Xlib.protocol import display as protocol_display, event as protocol_event
    protocol_display.Display.event_classes = protocol_event.event_class.copy()
    session = make_session()
    session.d.display.event_classes = protocol_display.Display.event_classes
    return session


class TreeClients:
    """The client windows of an X server whose window manager keeps no client list (or that has
    none), found in the tree: the root's children (frames, where there are) and theirs."""

    def clients(self):
        found = []
        for child in self.root.query_tree().children:
            found.append(child)
            try:
                found.extend(child.query_tree().children)
            except e2e.xerror.XError:
                continue
        return found


class XwaylandSession(TreeClients, e2e.XSession):
    """A connection to weston's XWayland, with the look-ups of XSession."""

    def __init__(self, name):
        self.procs = []
        self.name = name
        self.d = e2e.xdisplay.Display(name)
        self.root = self.d.screen().root


class BareXvfb(TreeClients, e2e.XSession):
    """Xvfb without a window manager, for weston's window: nothing stands between the pointer
    and weston, and the keyboard goes to the window under the pointer."""

    def __init__(self, workdir):
        super().__init__(workdir, window_manager=False)


class SessionProgram(e2e.Program):
    """The program started as a desktop session starts it: none of the test's own choices of Qt
    platform, only the session's variables; every Wayland request it makes is logged."""

    def __init__(self, bin_dir, xs, workdir, session):
        super().__init__("linux", bin_dir, xs, workdir)
        self.session = session
        # XWayland here has no pointer; moving it would end the X server.
        self.drag_options = ["--no-pointer"]

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in SESSION_VARIABLES}
        env.update(LC_ALL="C.UTF-8", WAYLAND_DEBUG="client")
        env.update(self.session)
        return env

    def start_without_x_window(self):
        """Starts the program where it is not expected to make an X window."""
        self.starts += 1
        self.proc = subprocess.Popen(self.command(), cwd=self.cwd, env=self.env(),
                                     stdin=subprocess.DEVNULL, stdout=open(self.log, "wb"),
                                     stderr=subprocess.STDOUT)

    def wayland_log(self):
        return e2e.read(self.log).decode("utf-8", "replace")


class Run(e2e.Run):
    def __init__(self, args, weston, reference, workdir):
        self.weston = weston
        xs = own_event_table(lambda: XwaylandSession(weston.x_display))
        super().__init__(args, xs, None, reference, workdir)
        self.nested_session = None
        self.cleanups = [xs.d.close]

    def close(self):
        """Stops what the scenarios started, last first."""
        for cleanup in reversed(self.cleanups):
            try:
                cleanup()
            except Exception:
                traceback.print_exc()

    def session_program(self, x11=True, **more):
        session = self.weston.session(x11)
        session.update(more)
        return SessionProgram(self.args.bin_dir, self.xs, self.workdir, session)

    def expect_wayland_window(self, program):
        """The program's own Wayland log shows its window made, configured and drawn, and a
        screenshot of the compositor shows its text; the program is still running then."""
        self.wait_drawn(program)
        words = wait_until(lambda: self.screen_text(), 30, "the window's text on the screen")
        if program.proc.poll() is not None:
            raise Failure("the program ended with code %d after drawing its window" %
                          program.proc.returncode)
        return words

    def wait_drawn(self, program):
        """Waits until the program's Wayland log shows its window titled, configured and given
        a buffer."""
        def drawn():
            if program.proc.poll() is not None:
                raise Failure("the program ended with code %d:\n%s" % (
                    program.proc.returncode, e2e.log_tail(program.log)))
            log = program.wayland_log()
            titled = re.search(r'xdg_toplevel@\d+\.set_title\("%s"\)' % e2e.CAPTION, log)
            configured = log.find(".configure(", titled.end()) if titled else -1
            return configured >= 0 and re.search(r"wl_surface@\d+\.attach\(wl_buffer@",
                                                 log[configured:])
        wait_until(drawn, 30, "the program's Wayland window to be configured and drawn")

    def screen_text(self):
        """True when the headless screen shows the instruction, read by OCR."""
        shot = self.weston.screenshot(self.workdir)
        result = subprocess.run(["tesseract", shot, "stdout"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=60)
        return e2e.simplify("Please Drag and Drop your") in e2e.simplify(
            result.stdout.decode(errors="replace"))

    # The scenarios.

    def x11_window_takes_a_drop(self):
        program = self.program = self.session_program(x11=True)
        try:
            window = program.start()
            if "wl_display@1" in program.wayland_log():
                raise Failure("the program spoke Wayland:\n%s" % e2e.log_tail(program.log))
            if self.xs.name_of(window) != e2e.CAPTION:
                raise Failure("the X11 window is named %r" % self.xs.name_of(window))
            source = self.place(e2e.FOLDED_EXPORT, self.folder(), "bookmarks.html")
            self.drop_and_expect_page(source)
            if not program.running():
                raise Failure("the program ended after the drop")
        finally:
            program.stop()

    def wayland_client_without_x(self):
        program = self.program = self.session_program(x11=False)
        try:
            program.start_without_x_window()
            self.expect_wayland_window(program)
        finally:
            program.stop()

    def users_choice_kept(self):
        program = self.program = self.session_program(x11=True, QT_QPA_PLATFORM="wayland")
        try:
            program.start_without_x_window()
            self.expect_wayland_window(program)
            if self.xs.find(e2e.CAPTION, program.proc.pid):
                raise Failure("the program made an X11 window although QT_QPA_PLATFORM=wayland")
        finally:
            program.stop()

    # weston in a window on Xvfb: the Wayland client under a pointer and a keyboard.

    def nested(self):
        """(X session, weston, weston's window): Xvfb and a weston in a window there, whose
        pointer and keyboard are Xvfb's. Made at first use and kept for the later scenarios."""
        if self.nested_session is None:
            xs = own_event_table(lambda: BareXvfb(self.workdir))
            self.cleanups.append(xs.close)
            try:
                weston = Weston(self.workdir, on_display=xs.name)
            except CannotRun as error:
                raise Failure(str(error))
            self.cleanups.append(weston.stop)
            screen = wait_until(lambda: (xs.find("Weston Compositor - screen0") or [None])[0],
                                30, "weston's window on Xvfb")
            self.pointer_enters(xs, screen)
            self.nested_session = (xs, weston, screen)
        return self.nested_session

    @staticmethod
    def pointer_enters(xs, screen):
        """Moves Xvfb's pointer out of weston's window and back in. weston's x11 backend takes
        the pointer's absolute position only when it enters the window and follows it by
        relative motion after that; Xvfb's pointer starts at the middle of its screen, which
        may be inside the window already when weston maps it, and then weston's own pointer
        stays wherever it was (at 0,0) whatever this script moves. The X server hands weston
        the Enter before any later motion or button, so every move after this one lands where
        it is meant to."""
        left, top, width, height = xs.geometry(xs.frame(screen))
        root = xs.root.get_geometry()
        outside = [(x, y) for x, y in ((root.width - 1, root.height - 1), (0, root.height - 1),
                                       (root.width - 1, 0))
                   if not (left <= x < left + width and top <= y < top + height)]
        if not outside:
            raise Failure("weston's window (%dx%d%+d%+d) covers all of Xvfb's screen: the "
                          "pointer cannot enter it" % (width, height, left, top))
        xs.tool("xdotool", "mousemove", "--sync", str(outside[0][0]), str(outside[0][1]))
        xs.tool("xdotool", "mousemove", "--sync", str(left + width // 2), str(top + height // 2))

    def nested_program(self):
        """The program started on the nested weston without an X server, its window drawn."""
        xs, weston, _ = self.nested()
        program = self.program = SessionProgram(self.args.bin_dir, xs, self.workdir,
                                                weston.session(x11=False))
        program.start_without_x_window()
        self.wait_drawn(program)
        return program

    def screen_words(self):
        """The words on the nested weston's screen, read by OCR: (word, root x, root y) of the
        middle of each."""
        xs, _, screen = self.nested()
        shot = os.path.join(self.workdir, "screen-%d.png" % time.monotonic_ns())
        xs.screenshot(screen, shot)
        # --psm 11: words anywhere on the picture, as a button's label stands alone.
        result = subprocess.run(["tesseract", shot, "stdout", "--psm", "11", "tsv"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        left, top, _, _ = xs.geometry(xs.frame(screen))
        words = []
        for row in result.stdout.decode(errors="replace").splitlines():
            cells = row.split("\t")
            if len(cells) == 12 and cells[11].strip() and cells[6].isdigit():
                x, y, width, height = (int(v) for v in cells[6:10])
                words.append((cells[11].strip(), left + x + width // 2, top + y + height // 2))
        return words

    def word_at(self, wanted):
        """The root position of the first word on the screen that is one of `wanted`, or None."""
        for word, x, y in self.screen_words():
            if word in wanted:
                return x, y
        return None

    def screen_says(self, text):
        return e2e.simplify(text) in e2e.simplify(" ".join(w for w, _, _ in self.screen_words()))

    def wayland_drop(self, paths, timeout=30):
        """Drags `paths` with Xvfb's pointer from a Wayland drag source (wayland_drag_source.py,
        a GTK window, as a file manager is) onto the program's window, and waits for the drag
        to end."""
        xs, weston, _ = self.nested()
        env = {k: v for k, v in os.environ.items() if k not in SESSION_VARIABLES}
        env.update(weston.session(x11=False), GDK_BACKEND="wayland")
        # Unbuffered, so that no line waits in a buffer of ours while select() waits for more.
        log = os.path.join(self.workdir, "drag-source-%d.log" % time.monotonic_ns())
        source = subprocess.Popen([sys.executable, DRAG_SOURCE] + list(paths), env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=open(log, "wb"), bufsize=0)
        try:
            start = wait_until(lambda: self.word_at(("DRAGME",)), timeout,
                               "the drag source's window")
            # weston puts new windows anywhere; the drag source, shown last, may hide part of
            # the program's window, so any word of the program's that shows is the place.
            end = wait_until(lambda: self.word_at(PROGRAM_WORDS), timeout,
                             "a part of the program's window that shows")
            entered = len(ENTER.findall(self.program.wayland_log()))
            lines = Lines(source)
            xs.tool("xdotool", "mousemove", "--sync", str(start[0]), str(start[1]),
                    "mousedown", "1")
            # A hand moves a little before the drag begins; so does the pointer here, a few
            # pixels at each look, until the drag source says it has begun.
            wiggle = [0]

            def begun():
                if lines.has("drag-begin"):
                    return True
                wiggle[0] = (wiggle[0] + 3) % 30
                xs.tool("xdotool", "mousemove", "--sync", str(start[0] + wiggle[0]),
                        str(start[1]))
                return False
            wait_until(begun, timeout, "the drag to begin")
            steps = 10  # a drag is a movement, not a jump
            for step in range(1, steps + 1):
                xs.tool("xdotool", "mousemove", "--sync",
                        str(start[0] + (end[0] - start[0]) * step // steps),
                        str(start[1] + (end[1] - start[1]) * step // steps))
            # The button stays down until the program has taken the offer: the drag source
            # starts its drag only after some of the movement, and weston takes a drag only
            # while the button is down. Each look moves the pointer by a pixel, so that the
            # drag, once it has started, meets the program's window.
            nudge = [0]

            def offer_taken():
                log = self.program.wayland_log()
                enters = list(ENTER.finditer(log))
                if len(enters) > entered and ACCEPT.search(log, enters[-1].end()):
                    return True
                nudge[0] ^= 1
                xs.tool("xdotool", "mousemove", "--sync", str(end[0] + nudge[0]), str(end[1]))
                return False
            wait_until(offer_taken, timeout, "the program to take the dragged files' offer")
            xs.tool("xdotool", "mouseup", "1")
            wait_until(lambda: lines.has("drag-end"), timeout, "the drag to end")
        finally:
            source.terminate()
            try:
                source.wait(10)
            except subprocess.TimeoutExpired:
                source.kill()
                source.wait()

    def wayland_drop_converts(self):
        program = self.nested_program()
        try:
            source = self.place(e2e.FOLDED_EXPORT, self.folder(), "bookmarks.html")
            self.wayland_drop([source])
            self.expect_converted(source)
            if not program.running():
                raise Failure("the program ended after the drop")
        finally:
            program.stop()

    def wayland_error_message(self):
        """A dropped .txt file: the message shows, Return closes it, and a good drop follows."""
        xs, _, _ = self.nested()
        program = self.nested_program()
        try:
            base = self.folder()
            notes = self.place(e2e.FOLDED_EXPORT, base, "notes.txt")
            self.wayland_drop([notes])
            wait_until(lambda: self.screen_says(e2e.OPEN_FAILED), 30,
                       "the message %r on the screen" % e2e.OPEN_FAILED)
            if os.listdir(base) != ["notes.txt"]:
                raise Failure("the drop changed the folder: %s" % sorted(os.listdir(base)))
            xs.press("Return")  # weston gives the keyboard to the newest window, the message
            wait_until(lambda: not self.screen_says(e2e.OPEN_FAILED), 30,
                       "Return to close the message")
            good = self.place(e2e.FOLDED_EXPORT, self.folder(), "after-error.html")
            self.wayland_drop([good])
            self.expect_converted(good)
        finally:
            program.stop()

    def close_button_on_wayland(self):
        xs, _, _ = self.nested()
        program = self.nested_program()
        try:
            xs.click(*wait_until(lambda: self.word_at(("Close",)), 30,
                                 "the Close button on weston's screen"))
            code = program.wait_exit(20)
            if code != 0:
                raise Failure("exit code %d after clicking Close" % code)
        finally:
            program.stop()

    SCENARIOS = [
        ("Wayland session with XWayland: an X11 window, and a drop converts",
         x11_window_takes_a_drop),
        ("Wayland session without an X server: a Wayland client that draws its window",
         wayland_client_without_x),
        ("QT_QPA_PLATFORM=wayland is kept although XWayland is at hand", users_choice_kept),
        ("Wayland client: a file dragged from a Wayland window converts", wayland_drop_converts),
        ("Wayland client: a .txt file shows 'failed to open file', then a good drop",
         wayland_error_message),
        ("Wayland client: the Close button ends it with code 0", close_button_on_wayland),
    ]

    def run(self, only=None):
        for title, scenario in self.SCENARIOS:
            if only and not any(o.lower() in title.lower() for o in only):
                continue
            self.program = None  # the scenario's program, which the shared checks look at
            started = time.monotonic()
            try:
                scenario(self)
            except Exception as error:
                self.results.append(False)
                detail = str(error) if isinstance(error, Failure) else traceback.format_exc()
                print("FAIL  %s: %s" % (title, detail.strip()), flush=True)
                if self.program is not None:
                    tail = e2e.log_tail(self.program.log).strip()
                    if tail:
                        print("  program output:\n    " + tail.replace("\n", "\n    "))
            else:
                self.results.append(True)
                print("PASS  %s (%.1f s)" % (title, time.monotonic() - started), flush=True)
        passed, failed = self.results.count(True), self.results.count(False)
        print("%d passed, %d failed" % (passed, failed), flush=True)
        return failed == 0


def missing_parts():
    """What this machine lacks for the session, in words; empty when nothing."""
    missing = [tool for tool in ("weston", "Xwayland", "weston-screenshooter", "tesseract")
               if not shutil.which(tool)]
    if not glob.glob(os.path.join(QT_PLATFORM_PLUGINS, "libqwayland-*.so")):
        missing.append("Qt's Wayland platform plugin (qt6-wayland)")
    return missing


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", required=True, help="the folder of the program")
    parser.add_argument("--reference-lib",
                        help="the Linux conversion library that makes the reference pages "
                             "(default: libquillcore.so in the bin dir)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    parser.add_argument("--only", action="append",
                        help="run only the scenarios whose title contains this")
    args = parser.parse_args(argv)
    args.bin_dir = os.path.abspath(args.bin_dir)
    args.screenshot = args.screenshot_2x = None

    missing = missing_parts()
    if missing:
        print("SKIPPED: this machine has no %s" % ", ".join(missing))
        return SKIPPED
    needed = ("quillmapgen", e2e.TEMPLATE) + e2e.PICTURES
    absent = [f for f in needed if not os.path.isfile(os.path.join(args.bin_dir, f))]
    if absent:
        print("missing in %s: %s" % (args.bin_dir, ", ".join(absent)))
        print("0 passed, 1 failed")
        return 1
    library = os.path.abspath(args.reference_lib or
                              os.path.join(args.bin_dir, "libquillcore.so"))

    workdir = tempfile.mkdtemp(prefix="quillmap-wayland-")
    weston = run = None
    ok = False
    try:
        try:
            weston = Weston(workdir)
        except CannotRun as error:
            print("SKIPPED: weston cannot run here: %s" % error)
            return SKIPPED
        reference = None
        if os.path.isfile(library):
            reference = e2e.Reference(library, os.path.join(args.bin_dir, e2e.TEMPLATE),
                                      workdir)
        else:
            print("note: no reference library at %s; pages are checked against the template "
                  "only" % library)
        # weston starts XWayland when the first X client connects, here.
        try:
            run = Run(args, weston, reference, workdir)
        except (e2e.xerror.DisplayError, e2e.xerror.ConnectionClosedError) as error:
            print("SKIPPED: weston's XWayland cannot run here (%s):\n%s" % (
                error, weston.output()))
            return SKIPPED
        ok = run.run(args.only)
    finally:
        if run is not None:
            run.close()
        if weston is not None:
            weston.stop()
        e2e.end_workdir(workdir, args.keep)
    return 0 if ok else 1


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # clean up when ctest times out
    sys.exit(main())
