"""The program under measure: started in a home of its own, driven through its menus, its CPU
and memory read from /proc, waited for until its screen and CPU settle, and the rows of the
table printed."""

import collections
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from gui_screen import changed, key, pixels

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
