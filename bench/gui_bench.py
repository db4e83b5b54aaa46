#!/usr/bin/env python3
"""Measures the real Tagwright executable as a user feels it, under an X display.

Drives the program only with real input events (XTest, xdotool), reads the CPU time of the
program and of every process it started (the web engine's) from /proc/<pid>/task/*/schedstat
and their memory from /proc/<pid>/status, and watches the main window's pixels (XGetImage) to
tell when the screen has stopped changing. Prints one table. See bench/README.md for what each
figure means.

    gui_bench.py <tagwright executable> <folder of generated pages>
"""

import collections
import contextlib
import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import zlib

# The screen counts as settled once neither its pixels (the caret's blink aside) nor the
# process's CPU have changed for this long, and the program has no work put off for later.
QUIET_S = 0.25
# A program that does not say when its work put off for later is done (one from before it could)
# is idle only once it has been quiet for longer than the longest wait of that work: the recovery
# journal's write, a second after the first edit not yet in it (the check waits half a second
# after the last change, a browser window's reload 0.2 s after a file changed).
QUIET_WITHOUT_REPORT_S = 1.1
# CPU below this much over the quiet period counts as idle (the caret's blink, the clock).
IDLE_CPU_NS = 1_500_000
# The idle figures start this long after the last input.
IDLE_AFTER_INPUT_S = 12
# A change of the screen no wider than this many pixels is the caret blinking.
CARET_WIDTH_PX = 4


# BENCH_TIMES=<file>: when each row's measure started and ended (CLOCK_MONOTONIC, ns), one line
# a row, so that the figures can be checked against a recording made outside the program.
TIMES = open(os.environ["BENCH_TIMES"], "a", buffering=1) if os.environ.get("BENCH_TIMES") \
    else None
last_span = None  # (start, end) of the last measure, for the times file
last_parts = ""  # the UI thread's and the check's part of the last measure's CPU, for its note


def run(*args, check=True):
    return subprocess.run(args, check=check, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


def xdo(*args):
    run("xdotool", *args)


def children_by_parent():
    """Every process on the machine by its parent's pid."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue  # a process that ended meanwhile
        # The command name in parentheses may hold spaces; the parent's pid follows the state.
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(name))
    return children


class ProcessTree:
    """The program's process and every process below it: the web engine's run as its children
    and grandchildren, and what they cost is what the user's machine spends on the program."""

    # Processes are looked for this often while polling; a process that starts between two
    # looks is counted from its start all the same, only one that also ends between them is lost.
    RESCAN_S = 0.25

    def __init__(self, pid):
        self.pid = pid
        self.pids = [pid]
        self.scanned = 0.0
        # CPU of every thread ever seen, so that a thread or process that ends keeps what it used.
        self.thread_ns = {}

    def rescan(self):
        children = children_by_parent()
        pids, todo = [], [self.pid]
        while todo:
            pid = todo.pop()
            pids.append(pid)
            todo.extend(children.get(pid, ()))
        self.pids = pids
        self.scanned = time.monotonic()

    def cpu_ns(self, rescan=True):
        """CPU time of all threads of all processes of the tree so far, in nanoseconds."""
        if rescan or time.monotonic() - self.scanned >= self.RESCAN_S:
            self.rescan()
        for pid in self.pids:
            try:
                tids = os.listdir(f"/proc/{pid}/task")
            except OSError:
                continue
            for tid in tids:
                try:
                    with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                        self.thread_ns[(pid, tid)] = int(f.read().split()[0])
                except OSError:
                    pass  # a thread that ended meanwhile keeps its last figure
        return sum(self.thread_ns.values())

    def memory_kib(self, field):
        """The sum over the tree's processes of a field of /proc/<pid>/status (VmRSS, VmHWM)."""
        self.rescan()
        total = 0
        for pid in self.pids:
            try:
                with open(f"/proc/{pid}/status") as f:
                    for line in f:
                        if line.startswith(field + ":"):
                            total += int(line.split()[1])
            except OSError:
                pass
        return total


def find_window(pattern):
    out = run("xdotool", "search", "--onlyvisible", "--name", pattern, check=False).split()
    return out[-1].decode() if out else None


def wait_window(pattern, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        window = find_window(pattern)
        if window:
            return window
        time.sleep(0.005)
    # What was on screen instead, for whoever reads the failure.
    shot = os.path.join(tempfile.gettempdir(), "tagwright-bench-failure.xwd")
    with open(shot, "wb") as f:
        f.write(run("xwd", "-silent", "-root", check=False))
    raise RuntimeError(f"no window named {pattern!r} (screen: {shot})")


def wait_idle(tree, timeout=60):
    """Waits until the processes have used no CPU to speak of for the quiet period."""
    deadline = time.monotonic() + timeout
    quiet_cpu, quiet_since = tree.cpu_ns(), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.01)
        cpu = tree.cpu_ns(rescan=False)
        if cpu - quiet_cpu > IDLE_CPU_NS:
            quiet_cpu, quiet_since = cpu, time.monotonic()
        elif time.monotonic() - quiet_since >= QUIET_S:
            return


def focus_dialog(tree, pattern):
    """Waits for a dialog and gives it the keyboard, as a user's click would. Keys typed while
    the program is busy may reach it after xdotool has remapped the keyboard for other ones."""
    window = wait_window(pattern)
    run("xdotool", "windowactivate", "--sync", window, check=False)
    wait_idle(tree)
    return window


def wait_no_window(pattern, timeout=30):
    deadline = time.monotonic() + timeout
    while find_window(pattern) and time.monotonic() < deadline:
        time.sleep(0.01)


class XImage(ctypes.Structure):
    """The start of Xlib's XImage, up to the fields read here."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def x11():
    """libX11, made safe for the two threads that talk to the X server: the one that watches
    the screen and the one that types."""
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XInitThreads()
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                               ctypes.POINTER(ctypes.c_ulong)] + \
        [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XFlush.argtypes = [ctypes.c_void_p]
    return x


class Display:
    """The bench's own connections to the X server: one reads the main window's pixels, the
    other sends keys (XTest, as xdotool does). Starting xwd or xdotool for each look or key took
    5 to 15 ms, which the figures carried as error; these take well under 1 ms."""

    Z_PIXMAP = 2

    def __init__(self):
        self.x = x = x11()
        self.display = x.XOpenDisplay(None)
        self.keyboard = x.XOpenDisplay(None)
        if not self.display or not self.keyboard:
            raise RuntimeError("cannot open the X display")
        self.xtest = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        # A window that is gone answers with an error, which must not end the bench.
        self.failed = False

        def on_error(_display, _event):
            self.failed = True
            return 0

        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(on_error)
        x.XSetErrorHandler(self.handler)

    def pixels(self, window):
        """The window's pixels as rows of bytes; none when the window is gone or unmapped."""
        if window is None:
            return []
        x, self.failed = self.x, False
        root = ctypes.c_ulong()
        left, top = ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not x.XGetGeometry(self.display, int(window), ctypes.byref(root), ctypes.byref(left),
                              ctypes.byref(top), ctypes.byref(width), ctypes.byref(height),
                              ctypes.byref(border), ctypes.byref(depth)) or self.failed:
            return []
        image = x.XGetImage(self.display, int(window), 0, 0, width.value, height.value,
                            0xFFFFFFFF, self.Z_PIXMAP)
        if not image or self.failed:
            return []
        try:
            img = image.contents
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            used = img.width * img.bits_per_pixel // 8  # the padding after a row may be anything
            line = img.bytes_per_line
            return [data[y * line:y * line + used] for y in range(img.height)]
        finally:
            x.XDestroyImage(image)

    def key(self, name):
        """Presses and releases one key without modifiers (an X keysym name: "x", "Return")."""
        code = self.x.XKeysymToKeycode(self.keyboard, self.x.XStringToKeysym(name.encode()))
        if not code:
            raise RuntimeError(f"no key for {name!r}")
        self.xtest.XTestFakeKeyEvent(self.keyboard, code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.keyboard, code, 0, 0)
        self.x.XFlush(self.keyboard)


display = None


def x_display():
    global display
    if display is None:
        display = Display()
    return display


def pixels(window):
    """The window's pixels as rows of bytes; none when the window is gone."""
    return x_display().pixels(window)


def key(name):
    x_display().key(name)


def burst(name, count, interval_s):
    """Types a key count times, interval_s apart; the time the last one went out."""
    for n in range(count):
        if n:
            time.sleep(interval_s)
        key(name)
    return time.monotonic_ns()


def first_difference(a, b):
    lo, hi = 0, min(len(a), len(b))
    while lo < hi:  # the first index where the two differ
        mid = (lo + hi) // 2
        if a[lo:mid + 1] == b[lo:mid + 1]:
            lo = mid + 1
        else:
            hi = mid
    return lo


def changed(before, after):
    """True when the screen changed by more than the caret's blink."""
    if len(before) != len(after):
        return True
    left, right = None, None
    for a, b in zip(before, after):
        if a == b:
            continue
        start = first_difference(a, b)
        end = len(a) - first_difference(a[::-1], b[::-1])
        left = start if left is None else min(left, start)
        right = end if right is None else max(right, end)
        if right - left > CARET_WIDTH_PX * 4:
            return True
    return False


class DeferredWork:
    """What the program says of the work it has put off for later (the check of a page, the
    recovery journal's write, colouring in idle time), read from the pipe it writes a line to
    whenever it goes from none to some ("busy <ns>") and back ("idle <ns>")."""

    VARIABLE = "TAGWRIGHT_DEFERRED_WORK_FD"

    def __init__(self):
        self.read_end, self.write_end = os.pipe()
        os.set_blocking(self.read_end, False)
        # A full pipe loses a line rather than hold up the program (it is drained all along).
        os.set_blocking(self.write_end, False)
        self.reported = False  # whether the program says anything at all
        self.busy = False
        self.rest = b""

    def started(self):
        """The program has its end of the pipe: the bench's copy goes."""
        os.close(self.write_end)

    def pending(self):
        """Whether work is put off now, as far as the program has said so far."""
        while True:
            try:
                data = os.read(self.read_end, 4096)
            except BlockingIOError:
                break
            if not data:
                break
            *lines, self.rest = (self.rest + data).split(b"\n")
            for line in lines:
                self.reported = True
                self.busy = line.startswith(b"busy")
        return self.busy

    def close(self):
        os.close(self.read_end)


def settle(program, started_ns, cpu_at_start, before=None, busy=lambda: False, timeout=120):
    """Waits until screen and CPU are quiet, the action (busy) has ended and the program has
    no work put off for later; (seconds to the last change, CPU ms used). `before`: the
    window's pixels from before the action."""
    tree = program.tree
    deferred = program.deferred
    # Without the program's word, the last time it was busy: more than the idle CPU within a
    # quiet period's time. The caret's blink and the clock, spread over a longer wait, are not;
    # nor is the clock's change of the screen.
    recent = collections.deque()
    last_busy = time.monotonic_ns()
    last_change = time.monotonic_ns()
    last_pixels = pixels(program.window) if before is None else before
    quiet_cpu = cpu_at_start
    quiet_since = time.monotonic_ns()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.001)
        now_pixels = pixels(program.window)
        if not now_pixels:
            # The program replaced its main window (Qt does that when the first web view
            # appears): what the user sees is the new one, once it is there.
            program.window = find_window(MAIN_TITLE)
            now_pixels = pixels(program.window)
        now = time.monotonic_ns()
        if not now_pixels or changed(last_pixels, now_pixels):
            last_change = now
            quiet_since = now
            quiet_cpu = tree.cpu_ns(rescan=False)
        last_pixels = now_pixels
        cpu = tree.cpu_ns(rescan=False)
        recent.append((now, cpu))
        while now - recent[0][0] > QUIET_S * 1e9:
            recent.popleft()
        if cpu - recent[0][1] > IDLE_CPU_NS:
            last_busy = now
        if cpu - quiet_cpu > IDLE_CPU_NS:
            quiet_since = now
            quiet_cpu = cpu
        elif (now - quiet_since >= QUIET_S * 1e9 and not busy() and not deferred.pending() and
              (deferred.reported or now - last_busy >= QUIET_WITHOUT_REPORT_S * 1e9)):
            break
    else:
        print(f"(not idle after {timeout} s" + (", work put off" if deferred.busy else "") + ")",
              file=sys.stderr)
    return (last_change - started_ns) / 1e9, (quiet_cpu - cpu_at_start) / 1e6


MAIN_TITLE = "^Tagwright 4.3$"


class Program:
    def __init__(self, executable, home):
        self.home = home
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_STATE_HOME=os.path.join(home, ".local", "state"))
        self.deferred = DeferredWork()
        env[DeferredWork.VARIABLE] = str(self.deferred.write_end)
        self.started = time.monotonic_ns()
        self.process = subprocess.Popen([executable], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL,
                                        pass_fds=(self.deferred.write_end,))
        self.deferred.started()
        self.pid = self.process.pid
        self.tree = ProcessTree(self.pid)
        if TIMES:
            TIMES.write(f"pid {self.pid}\n")
        self.folder = None
        self.pages = 0  # editor windows opened, in the order the Window menu lists them
        # The splash is the program's first window on screen.
        deadline = time.monotonic() + 30
        while not run("xdotool", "search", "--onlyvisible", "--class", "^tagwright$",
                      check=False).split() and time.monotonic() < deadline:
            time.sleep(0.002)
        self.splash_s = (time.monotonic_ns() - self.started) / 1e9
        self.window = wait_window(MAIN_TITLE)
        self.main_s = (time.monotonic_ns() - self.started) / 1e9
        xdo("windowactivate", "--sync", self.window)
        # The program said so before its first window, if it says so at all.
        self.deferred.pending()
        self.quiet()

    def quiet(self):
        return settle(self, time.monotonic_ns(), self.tree.cpu_ns())

    def measure(self, action):
        """Runs the action; (seconds until the screen settled, CPU ms until idle)."""
        global last_span, last_parts
        self.quiet()
        before = pixels(self.window)
        ui, check = thread_cpu_ns(self.pid), thread_cpu_ns(self.pid, "html check")
        cpu = self.tree.cpu_ns()
        # The screen is watched while the action runs (a burst of keys lasts a while).
        worker = threading.Thread(target=action)
        started = time.monotonic_ns()
        worker.start()
        result = settle(self, started, cpu, before, worker.is_alive)
        worker.join()
        last_span = (started, time.monotonic_ns())
        # A check thread that ended meanwhile (the pool's end idle ones) would count less than 0.
        ui = (thread_cpu_ns(self.pid) - ui) / 1e6
        check = max(0, thread_cpu_ns(self.pid, "html check") - check) / 1e6
        last_parts = f"UI thread {ui:.1f} ms, check {check:.1f} ms"
        return result

    def menu(self, menu_key, item_key):
        xdo("key", f"alt+{menu_key}")
        time.sleep(0.15)
        xdo("key", item_key)

    def measure_menu(self, menu_key, item_key):
        """A menu command, measured from the key that chooses it: the menu opens beforehand."""
        xdo("key", f"alt+{menu_key}")
        return self.measure(lambda: key(item_key))

    def activate(self):
        """Gives the main window the keyboard again, as a user's click would, when a new main
        window has taken the place of the one that had it."""
        self.window = wait_window(MAIN_TITLE)
        xdo("windowactivate", "--sync", self.window)
        self.quiet()

    def open_in_editor(self, path):
        self.menu("f", "o")
        focus_dialog(self.tree, "^Open$")
        # The dialog opens in the folder of the last file opened. There, a whole path typed loses
        # the part that leads to that folder (Qt's file dialog), so only the name is typed.
        folder = os.path.dirname(path)
        xdo("type", "--delay", "15", os.path.basename(path) if folder == self.folder else path)
        self.folder = folder
        time.sleep(0.3)
        for _ in range(3):
            xdo("key", "Return")
            time.sleep(0.5)
            if not find_window("^Open$"):
                break
        focus_dialog(self.tree, "^Tagwright$")  # the code-or-browser question
        self.pages += 1
        # Yes (code view) is the default button. Return presses it at once; its mnemonic Y
        # would hold the button down for 0.1 s before the page starts loading.
        return self.measure(lambda: key("Return"))

    def go_to_line(self, line):
        self.menu("e", "g")
        focus_dialog(self.tree, "^Go To Line$")
        xdo("key", "ctrl+a")
        xdo("type", str(line))
        xdo("key", "Return")
        wait_no_window("^Go To Line$")

    def find(self, text):
        """Edit > Find of the text from the caret; the dialog closed again."""
        self.menu("e", "f")
        focus_dialog(self.tree, "^Find$")
        xdo("type", text)
        xdo("key", "Return")
        time.sleep(0.3)
        xdo("key", "Escape")
        wait_no_window("^Find$")

    def idle_percent(self, seconds=10):
        """CPU of the tree over some seconds of nothing happening, as a share of one core."""
        global last_span, last_parts
        last_parts = ""
        self.quiet()
        # A window left alone: desktops stop a caret blinking some seconds after the last input
        # (GTK after 10 s), and the figure is for the time after that.
        time.sleep(IDLE_AFTER_INPUT_S)
        cpu = self.tree.cpu_ns()
        started = time.monotonic_ns()
        # Looked at all along, so that a thread or process that ends meanwhile is counted.
        while time.monotonic_ns() - started < seconds * 1e9:
            time.sleep(0.1)
            self.tree.cpu_ns(rescan=False)
        used = self.tree.cpu_ns() - cpu
        last_span = (started, time.monotonic_ns())
        return used / (last_span[1] - started) * 100

    def memory(self):
        """The resident memory of the tree now, and how many processes it has."""
        kib = self.tree.memory_kib("VmRSS")
        count = len(self.tree.pids)
        return f"{mib(kib)} ({count} process{'es' if count > 1 else ''})"

    def resize(self, width, height):
        """Resizes the main window as a user's drag would; its size afterwards."""
        xdo("windowsize", self.window, str(width), str(height))
        self.quiet()
        out = run("xdotool", "getwindowgeometry", self.window, check=False).decode()
        return out.split("Geometry:")[-1].strip() if "Geometry:" in out else "?"

    def end(self):
        self.tree.rescan()
        self.process.kill()
        self.process.wait()
        self.deferred.close()
        # The web engine's processes end with their parent; none may outlive the run.
        for pid in self.tree.pids[1:]:
            try:
                os.kill(pid, 9)
            except OSError:
                pass


@contextlib.contextmanager
def program_in_a_home_of_its_own(executable):
    """The program started in a fresh home: (program, home); ended, and the home removed,
    however the rows end. A bench that is stopped still ends the program it started."""
    home = tempfile.mkdtemp(prefix="tagwright-bench-")
    program = None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        program = Program(executable, home)
        yield program, home
    finally:
        if program:
            program.end()
        shutil.rmtree(home, ignore_errors=True)


def row(name, seconds=None, cpu_ms=None, note=""):
    global last_span, last_parts
    if last_parts:
        note = f"{note}; {last_parts}" if note else last_parts
        last_parts = ""
    cells = [name,
             "" if seconds is None else f"{seconds * 1000:.0f} ms",
             "" if cpu_ms is None else f"{cpu_ms:.1f} ms",
             note]
    print(f"| {' | '.join(cells)} |", flush=True)
    if TIMES:
        start, end = last_span or (time.monotonic_ns(),) * 2
        TIMES.write(f"{start} {end} {' | '.join(cells)}\n")
    last_span = None


def mib(kib):
    return f"{kib / 1024:.0f} MiB"


# Pages of many lines: a key at the top, the middle and the end.
MANY_LINES = ("large-5mb.htm", "large-20mb.htm")
# Single-line pages: a key in the middle of the line, a burst of keys there; for some, the
# scroll from there to the line's end.
SINGLE_LINE = (("single-line-2mb.htm", False), ("single-line-prose-2mb.htm", False),
               ("single-line-10mb.htm", True))
# The window size of the second idle figure, as on a desktop (the default is 510 x 378).
LARGE_WINDOW = (1200, 800)


def keys_in_many_lines(program, path, name):
    xdo("key", "ctrl+End")
    program.quiet()
    with open(path, "rb") as f:
        lines = f.read().count(b"\n")
    for place, move in (("top", "ctrl+Home"), ("middle", None), ("end", "ctrl+End")):
        if move:
            xdo("key", move)
        else:
            program.go_to_line(lines // 2)
        program.quiet()
        seconds, cpu = program.measure(lambda: key("x"))
        row(f"a key at the {place} of {name}", seconds, cpu)


def key_in_the_middle(program, path, name):
    xdo("key", "ctrl+Home")
    program.quiet()
    # The middle of the line: half its length of steps to the right is too many keys; Find
    # puts the caret there instead.
    with open(path, "rb") as f:
        blocks = f.read().count(b' id="s')
    program.find(f'id="s{blocks // 2}"')
    program.quiet()
    seconds, cpu = program.measure(lambda: key("x"))
    row(f"a key in the middle of {name}", seconds, cpu)


def keys_in_single_line(program, path, name, scroll):
    xdo("key", "ctrl+End")
    program.quiet()
    key_in_the_middle(program, path, name)
    last_key = []
    seconds, cpu = program.measure(lambda: last_key.append(burst("x", 20, 0.02)))
    after_last = seconds - (last_key[0] - last_span[0]) / 1e9
    row(f"20 keys in a burst into the middle of {name} (from the first key)", seconds, cpu,
        f"{after_last * 1000:.0f} ms after the last key")
    if scroll:
        seconds, cpu = program.measure(lambda: key("End"))
        row(f"End: from the middle of {name} to the end of its line", seconds, cpu)


def bytes_written(pid):
    """The bytes the process has handed to write calls so far (files, sockets, pipes)."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    return 0


def folder_bytes(folder):
    total = 0
    for top, _, names in os.walk(folder):
        for name in names:
            try:
                total += os.path.getsize(os.path.join(top, name))
            except OSError:
                pass
    return total


# Typing at a steady 300 characters a minute, the pace of a person writing, for this long.
TYPING_S = 60
TYPING_INTERVAL_S = 0.2
# The pages the recovery journal is measured in, each typed into in its middle.
JOURNAL_PAGES = ("large-100kb.htm", "large-5mb.htm", "large-20mb.htm", "single-line-2mb.htm")


def journal_rows(executable, pages):
    """A key in each page, a minute of typing into it (the program's CPU and bytes written,
    the journal's share among them), and idle with the four pages modified."""
    with program_in_a_home_of_its_own(executable) as (program, home):
        state = os.path.join(home, ".local", "state")
        program.menu("v", "s")
        program.quiet()
        for name in JOURNAL_PAGES:
            path = os.path.join(pages, name)
            program.open_in_editor(path)
            if name.startswith("large-"):
                keys_in_many_lines(program, path, name)
            else:
                key_in_the_middle(program, path, name)
            # The journal's first write (the copy of the page's file) is behind it: the minute
            # is typing alone.
            time.sleep(2.5)
            program.quiet()
            cpu = program.tree.cpu_ns()
            written = bytes_written(program.pid)
            journal = folder_bytes(state)
            started = time.monotonic()
            count = 0
            while time.monotonic() - started < TYPING_S:
                key("y")
                count += 1
                next_key = started + count * TYPING_INTERVAL_S
                while time.monotonic() < next_key:
                    time.sleep(0.005)
                    program.tree.cpu_ns(rescan=False)
            # The last keys' journal write, and what they left to do.
            time.sleep(2.5)
            program.quiet()
            cpu_ms = (program.tree.cpu_ns() - cpu) / 1e6
            minutes = (time.monotonic() - started) / 60
            kib = (bytes_written(program.pid) - written) / 1024
            journal_kib = (folder_bytes(state) - journal) / 1024
            row(f"a minute of typing into {name} ({count} keys)", None, cpu_ms / minutes,
                f"written {kib / minutes:.0f} KiB/min; the journal grew "
                f"{journal_kib / minutes:.1f} KiB/min")
        program.menu("v", "s")
        row(f"idle, {len(JOURNAL_PAGES)} modified pages, status bar shown",
            note=f"{program.idle_percent():.2f} % of one core")
        row("recovery journals at the end", note=f"{folder_bytes(state) / 1024:.0f} KiB")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    executable, pages = sys.argv[1], sys.argv[2]
    only = os.environ.get("BENCH_ONLY", "")
    if only == "journal":
        # The pages the recovery journal is measured in, alone, e.g. to compare two builds.
        print("| measured | until the screen settled | CPU until idle | |")
        print("|---|---|---|---|")
        journal_rows(executable, pages)
        return
    if only == "exit":
        # Only the exit row, e.g. to compare two builds.
        seconds, cpu = exit_with_large_settings(executable)
        row(f"File > Exit with a {LARGE_SETTINGS_MB} MB settings file", seconds, cpu)
        return
    if only == "keys":
        keys_and_idle(executable, pages)
        return
    if only == "check":
        problems_marked(executable, pages)
        return
    if only == "idle":
        only_idle(executable)
        return
    home = tempfile.mkdtemp(prefix="tagwright-bench-")
    program = None
    # A bench that is stopped still ends the program it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        print("| measured | until the screen settled | CPU until idle | |")
        print("|---|---|---|---|")
        program = Program(executable, home)
        row("start to splash", program.splash_s)
        row("start to main window", program.main_s)
        row("memory at start", note=program.memory())
        # The clock in the status bar would change the screen every second.
        program.menu("v", "s")
        program.quiet()

        for name in MANY_LINES + tuple(page for page, _ in SINGLE_LINE):
            path = os.path.join(pages, name)
            seconds, cpu = program.open_in_editor(path)
            row(f"open {name}, to fully coloured", seconds, cpu)
            if name in MANY_LINES:
                keys_in_many_lines(program, path, name)
            else:
                keys_in_single_line(program, path, name, dict(SINGLE_LINE)[name])
        row(f"peak memory, after the {program.pages} pages",
            note=mib(program.tree.memory_kib("VmHWM")))

        # Previews: a small page, saved first, shown in a browser window.
        small = os.path.join(home, "small.htm")
        with open(small, "w") as f:
            f.write("<html><head><title>Small</title></head><body><p>small</p></body></html>\n")
        program.open_in_editor(small)
        small_window = program.pages
        seconds, cpu = program.measure_menu("v", "i")
        row("first preview of small.htm", seconds, cpu)
        program.activate()

        def back_to_small_page():
            program.menu("w", str(small_window))
            program.quiet()

        back_to_small_page()
        seconds, cpu = program.measure_menu("v", "i")
        row("repeated preview of small.htm, unchanged", seconds, cpu)
        back_to_small_page()
        xdo("key", "ctrl+End")
        xdo("key", "x")
        program.quiet()
        seconds, cpu = program.measure_menu("v", "i")
        row("repeated preview of small.htm after an edit (saves it first)", seconds, cpu)
        row("memory with the browser window", note=program.memory())

        # Idle as the user leaves it: the status bar and its clock shown again.
        program.menu("v", "s")
        what = f"{program.pages} pages and a browser window open, status bar shown"
        row(f"idle, {what}, default size", note=f"{program.idle_percent():.2f} % of one core")
        size = program.resize(*LARGE_WINDOW)
        row(f"idle, {what}, {size}", note=f"{program.idle_percent():.2f} % of one core")
        program.menu("v", "s")
        row(f"idle, as above at {size} with the status bar hidden",
            note=f"{program.idle_percent():.2f} % of one core")
        program.menu("v", "s")
        idle_on_a_site(program, home)
        program.end()
        program = None

        seconds, cpu = exit_with_large_settings(executable)
        row(f"File > Exit with a {LARGE_SETTINGS_MB} MB settings file, until the process ended",
            seconds, cpu)
    finally:
        if program:
            program.end()
        shutil.rmtree(home, ignore_errors=True)


# The rows that an editor feature must not make slower: a key in the large pages and in the
# 2 MB single line, and idle with those pages open.
KEY_PAGES = MANY_LINES + ("single-line-2mb.htm",)


def keys_and_idle(executable, pages):
    with program_in_a_home_of_its_own(executable) as (program, home):
        print("| measured | until the screen settled | CPU until idle | |")
        print("|---|---|---|---|")
        program.menu("v", "s")
        program.quiet()
        for name in KEY_PAGES:
            path = os.path.join(pages, name)
            seconds, cpu = program.open_in_editor(path)
            row(f"open {name}, to fully coloured", seconds, cpu)
            if name in MANY_LINES:
                keys_in_many_lines(program, path, name)
            else:
                keys_in_single_line(program, path, name, False)
        program.menu("v", "s")
        row(f"idle, {program.pages} pages open, status bar shown, default size",
            note=f"{program.idle_percent():.2f} % of one core")


def red_pixels(window):
    """How many of the window's pixels are the red of a problem's squiggle."""
    count = 0
    for line in pixels(window):
        # 32 bits a pixel: blue, green, red, unused.
        for i in range(0, len(line) - 3, 4):
            if line[i + 2] > 180 and line[i + 1] < 60 and line[i] < 60:
                count += 1
    return count


def thread_cpu_ns(pid, name=None):
    """CPU time of the process's threads of that name; without one, of its main (UI) thread."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            if name is None:
                if tid != str(pid):
                    continue
            else:
                with open(f"/proc/{pid}/task/{tid}/comm") as f:
                    if f.read().strip() != name:
                        continue
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def problems_marked(executable, pages):
    """A key that makes a mistake in the 100 KB, 5 MB and 20 MB pages and the 2 MB one-line
    page: how long until its squiggle is on screen, the CPU until idle, and the check's own
    part of it (its thread's CPU)."""
    global last_parts
    with program_in_a_home_of_its_own(executable) as (program, home):
        print("| measured | until the squiggle is shown | CPU until idle | |")
        print("|---|---|---|---|")
        program.menu("v", "s")
        program.quiet()
        for name in ("large-100kb.htm", "large-5mb.htm", "large-20mb.htm",
                     "single-line-2mb.htm"):
            path = os.path.join(pages, name)
            program.open_in_editor(path)
            # The first check of the page, after it opened, is done before the key.
            time.sleep(3)
            program.quiet()
            with open(path, "rb") as f:
                lines = f.read().count(b"\n")
            program.go_to_line(lines // 2)
            # The next </b> selected: a letter typed over it leaves its <b> unclosed.
            program.find("</b>")
            program.quiet()
            red = red_pixels(program.window)
            check_cpu = thread_cpu_ns(program.pid, "html check")
            cpu = program.tree.cpu_ns()
            started = time.monotonic_ns()
            key("x")
            deadline = time.monotonic() + 60
            shown = None
            while time.monotonic() < deadline:
                if red_pixels(program.window) > red:
                    shown = time.monotonic_ns()
                    break
                time.sleep(0.002)
            program.quiet()
            last_parts = ""  # the open's: this row gives the check's part itself
            used = (program.tree.cpu_ns() - cpu) / 1e6
            check_ms = (thread_cpu_ns(program.pid, "html check") - check_cpu) / 1e6
            row(f"a key that unbalances a tag in {name}, to its squiggle",
                None if shown is None else (shown - started) / 1e9, used,
                f"the check's own CPU {check_ms:.1f} ms" if shown else "no squiggle in 60 s")


def png_1x1():
    def chunk(kind, data):
        return (len(data).to_bytes(4, "big") + kind + data +
                zlib.crc32(kind + data).to_bytes(4, "big"))
    header = (1).to_bytes(4, "big") * 2 + bytes([8, 6, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"\0\x33\x66\x99\xff")) + chunk(b"IEND", b""))


# A page of a small site: a style sheet, a script, an image and a frame, all files.
SITE = {
    "index.htm": b'<html><head><title>Site</title><link rel="stylesheet" href="style.css">'
                 b'<script src="script.js"></script></head><body><h1>Site</h1>'
                 b'<img src="pic.png" alt="pic"><iframe src="frame.htm"></iframe>'
                 b'<p>' + b"A paragraph of the site. " * 40 + b'</p></body></html>\n',
    "style.css": b"body { font-family: serif; background: #fffff0; } h1 { color: #336; }\n",
    "script.js": b"document.documentElement.dataset.ran = 'yes';\n",
    "frame.htm": b"<html><body><p>In the frame</p></body></html>\n",
    "pic.png": png_1x1(),
}


def write_site(home):
    folder = os.path.join(home, "site")
    os.makedirs(folder, exist_ok=True)
    for name, data in SITE.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return os.path.join(folder, "index.htm")


def idle_on_a_site(program, home):
    """The idle row of a browser window on a page of a site, every file of which it loaded
    from disk; the page's editor window open behind it."""
    program.open_in_editor(write_site(home))
    program.menu("v", "i")
    program.activate()
    row("idle, a browser window on a page with its style sheet, script, image and frame "
        "from files, status bar shown", note=f"{program.idle_percent():.2f} % of one core")


def only_idle(executable):
    """BENCH_ONLY=idle: the idle rows alone, with a browser window on a small page and on a
    page of a site, e.g. to compare two builds."""
    with program_in_a_home_of_its_own(executable) as (program, home):
        print("| measured | until the screen settled | CPU until idle | |")
        print("|---|---|---|---|")
        row("idle, the main window alone, status bar shown",
            note=f"{program.idle_percent():.2f} % of one core")
        small = os.path.join(home, "small.htm")
        with open(small, "w") as f:
            f.write("<html><head><title>Small</title></head><body><p>small</p></body></html>\n")
        program.open_in_editor(small)
        program.menu("v", "i")
        program.activate()
        row("idle, small.htm and its browser window open, status bar shown",
            note=f"{program.idle_percent():.2f} % of one core")
        idle_on_a_site(program, home)


# A settings file that hand edits and other tools made large.
LARGE_SETTINGS_MB = 53


def exit_with_large_settings(executable):
    """(seconds, CPU ms) from File > Exit to the end of the process, with a large settings file."""
    home = tempfile.mkdtemp(prefix="tagwright-bench-")
    try:
        folder = os.path.join(home, ".config", "Tagwright")
        os.makedirs(folder)
        with open(os.path.join(folder, "Tagwright.ini"), "w") as f:
            f.write("[View]\nToolbar=True\nStatusbar=False\n")
            line = "x" * 90
            written, section = 0, 0
            while written < LARGE_SETTINGS_MB * 1024 * 1024:
                section += 1
                block = f"[Notes{section}]\n" + "".join(f"key{k}={line}\n" for k in range(100))
                f.write(block)
                written += len(block)
        program = Program(executable, home)
        # The menu opens first: the time runs from the key that chooses Exit.
        xdo("key", "alt+f")
        program.quiet()
        cpu = program.tree.cpu_ns()
        started = time.monotonic_ns()
        key("x")
        _, _, usage = os.wait4(program.pid, 0)
        program.deferred.close()
        seconds = (time.monotonic_ns() - started) / 1e9
        cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000 - cpu / 1e6
        return seconds, cpu_ms
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
