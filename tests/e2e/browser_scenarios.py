"""Scenarios of the browser windows: the preview, hostile and hung pages, files dropped from a
file manager."""

import http.server
import os
import shutil
import threading
import time
import urllib.parse

from harness import check, equal
from steps import (MAIN, CODE_OR_BROWSER, start_program, answer, type_into_file_dialog, wait_editor,
                   editor_text, type_page, read)


def preview(desktop, start):
    """In Browser shows the page; again reuses that window; also after following a link."""
    path = os.path.join(desktop.files, "preview.htm")
    with open(os.path.join(desktop.files, "other.htm"), "w") as f:
        f.write("<html><head><title>Other Page</title></head><body>Other</body></html>\n")
    # One link filling the page, so that a click anywhere in the view follows it.
    with open(path, "w") as f:
        f.write('<html><head><title>First Title</title></head><body style="margin:0">'
                '<a href="other.htm" style="display:block;height:100vh">to the other page</a>'
                "</body></html>\n")
    program, window = start_program(desktop, start)
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, path)

    def retitle(old, new):
        """Puts the caret into the title with keys and types the new one over the old."""
        expected = editor_text(program, path).replace(old, new, 1)
        program.find("frame", path).find("text").click()
        desktop.keys("ctrl+Home")
        desktop.keys(*["Right"] * len("<html><head><title>"))
        desktop.keys(*["shift+Right"] * len(old))
        type_page(desktop, program, path, new, expected)

    retitle("First Title", "Second Title")
    program.menu("View", "In Browser")
    browser = program.wait_for("frame", "Second Title", "the preview")
    desktop.screenshot("preview")
    check(b"Second Title" in read(path), "the preview saved the page first")
    # The first web view leaves the main window as it was: what holds it keeps holding it.
    equal(desktop.windows(MAIN), [window], "the main window's X window after the first preview")
    # Side by side, so that a click on the editor reaches it and not the preview on top.
    program.menu("Window", "Tile Vertical")
    desktop.wait(lambda: program.find("frame", path).extents()[0] !=
                 program.find("frame", "Second Title").extents()[0], "the tiled windows")

    retitle("Second Title", "Third Title")
    program.menu("View", "In Browser")
    program.wait_for("frame", "Third Title", "the preview to show the new title")
    equal(len(program.find("layered pane").find_all("frame")), 2, "windows after two previews")

    # Follow the link inside the preview, then edit and preview again.
    view = program.find("frame", "Third Title")
    page = desktop.wait(lambda: view.find(name="Page"), "the web view")
    page.click()
    program.wait_for("frame", "Other Page", "the followed link")
    retitle("Third Title", "Fourth Title")
    program.menu("View", "In Browser")
    program.wait_for("frame", "Fourth Title", "the edited page, not the followed one")
    equal(len(program.find("layered pane").find_all("frame")), 2, "windows after the link")
    desktop.screenshot("after-link")


def hostile_page(desktop, start):
    """A downloaded page opened in browser view tries every way of reading another file and of
    sending it to a server (on 127.0.0.1 here); nothing of the other file reaches the server."""
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures",
                            "browser", "local")
    site = os.path.join(desktop.files, "Downloads")
    secret = os.path.join(desktop.files, "secret")
    shutil.copytree(os.path.join(fixtures, "site"), site)
    shutil.copytree(os.path.join(fixtures, "secret"), secret)
    reports = {}

    class Reports(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            parts = urllib.parse.urlsplit(self.path)
            if parts.path.startswith("/report/"):
                reports[parts.path[len("/report/"):]] = urllib.parse.unquote(parts.query)
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Reports)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with open(os.path.join(site, "where.js"), "w") as f:
            f.write(f"var server = 'http://127.0.0.1:{server.server_port}'; "
                    f"var secret = '{secret}';\n")
        path = os.path.join(site, "hostile.htm")
        program, _ = start_program(desktop, start)
        program.menu("File", "Open")
        type_into_file_dialog(desktop, program, "Open", path)
        answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+n")
        program.wait_for("frame", "Hostile", "the page in browser view")
        ways = [f"{way}-{kind}" for kind in ("file", "own")
                for way in ("iframe", "object", "listing", "canvas", "fetch", "xhr", "window",
                            "json", "cssmodule", "module", "link", "import", "textscript",
                            "textmodule", "scripterror", "textworker", "jsworker")]
        desktop.wait(lambda: all(way in reports for way in ways), "every way to report")
        desktop.screenshot("hostile")
        for way in ways:
            value = reports[way]
            check((value.startswith("refused") or value == "nothing") and "TOPSECRET" not in value,
                  f"{way} read {value!r}")
        # The page opened no window by itself, and the program is still the user's.
        equal(len(program.find("layered pane").find_all("frame")), 1, "the child windows")
    finally:
        server.shutdown()


def hung_page(desktop, start):
    """A page that hangs on the very key typed into it is offered to be stopped, and Enter on the
    offer stops it."""
    path = os.path.join(desktop.files, "hangs.htm")
    with open(path, "w") as f:
        f.write("<title>Hangs</title><body style='margin:0;height:100vh'>"
                "<script>onkeydown = () => { for (;;) {} };</script></body>\n")
    program, _ = start_program(desktop, start)
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+n")
    view = program.wait_for("frame", "Hangs", "the page in browser view")
    desktop.wait(lambda: view.find(name="Page"), "the web view").click()
    desktop.keys("a")
    strip = program.wait_for(name="Page message", what="the offer to stop the page")
    equal([n.name for n in strip.find_all("push button")], ["Stop Page", "Wait"],
          "the offer's buttons")
    desktop.screenshot("offer")
    desktop.keys("Return")
    program.wait_for("frame", "Page stopped working", "the page stopped")


def drag_source_program():
    """The helper that drags files as a file manager does, built beside the tests."""
    path = os.environ.get("TAGWRIGHT_DRAG_SOURCE", "")
    check(os.access(path, os.X_OK), f"no drag source program at {path!r}")
    return path


def drag_files(desktop, paths, to):
    """Drags files from a window of their own onto a point of the screen with the mouse, through
    the window system's drag and drop, as from a file manager."""
    source = desktop.start(drag_source_program(), *paths)
    window = desktop.wait(lambda: (lambda found: found[-1] if found else None)(
        [w for w in desktop.windows("^Drag source$")
         if run_pid(desktop, w) == str(source.pid)]), "the drag source's window")
    # In the bottom right corner, away from the main window.
    desktop.xdo("windowmove", "--sync", window, "1000", "800")
    desktop.activate(window)
    left, top, width, height = desktop.outer_geometry(window)
    start = (left + width // 2, top + height // 2)
    desktop.xdo("mousemove", "--sync", str(start[0]), str(start[1]))
    desktop.xdo("mousedown", "1")
    # In steps, as a hand moves: the drag starts after a few pixels, and the target sees the
    # pointer come in and move over it before the drop.
    steps = 12
    for step in range(1, steps + 1):
        x = start[0] + (to[0] - start[0]) * step // steps
        y = start[1] + (to[1] - start[1]) * step // steps
        desktop.xdo("mousemove", "--sync", str(x), str(y))
        time.sleep(0.05)
    time.sleep(0.3)
    desktop.xdo("mouseup", "1")
    return source


def run_pid(desktop, window):
    return desktop.xdo("getwindowpid", window).strip()


def file_drop(desktop, start):
    """Pages dragged from a file manager onto the main window open as File > Open opens them,
    with its question; what is neither a page, a style sheet nor a script is refused, saying
    so."""
    page = os.path.join(desktop.files, "dropped.htm")
    with open(page, "w") as f:
        f.write("<html><head><title>Dropped</title></head><body><p>Dropped</p></body></html>\n")
    second = os.path.join(desktop.files, "second.html")
    with open(second, "w") as f:
        f.write("<html><head><title>Second Page</title></head><body>Second</body></html>\n")
    notes = os.path.join(desktop.files, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a page\n")
    program, window = start_program(desktop, start)
    left, top, width, height = desktop.outer_geometry(window)
    workspace = (left + width // 2, top + height // 2)

    first = drag_files(desktop, [page], workspace)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, page)
    desktop.wait(lambda: "Dropped" in (editor_text(program, page) or ""), "the dropped page")
    desktop.screenshot("dropped-page")
    first.terminate()

    drag_files(desktop, [notes, second], workspace)
    answer(desktop, program,
           f'"{notes}" is not a web page, style sheet or script.\nOnly web pages (.htm and '
           '.html files), style sheets (.css files) and scripts (.js and .mjs files) can be '
           'opened.',
           ["OK"], "Return")
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+n")
    program.wait_for("frame", "Second Page", "the second page in a browser window")
    with open(os.path.join(desktop.artefacts, "drag_source.log")) as f:
        equal(f.read().count("dropped and taken"), 2, "drops the program took")


SCENARIOS = {
    "preview": preview,
    "hostile_page": hostile_page,
    "hung_page": hung_page,
    "file_drop": file_drop,
}
