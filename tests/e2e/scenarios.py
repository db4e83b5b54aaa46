#!/usr/bin/env python3
"""The real program, driven as a person drives it: one scenario per run.

    scenarios.py <tagwright executable> <artefacts folder> <scenario>
    scenarios.py --list

Each scenario starts in a fresh home and settings folder on a desktop of its own (see
harness.py); its screenshots are kept under <artefacts folder>/<scenario>.
"""

import configparser
import glob
import http.server
import os
import re
import shutil
import signal
import struct
import threading
import time
import urllib.parse

import harness
import keyboard_scenarios
from harness import Failure, check, equal

MAIN = "^Tagwright 4.3$"
SEVEN_SETTINGS = [("View", "Toolbar"), ("View", "Statusbar"), ("Main", "Top"), ("Main", "Left"),
                  ("Main", "Height"), ("Main", "Width"), ("Main", "WindowState")]
CODE_OR_BROWSER = ("The selected file can be opened in either code or browser view.\n"
                   "Would you like to open the file in code view?")
CLOSE_PROMPT = "The current page has changed.\nWould you like to save the changes?"


def settings_path(desktop):
    return os.path.join(desktop.env["XDG_CONFIG_HOME"], "Tagwright", "Tagwright.ini")


def settings(desktop):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    if not parser.read(settings_path(desktop)):
        raise Failure("no settings file")
    return {(s, k): parser.get(s, k) for s in parser.sections() for k in parser.options(s)}


def lines(text):
    """A message's text, its line breaks (CR LF in the program) as plain newlines."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


def start_program(desktop, start):
    """Starts the program and waits for its main window; (program, main window)."""
    program = start()
    window = desktop.window(MAIN)
    desktop.activate(window)
    program.wait_for("frame", "Tagwright 4.3")
    return program, window


def answer(desktop, program, text, buttons, key):
    """Waits for the message box, checks what it asks and answers it with an access key."""
    window = desktop.window("^Tagwright$")
    desktop.activate(window)
    _, shown, shown_buttons = program.message()
    equal(lines(shown), text, "the message")
    equal(shown_buttons, buttons, "the message's buttons")
    desktop.screenshot("message")
    desktop.keys(key)
    desktop.wait(lambda: window not in desktop.windows("^Tagwright$"), "the message to close")


def type_into_file_dialog(desktop, program, title, path):
    """Types a full path into the file dialog's name box and accepts it."""
    window = desktop.window(f"^{re.escape(title)}$")
    desktop.activate(window)
    dialog = program.wait_for("dialog", title)
    box = desktop.wait(lambda: dialog.find("text", "File name:"), "the file name box")
    for _ in range(3):
        box.click()
        desktop.keys("ctrl+a", "BackSpace")
        desktop.type(path)
        # The dialog's completer may take keys of its own; what the box holds is what counts.
        try:
            desktop.wait(lambda: box.text() == path, "the typed name", timeout=20)
            break
        except Failure:
            continue
    equal(box.text(), path, "the file name box")
    desktop.keys("Return")
    desktop.gone(f"^{re.escape(title)}$")


def wait_editor(desktop, program, caption):
    return program.wait_for("frame", caption, f"the editor window {caption!r}")


def editor_text(program, caption):
    frame = program.find("frame", caption)
    editor = frame.find("text", f"HTML source of {caption}") if frame else None
    return editor.text() if editor else None


def type_page(desktop, program, caption, text, expected=None):
    """Types at the caret and waits until the editor holds what it should (by default, what
    it held with the text added at its end)."""
    if expected is None:
        expected = (editor_text(program, caption) or "") + text
    desktop.type(text)
    desktop.wait(lambda: editor_text(program, caption) == expected,
                 f"the typed text in {caption!r}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_start(desktop, start):
    """The splash, then the main window at the default place; Exit writes the settings."""
    program = start()
    splash = desktop.wait(lambda: (desktop.xdo("search", "--onlyvisible", "--class",
                                               "^tagwright$").split() or [None])[0],
                          "the splash window")
    shown_at = time.monotonic()
    desktop.screenshot("splash")
    equal(harness.run("xprop", "-id", splash, "WM_NAME", env=desktop.env).strip(),
          'WM_NAME(STRING) =', "the splash window's caption")
    check(not desktop.windows(MAIN), "the main window shows only after the splash")
    window = desktop.window(MAIN)
    splash_s = time.monotonic() - shown_at
    # Only a lower bound: a loaded machine may show the splash for longer.
    check(splash_s >= 3.5, f"the splash closed after {splash_s:.1f} s, not about 4 s")
    check(splash not in desktop.xdo("search", "--onlyvisible", "--class", "^tagwright$").split(),
          "the splash is gone")
    desktop.activate(window)
    frame = program.wait_for("frame", "Tagwright 4.3")
    check(frame.find("tool bar", "Main toolbar"), "the toolbar is shown")
    bar = frame.find("status bar", "Status bar")
    check(bar, "the status bar is shown")
    # A screen reader names every panel, also an indicator that is off and shows nothing.
    equal([label.name for label in bar.find_all("label", showing=False)],
          ["Status", "Scroll Lock", "Caps Lock", "Insert mode", "Time", "Date"],
          "the status bar's panels")
    # 7680 x 6045 twips at 105, 105 at 96 dots per inch, the frame included.
    equal(desktop.outer_geometry(window), (7, 7, 512, 403), "the main window's place and size")
    desktop.screenshot("main-window")
    check(not os.path.exists(settings_path(desktop)), "nothing is written before Exit")

    program.menu("File", "Exit")
    equal(program.wait_ended(), 0, "the exit code")
    written = settings(desktop)
    equal(sorted(written), sorted(SEVEN_SETTINGS), "the settings written")
    equal([written[k] for k in SEVEN_SETTINGS],
          ["True", "True", "105", "105", "6045", "7680", "0"], "the settings' values")


def page_life(desktop, start):
    """New, type, Save through the dialog, type more, Close answering Yes to the prompt."""
    program, _ = start_program(desktop, start)
    program.menu("File", "New")
    wait_editor(desktop, program, "Web Page 1")
    first = "<html>\n<head><title>Life</title></head>\n<body>\n<p>One page's life.</p>"
    type_page(desktop, program, "Web Page 1", first)
    desktop.screenshot("typed")

    path = os.path.join(desktop.files, "life.htm")
    program.menu("File", "Save")
    type_into_file_dialog(desktop, program, "Save As", path)
    wait_editor(desktop, program, path)
    check(not program.find("frame", "Web Page 1"), "the page took the file's path as caption")
    saved = read(path)
    eol = b"\r\n" if b"\r\n" in saved else b"\n"
    equal(saved, first.encode().replace(b"\n", eol), "the file after Save")

    more = "\n</body>\n</html>\n"
    type_page(desktop, program, path, more)
    equal(read(path), saved, "the file before the second save")
    program.menu("File", "Close")
    answer(desktop, program, CLOSE_PROMPT, ["Yes", "No", "Cancel"], "alt+y")
    program.wait_gone("frame", path, "the page to close")
    equal(read(path), (first + more).encode().replace(b"\n", eol), "the file after Close")
    check(program.running(), "the program goes on after the page closed")
    desktop.screenshot("closed")


def open_views(desktop, start):
    """Open asks code or browser; again opens the other view; a third time is refused."""
    path = os.path.join(desktop.files, "views.htm")
    with open(path, "w") as f:
        f.write("<html><head><title>Both Views</title></head><body><p>Views</p></body></html>\n")
    program, _ = start_program(desktop, start)

    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, path)
    desktop.wait(lambda: "Both Views" in (editor_text(program, path) or ""), "the loaded page")

    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    program.wait_for("frame", "Both Views", "the browser window with the page's title")
    check(not desktop.windows("^Tagwright$"), "no question when the editor already shows it")
    desktop.screenshot("both-views")

    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, "The selected file is already in use.", ["OK"], "Return")
    frames = program.find("layered pane").find_all("frame")
    equal(sorted(f.name for f in frames), sorted([path, "Both Views"]), "the child windows")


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


def exit_with_edits(desktop, start):
    """Exit with two modified pages: Cancel keeps everything; No ends and writes settings."""
    os.makedirs(os.path.dirname(settings_path(desktop)))
    before = "[View]\nToolbar=True\nStatusbar=True\n\n[Main]\nTop=1500\nLeft=1500\n" \
             "Height=6045\nWidth=7680\nWindowState=0\n"
    with open(settings_path(desktop), "w") as f:
        f.write(before)
    program, window = start_program(desktop, start)
    equal(desktop.outer_geometry(window)[:2], (100, 100), "the stored place")
    for caption in ("Web Page 1", "Web Page 2"):
        program.menu("File", "New")
        wait_editor(desktop, program, caption)
        type_page(desktop, program, caption, f"<p>{caption}</p>")

    program.menu("File", "Exit")
    answer(desktop, program, CLOSE_PROMPT, ["Yes", "No", "Cancel"], "Escape")
    time.sleep(0.5)  # what would follow a wrongly taken Cancel has time to show
    check(program.running(), "Cancel keeps the program running")
    check(not desktop.windows("^Tagwright$"), "no further question after Cancel")
    equal(read(settings_path(desktop)).decode(), before, "the settings after Cancel")
    for caption in ("Web Page 1", "Web Page 2"):
        check(program.find("frame", caption), f"{caption} is still open")

    desktop.activate(window)
    program.menu("File", "Exit")
    answer(desktop, program, CLOSE_PROMPT, ["Yes", "No", "Cancel"], "alt+n")
    answer(desktop, program, CLOSE_PROMPT, ["Yes", "No", "Cancel"], "alt+n")
    equal(program.wait_ended(), 0, "the exit code")
    written = settings(desktop)
    equal([written[k] for k in SEVEN_SETTINGS],
          ["True", "True", "1500", "1500", "6045", "7680", "0"], "the settings at exit")
    equal(os.listdir(desktop.files), [], "no page was saved")
    equal(journals(desktop), [], "the journals of the pages discarded at exit")


def toolbar_persists(desktop, start):
    """A hidden toolbar and a moved window are as they were left at the next start."""
    program, window = start_program(desktop, start)
    program.menu("View", "Toolbar")
    program.wait_gone("tool bar", "Main toolbar", "the toolbar to hide")
    desktop.xdo("windowmove", "--sync", window, "200", "150")
    desktop.wait(lambda: desktop.outer_geometry(window)[:2] != (7, 7), "the window to move")
    place = desktop.outer_geometry(window)
    desktop.screenshot("before-exit")
    program.menu("File", "Exit")
    equal(program.wait_ended(), 0, "the exit code")
    equal(settings(desktop)[("View", "Toolbar")], "False", "the toolbar setting")

    program, window = start_program(desktop, start)
    frame = program.find("frame", "Tagwright 4.3")
    check(frame.find("status bar"), "the status bar is shown")
    check(not frame.find("tool bar", "Main toolbar"), "the toolbar stays hidden")
    equal(desktop.outer_geometry(window), place, "the window where it was left")
    entry = program.menu_entry("View", "Toolbar")
    check(not entry.has("CHECKED"), "View > Toolbar is unchecked")
    check(program.find("menu item", "Statusbar").has("CHECKED"), "View > Statusbar is checked")
    desktop.screenshot("view-menu")
    desktop.keys("Escape")


def about(desktop, start):
    """Help > About names the owner; the main window works while it shows; OK hides it."""
    registry = os.path.join(desktop.env["XDG_CONFIG_HOME"], "Tagwright", "registry.reg")
    os.makedirs(os.path.dirname(registry))
    with open(registry, "w") as f:
        f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n"
                '"RegisteredOwner"="Ann Example"\n"RegisteredOrganization"="Example Works"\n')
    program, window = start_program(desktop, start)
    program.menu("Help", "About")
    about_window = desktop.window("^About $")
    dialog = program.wait_for("dialog", "About ")
    labels = [n.text() for n in dialog.find_all("label")]
    check("Ann Example" in labels, f"the owner's name among {labels!r}")
    check("Example Works" in labels, f"the organisation among {labels!r}")
    desktop.screenshot("about")

    # The dialog is modeless: the main window takes commands meanwhile.
    desktop.activate(window)
    program.menu("File", "New")
    wait_editor(desktop, program, "Web Page 1")
    type_page(desktop, program, "Web Page 1", "<p>typed while About shows</p>")
    check(about_window in desktop.windows("^About $"), "About stays open")

    desktop.activate(about_window)
    desktop.keys("alt+o")
    desktop.gone("^About $")
    check(program.running(), "OK only hides the dialog")
    program.wait_gone("dialog", "About ")


def outside_change(desktop, start):
    """Another program rewrites the open file: a clean page follows it; a modified one asks
    once, and keeping the page's edits lets Save write them over the other program's text."""
    path = os.path.join(desktop.files, "shared.htm")

    def rewrite(text):  # as editors that save through a new file and a rename do
        with open(path + ".new", "w") as f:
            f.write(text)
        os.replace(path + ".new", path)

    rewrite("<p>first</p>\n")
    program, _ = start_program(desktop, start)
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, path)
    desktop.wait(lambda: editor_text(program, path) == "<p>first</p>\n", "the loaded page")

    rewrite("<p>second</p>\n")
    desktop.wait(lambda: editor_text(program, path) == "<p>second</p>\n", "the quiet reload")
    check(not desktop.windows("^Tagwright$"), "no question for a page without edits")

    program.find("frame", path).find("text").click()
    desktop.keys("ctrl+End")
    type_page(desktop, program, path, "<p>mine</p>")
    rewrite("<p>theirs</p>\n")
    answer(desktop, program, f"{path} was changed by another program.\n"
           "Would you like to reload it and lose your changes?", ["Yes", "No"], "alt+n")
    equal(editor_text(program, path), "<p>second</p>\n<p>mine</p>", "the page after No")
    equal(read(path), b"<p>theirs</p>\n", "the other program's file after No")

    program.menu("File", "Save")
    desktop.wait(lambda: read(path) == b"<p>second</p>\n<p>mine</p>", "the page saved over it")
    check(not desktop.windows("^Tagwright$"), "that change was asked about already")


def search_follows(desktop, start):
    """An open Find window follows the page the user clicks into, and typing stays in the
    page; a preview puts it away, and it comes back with the page."""
    first = os.path.join(desktop.files, "first.htm")
    second = os.path.join(desktop.files, "second.htm")
    with open(first, "w") as f:
        f.write("<p>alpha</p>\n")
    with open(second, "w") as f:
        f.write("<title>Second</title><p>beta gamma</p>\n")
    program, _ = start_program(desktop, start)
    for path in (first, second):
        program.menu("File", "Open")
        type_into_file_dialog(desktop, program, "Open", path)
        answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
        wait_editor(desktop, program, path)
    program.menu("Window", "Tile Vertical")
    desktop.wait(lambda: program.find("frame", first).extents()[0] !=
                 program.find("frame", second).extents()[0], "the tiled windows")
    program.menu("Window", "1 " + first)
    program.menu("Edit", "Find")
    dialog = program.wait_for("dialog", "Find")
    desktop.type("gamma")
    desktop.wait(lambda: dialog.find("text", "Find what:").text() == "gamma", "the typed search")

    def click_into(path):
        """A click on a part of the page that the Find window does not cover."""
        x, y, width, height = program.find("frame", path).find("text").extents()
        desktop.click_at(x + width - 12, y + height - 30)

    click_into(second)
    dialog = program.wait_for("dialog", "Find", "the Find window with the second page")
    equal(dialog.find("text", "Find what:").text(), "gamma", "what the Find window looks for")
    desktop.keys("ctrl+End")
    type_page(desktop, program, second, "Z")
    desktop.screenshot("followed")
    # A match found is selected, and a selection lets the toolbar's Cut act.
    cut = program.find("tool bar").find("push button", "Cut")
    check(not cut.has("ENABLED"), "nothing selected before the search")
    dialog.find("push button", "Find Next").click()
    desktop.wait(lambda: cut.has("ENABLED"), "the match in the second page")
    check(not [n for n in dialog.find_all("label") if "Cannot find" in n.text()],
          "no complaint from the Find window")

    program.menu("View", "In Browser")
    program.wait_for("frame", "Second", "the preview")
    program.wait_gone("dialog", "Find", "the Find window put away")
    program.menu("Window", "Tile Vertical")
    click_into(second)
    program.wait_for("dialog", "Find", "the Find window back with the page")
    type_page(desktop, program, second, "Y")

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


def squiggled_pixels(desktop, program, caption):
    """How many pixels of the editor are drawn in the red of a problem's squiggle."""
    frame = program.find("frame", caption)
    editor = frame.find("text", f"HTML source of {caption}") if frame else None
    screen = desktop.capture("-root")
    if not editor or not screen:
        return 0
    left, top, width, height = editor.extents()
    _, _, rows = screen
    count = 0
    for row in rows[max(0, top):top + height]:
        strip = row[max(0, left) * 3:(left + width) * 3]
        for i in range(0, len(strip) - 2, 3):
            if strip[i] > 180 and strip[i + 1] < 60 and strip[i + 2] < 60:
                count += 1
    return count


def html_help(desktop, start):
    """A mistake typed is marked a moment later, F8 tells its message, and the mark goes once
    it is fixed; lists of names never put in what was not chosen, and "</" with Enter closes
    the open element."""
    program, _ = start_program(desktop, start)
    program.menu("File", "New")
    caption = "Web Page 1"
    wait_editor(desktop, program, caption)
    # Typed through the lists that open on the way: exactly the keys typed go in.
    type_page(desktop, program, caption, '<!DOCTYPE html><p class="a">Fish and chips</p></div>')
    desktop.wait(lambda: squiggled_pixels(desktop, program, caption) > 10,
                 "the stray end tag marked")
    desktop.screenshot("marked")
    # F8 takes the caret to the problem, and screen readers are given its message.
    desktop.keys("F8")
    program.wait_for("tool tip", re.compile(r"</div>"), "the problem's message")
    desktop.screenshot("message")
    desktop.keys("ctrl+End")
    desktop.keys(*["BackSpace"] * 6)
    desktop.wait(lambda: editor_text(program, caption) ==
                 '<!DOCTYPE html><p class="a">Fish and chips</p>', "the stray end tag deleted")
    desktop.wait(lambda: squiggled_pixels(desktop, program, caption) == 0, "the mark gone")
    desktop.screenshot("fixed")
    type_page(desktop, program, caption, "\n<section><em>x</em>")
    desktop.type("</")
    desktop.wait(lambda: editor_text(program, caption).endswith("</"), "the typed </")
    desktop.keys("Return")
    desktop.wait(lambda: editor_text(program, caption) ==
                 '<!DOCTYPE html><p class="a">Fish and chips</p>\n<section><em>x</em></section>',
                 "the section closed")
    desktop.screenshot("closed")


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
    with its question; what is not a web page is refused, saying so."""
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
           f'"{notes}" is not a web page.\nOnly web pages (.htm and .html files) can be opened.',
           ["OK"], "Return")
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+n")
    program.wait_for("frame", "Second Page", "the second page in a browser window")
    with open(os.path.join(desktop.artefacts, "drag_source.log")) as f:
        equal(f.read().count("dropped and taken"), 2, "drops the program took")


def journals(desktop):
    """The recovery journals in the state folder, of any instance."""
    return sorted(glob.glob(os.path.join(desktop.env["XDG_STATE_HOME"], "Tagwright", "*",
                                         "*.journal")))


RECOVERY_QUESTION = ("Tagwright ended without saving the changes to these pages:\n{pages}\n"
                     "Would you like to recover them?")


def journals_up_to_date(desktop, texts):
    """Whether the journals hold the pages' texts as of their last keys: the last record of
    each, a commit (u32 size 9, type 6, u64 length, CRC-32), names the length of one of them.
    Within two seconds of the last key on a quiet machine; a busy one may take longer."""
    lengths = []
    for journal in journals(desktop):
        data = read(journal)
        if len(data) < 17:
            return False
        size, kind, length = struct.unpack("<IBQ", data[-17:-4])
        if size != 9 or kind != 6:
            return False
        lengths.append(length)
    return sorted(lengths) == sorted(len(text.encode("utf-8")) for text in texts)


def recovery(desktop, start, ending):
    """Type into a titled and an untitled page, wait for their journals, end the program (kill -9 or
    SIGTERM); at the next start Yes brings both back modified with exactly the typed text, Save
    writes one in its own encoding and line endings, No at the other's close prompt drops it."""
    path = os.path.join(desktop.files, "kept.htm")
    with open(path, "wb") as f:
        f.write(b"<p>caf\xe9</p>\r\n<p>end</p>\r\n")  # windows-1252, CRLF
    program, _ = start_program(desktop, start)
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, path)
    desktop.wait(lambda: editor_text(program, path) == "<p>café</p>\r\n<p>end</p>\r\n",
                 "the loaded page")
    desktop.keys("ctrl+End")
    type_page(desktop, program, path, "<p>typed ü</p>")
    program.menu("File", "New")
    wait_editor(desktop, program, "Web Page 1")
    type_page(desktop, program, "Web Page 1", "<h1>untitled</h1>")
    titled = editor_text(program, path)
    untitled = editor_text(program, "Web Page 1")
    desktop.wait(lambda: journals_up_to_date(desktop, [titled, untitled]), "the journals")
    os.kill(program.pid, ending)
    equal(program.wait_ended(), -ending, "how the program ended")
    equal(len(journals(desktop)), 2, "the journals left")
    equal(read(path), b"<p>caf\xe9</p>\r\n<p>end</p>\r\n", "the file, untouched")

    program, _ = start_program(desktop, start)
    window = desktop.window("^Tagwright$")
    desktop.activate(window)
    _, shown, buttons = program.message()
    equal(sorted(lines(shown).split("\n")),
          sorted(RECOVERY_QUESTION.format(pages=f"{path}\nWeb Page 1").split("\n")),
          "the recovery question")
    equal(buttons, ["Yes", "No"], "its buttons")
    desktop.screenshot("recovery-question")
    desktop.keys("alt+y")
    desktop.wait(lambda: window not in desktop.windows("^Tagwright$"), "the question to close")
    wait_editor(desktop, program, path)
    wait_editor(desktop, program, "Web Page 1")
    equal(editor_text(program, path), titled, "the titled page's text")
    equal(editor_text(program, "Web Page 1"), untitled, "the untitled page's text")
    desktop.screenshot("recovered")

    program.menu("Window", "Tile Vertical")
    program.menu("Window", "1 " + path)
    program.menu("File", "Save")
    desktop.wait(lambda: read(path) == titled.encode("cp1252"), "the recovered page saved")
    check(not desktop.windows("^Tagwright$"), "no question before that save")
    program.menu("Window", "2 Web Page 1")
    program.menu("File", "Close")
    answer(desktop, program, CLOSE_PROMPT, ["Yes", "No", "Cancel"], "alt+n")
    program.wait_gone("frame", "Web Page 1", "the untitled page to close")
    desktop.wait(lambda: not journals(desktop), "no journal left")
    program.menu("File", "Exit")
    equal(program.wait_ended(), 0, "the exit code")
    equal(os.listdir(os.path.join(desktop.env["XDG_STATE_HOME"], "Tagwright")), [],
          "the state folder at exit")


def recovery_after_kill(desktop, start):
    recovery(desktop, start, signal.SIGKILL)


def recovery_after_sigterm(desktop, start):
    recovery(desktop, start, signal.SIGTERM)


def recovery_declined(desktop, start):
    """A second instance started while the first runs offers nothing of the first's; after the
    first is killed, the next start asks, and No leaves no journal and no window."""
    first, _ = start_program(desktop, start)
    first.menu("File", "New")
    wait_editor(desktop, first, "Web Page 1")
    type_page(desktop, first, "Web Page 1", "<p>first instance</p>")
    desktop.wait(lambda: journals_up_to_date(desktop, ["<p>first instance</p>"]),
                 "the first instance's journal")

    second = start()
    second.wait_for("frame", "Tagwright 4.3", "the second main window")
    time.sleep(2)  # a question would be up by now
    check(not second.find("alert") and not second.find("dialog", "Tagwright"),
          "no question in the second instance")
    check(not second.find("frame", "Web Page 1"), "no page in the second instance")
    os.kill(second.pid, signal.SIGTERM)
    equal(second.wait_ended(), -signal.SIGTERM, "how the second instance ended")
    equal(len(journals(desktop)), 1, "the first instance's journal, still there")

    first.kill()
    program, _ = start_program(desktop, start)
    answer(desktop, program, RECOVERY_QUESTION.format(pages="Web Page 1"), ["Yes", "No"], "alt+n")
    time.sleep(1)
    check(not program.find("frame", "Web Page 1"), "no page after No")
    equal(journals(desktop), [], "the journals after No")
    program.menu("File", "Exit")
    equal(program.wait_ended(), 0, "the exit code")
    equal(os.listdir(os.path.join(desktop.env["XDG_STATE_HOME"], "Tagwright")), [],
          "the state folder at exit")


SCENARIOS = {
    "first_start": first_start,
    "page_life": page_life,
    "open_views": open_views,
    "preview": preview,
    "exit_with_edits": exit_with_edits,
    "toolbar_persists": toolbar_persists,
    "about": about,
    "outside_change": outside_change,
    "search_follows": search_follows,
    "hostile_page": hostile_page,
    "hung_page": hung_page,
    "html_help": html_help,
    "file_drop": file_drop,
    "recovery_after_kill": recovery_after_kill,
    "recovery_after_sigterm": recovery_after_sigterm,
    "recovery_declined": recovery_declined,
    **keyboard_scenarios.SCENARIOS,
}

if __name__ == "__main__":
    harness.main(SCENARIOS)
