#!/usr/bin/env python3
"""Measures the real Tagwright executable as a user feels it, under an X display.

Drives the program only with real input events (XTest, xdotool), reads the CPU time of the
program and of every process it started (the web engine's) from /proc/<pid>/task/*/schedstat
and their memory from /proc/<pid>/status, and watches the main window's pixels (XGetImage) to
tell when the screen has stopped changing. Prints one table. See bench/README.md for what each
figure means.

    gui_bench.py <tagwright executable> <folder of generated pages>
"""

import os
import shutil
import signal
import sys
import tempfile
import time
import zlib

import gui_program
from gui_program import (Program, bytes_written, folder_bytes, mib, program_in_a_home_of_its_own,
                         row, thread_cpu_ns, xdo)
from gui_outline import OUTLINE_PAGE, outline_only, outline_rows
from gui_references import reference_rows
from gui_screen import burst, key, red_pixels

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
    after_last = seconds - (last_key[0] - gui_program.last_span[0]) / 1e9
    row(f"20 keys in a burst into the middle of {name} (from the first key)", seconds, cpu,
        f"{after_last * 1000:.0f} ms after the last key")
    if scroll:
        seconds, cpu = program.measure(lambda: key("End"))
        row(f"End: from the middle of {name} to the end of its line", seconds, cpu)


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


def journal_only(executable, pages):
    """The pages the recovery journal is measured in, alone, e.g. to compare two builds."""
    print("| measured | until the screen settled | CPU until idle | |")
    print("|---|---|---|---|")
    journal_rows(executable, pages)


def exit_only(executable, pages):
    """Only the exit row, e.g. to compare two builds."""
    seconds, cpu = exit_with_large_settings(executable)
    row(f"File > Exit with a {LARGE_SETTINGS_MB} MB settings file", seconds, cpu)


def page_rows(program, pages):
    """The large pages opened, and keys typed into each."""
    for name in MANY_LINES + tuple(page for page, _ in SINGLE_LINE):
        path = os.path.join(pages, name)
        seconds, cpu = program.open_in_editor(path)
        row(f"open {name}, to fully coloured", seconds, cpu)
        if name == OUTLINE_PAGE:
            outline_rows(program, name)  # before the caret moves
        if name in MANY_LINES:
            keys_in_many_lines(program, path, name)
        else:
            keys_in_single_line(program, path, name, dict(SINGLE_LINE)[name])
    row(f"peak memory, after the {program.pages} pages",
        note=mib(program.tree.memory_kib("VmHWM")))


def preview_rows(program, home):
    """Previews: a small page, saved first, shown in a browser window."""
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


def idle_rows(program):
    """Idle as the user leaves it: the status bar and its clock shown again."""
    program.menu("v", "s")
    what = f"{program.pages} pages and a browser window open, status bar shown"
    row(f"idle, {what}, default size", note=f"{program.idle_percent():.2f} % of one core")
    size = program.resize(*LARGE_WINDOW)
    row(f"idle, {what}, {size}", note=f"{program.idle_percent():.2f} % of one core")
    program.menu("v", "s")
    row(f"idle, as above at {size} with the status bar hidden",
        note=f"{program.idle_percent():.2f} % of one core")
    program.menu("v", "s")


def every_row(executable, pages):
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
        page_rows(program, pages)
        preview_rows(program, home)
        idle_rows(program)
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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    executable, pages = sys.argv[1], sys.argv[2]
    # BENCH_ONLY=<part>: only those rows.
    parts = {
        "journal": journal_only,
        "exit": exit_only,
        "keys": keys_and_idle,
        "check": problems_marked,
        "references": reference_rows,
        "idle": lambda executable, pages: only_idle(executable),
        "memory": lambda executable, pages: only_memory(executable),
        "outline": outline_only,
    }
    parts.get(os.environ.get("BENCH_ONLY", ""), every_row)(executable, pages)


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


def problems_marked(executable, pages):
    """A key that makes a mistake in the 100 KB, 5 MB and 20 MB pages and the 2 MB one-line
    page: how long until its squiggle is on screen, the CPU until idle, and the check's own
    part of it (its thread's CPU)."""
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
            gui_program.last_parts = ""  # the open's: this row gives the check's part itself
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


def only_memory(executable):
    """BENCH_ONLY=memory: the start, its memory, and the first browser window (which loads the
    web engine), e.g. to compare two builds."""
    with program_in_a_home_of_its_own(executable) as (program, home):
        print("| measured | until the screen settled | CPU until idle | |")
        print("|---|---|---|---|")
        row("start to main window", program.main_s)
        row("memory at start", note=program.memory())
        small = os.path.join(home, "small.htm")
        with open(small, "w") as f:
            f.write("<html><head><title>Small</title></head><body><p>small</p></body></html>\n")
        program.open_in_editor(small)
        row("memory with small.htm open", note=program.memory())
        seconds, cpu = program.measure_menu("v", "i")
        row("first preview of small.htm", seconds, cpu)
        row("memory with the browser window", note=program.memory())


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
