#!/usr/bin/env python3
"""Measures the real Tagwright executable as a user feels it, under an X display.

Drives the program only with real input events (xdotool), reads its CPU time from
/proc/<pid>/task/*/schedstat and its peak memory from /proc/<pid>/status, and watches the
main window's pixels (xwd) to tell when the screen has stopped changing. Prints one table.
See bench/README.md for what each figure means.

    gui_bench.py <tagwright executable> <folder of generated pages>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

# The screen counts as settled once neither its pixels (the caret's blink aside) nor the
# process's CPU have changed for this long.
QUIET_S = 0.25
# CPU below this much over the quiet period counts as idle (the caret's blink, the clock).
IDLE_CPU_NS = 1_500_000
# A change of the screen no wider than this many pixels is the caret blinking.
CARET_WIDTH_PX = 4


def run(*args, check=True):
    return subprocess.run(args, check=check, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


def xdo(*args):
    run("xdotool", *args)


def cpu_ns(pid):
    """CPU time of all threads of the process, in nanoseconds."""
    total = 0
    task_dir = f"/proc/{pid}/task"
    for tid in os.listdir(task_dir):
        try:
            with open(f"{task_dir}/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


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


def wait_idle(pid, timeout=60):
    """Waits until the process has used no CPU to speak of for the quiet period."""
    deadline = time.monotonic() + timeout
    quiet_cpu, quiet_since = cpu_ns(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.01)
        cpu = cpu_ns(pid)
        if cpu - quiet_cpu > IDLE_CPU_NS:
            quiet_cpu, quiet_since = cpu, time.monotonic()
        elif time.monotonic() - quiet_since >= QUIET_S:
            return


def focus_dialog(pid, pattern):
    """Waits for a dialog and gives it the keyboard, as a user's click would. Keys typed while
    the program is busy may reach it after xdotool has remapped the keyboard for other ones."""
    window = wait_window(pattern)
    run("xdotool", "windowactivate", "--sync", window, check=False)
    wait_idle(pid)
    return window


def wait_no_window(pattern, timeout=30):
    deadline = time.monotonic() + timeout
    while find_window(pattern) and time.monotonic() < deadline:
        time.sleep(0.01)


def pixels(window):
    """The window's pixels as rows of bytes."""
    dump = run("xwd", "-silent", "-id", window, check=False)
    if len(dump) < 100:
        return []
    header = int.from_bytes(dump[0:4], "big")
    width = int.from_bytes(dump[16:20], "big")
    height = int.from_bytes(dump[20:24], "big")
    bytes_per_line = int.from_bytes(dump[48:52], "big")
    colours = int.from_bytes(dump[76:80], "big")
    data = dump[header + colours * 12:]
    return [data[y * bytes_per_line:(y + 1) * bytes_per_line] for y in range(height)] if width else []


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


def settle(pid, window, started_ns, cpu_at_start, timeout=120):
    """Waits until screen and CPU are quiet; (seconds to the last change, CPU ms used)."""
    last_change = time.monotonic_ns()
    last_pixels = pixels(window)
    quiet_cpu = cpu_ns(pid)
    quiet_since = time.monotonic_ns()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.005)
        now_pixels = pixels(window)
        now = time.monotonic_ns()
        if changed(last_pixels, now_pixels):
            last_change = now
            quiet_since = now
            quiet_cpu = cpu_ns(pid)
        last_pixels = now_pixels
        cpu = cpu_ns(pid)
        if cpu - quiet_cpu > IDLE_CPU_NS:
            quiet_since = now
            quiet_cpu = cpu
        elif now - quiet_since >= QUIET_S * 1e9:
            break
    return (last_change - started_ns) / 1e9, (quiet_cpu - cpu_at_start) / 1e6


class Program:
    def __init__(self, executable, home):
        self.home = home
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        self.started = time.monotonic_ns()
        self.process = subprocess.Popen([executable], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.pid = self.process.pid
        self.folder = None
        # The splash is the program's first window on screen.
        deadline = time.monotonic() + 30
        while not run("xdotool", "search", "--onlyvisible", "--class", "^tagwright$",
                      check=False).split() and time.monotonic() < deadline:
            time.sleep(0.002)
        self.splash_s = (time.monotonic_ns() - self.started) / 1e9
        self.window = wait_window("^Tagwright 4.3$")
        self.main_s = (time.monotonic_ns() - self.started) / 1e9
        xdo("windowactivate", "--sync", self.window)
        self.quiet()

    def quiet(self):
        return settle(self.pid, self.window, time.monotonic_ns(), cpu_ns(self.pid))

    def measure(self, action):
        """Runs the action; (seconds until the screen settled, CPU ms until idle)."""
        self.quiet()
        cpu = cpu_ns(self.pid)
        started = time.monotonic_ns()
        action()
        return settle(self.pid, self.window, started, cpu)

    def menu(self, menu_key, item_key):
        xdo("key", f"alt+{menu_key}")
        time.sleep(0.15)
        xdo("key", item_key)

    def open_in_editor(self, path):
        self.menu("f", "o")
        focus_dialog(self.pid, "^Open$")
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
        focus_dialog(self.pid, "^Tagwright$")  # the code-or-browser question
        return self.measure(lambda: xdo("key", "y"))

    def go_to_line(self, line):
        self.menu("e", "g")
        focus_dialog(self.pid, "^Go To Line$")
        xdo("key", "ctrl+a")
        xdo("type", str(line))
        xdo("key", "Return")
        wait_no_window("^Go To Line$")

    def end(self):
        self.process.kill()
        self.process.wait()


def row(name, seconds=None, cpu_ms=None, note=""):
    cells = [name,
             "" if seconds is None else f"{seconds * 1000:.0f} ms",
             "" if cpu_ms is None else f"{cpu_ms:.1f} ms",
             note]
    print(f"| {' | '.join(cells)} |", flush=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    executable, pages = sys.argv[1], sys.argv[2]
    if os.environ.get("BENCH_ONLY") == "exit":
        # Only the exit row, e.g. to compare two builds.
        seconds, cpu = exit_with_large_settings(executable)
        row(f"File > Exit with a {LARGE_SETTINGS_MB} MB settings file", seconds, cpu)
        return
    home = tempfile.mkdtemp(prefix="tagwright-bench-")
    try:
        print("| measured | until the screen settled | CPU until idle | |")
        print("|---|---|---|---|")
        program = Program(executable, home)
        row("start to splash", program.splash_s)
        row("start to main window", program.main_s)
        # The clock in the status bar would change the screen every second.
        program.menu("v", "s")
        program.quiet()

        for name, lines in (("large-5mb.htm", None), ("large-20mb.htm", None),
                            ("single-line-2mb.htm", 1)):
            seconds, cpu = program.open_in_editor(os.path.join(pages, name))
            row(f"open {name}, to fully coloured", seconds, cpu)
            xdo("key", "ctrl+End")
            program.quiet()
            total = int(run("sh", "-c", f"wc -l < {os.path.join(pages, name)}").strip() or 1)
            places = (("middle", None),) if lines == 1 else (("top", "ctrl+Home"), ("middle", None),
                                                             ("end", "ctrl+End"))
            for place, key in places:
                if key:
                    xdo("key", key)
                elif lines == 1:
                    xdo("key", "ctrl+Home")
                    program.quiet()
                    # The middle of the single line: half its length of steps to the right is
                    # too many keys; Find puts the caret there instead.
                    with open(os.path.join(pages, name), "rb") as f:
                        blocks = f.read().count(b'<section id="s')
                    program.menu("e", "f")
                    focus_dialog(program.pid, "^Find$")
                    xdo("type", f'id="s{blocks // 2}"')
                    xdo("key", "Return")
                    time.sleep(0.3)
                    xdo("key", "Escape")
                    wait_no_window("^Find$")
                else:
                    program.go_to_line(total // 2)
                program.quiet()
                seconds, cpu = program.measure(lambda: xdo("key", "x"))
                row(f"a key at the {place} of {name}", seconds, cpu)
            if lines == 1:
                seconds, cpu = program.measure(lambda: xdo("type", "--delay", "20", "x" * 20))
                row(f"20 keys in a burst into {name} (from the first key)", seconds, cpu)
        row("peak memory", note=f"{peak_memory_kib(program.pid) / 1024:.0f} MiB")

        # Previews: a small page, saved first, shown in a browser window.
        small = os.path.join(home, "small.htm")
        with open(small, "w") as f:
            f.write("<html><head><title>Small</title></head><body><p>small</p></body></html>\n")
        program.open_in_editor(small)
        seconds, cpu = program.measure(lambda: program.menu("v", "i"))
        row("first preview", seconds, cpu)
        program.menu("w", "4")  # back to the small page
        program.quiet()
        seconds, cpu = program.measure(lambda: program.menu("v", "i"))
        row("repeated preview", seconds, cpu)

        program.quiet()
        cpu = cpu_ns(program.pid)
        time.sleep(10)
        idle = (cpu_ns(program.pid) - cpu) / 1e9 / 10 * 100
        row("idle, four pages and a browser window open", note=f"{idle:.2f} % of one core")
        program.end()

        seconds, cpu = exit_with_large_settings(executable)
        row(f"File > Exit with a {LARGE_SETTINGS_MB} MB settings file, until the process ended",
            seconds, cpu)
    finally:
        shutil.rmtree(home, ignore_errors=True)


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
        program.quiet()
        cpu = cpu_ns(program.pid)
        started = time.monotonic_ns()
        program.menu("f", "x")
        _, _, usage = os.wait4(program.pid, 0)
        seconds = (time.monotonic_ns() - started) / 1e9
        cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000 - cpu / 1e6
        return seconds, cpu_ms
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
