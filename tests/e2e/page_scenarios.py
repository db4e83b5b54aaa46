"""Scenarios of pages and the main window: starting, New, Open, Save, Close and Exit, the
settings, About, a file changed by another program, find and replace."""

import os
import time

import harness
from harness import check, equal
from steps import (MAIN, SEVEN_SETTINGS, CODE_OR_BROWSER, CLOSE_PROMPT, settings_path, settings,
                   start_program, answer, type_into_file_dialog, wait_editor, editor_text,
                   type_page, read, journals)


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
    # The end tags of body and html came with their start tags, after the caret.
    type_page(desktop, program, "Web Page 1", first, first + "</body></html>")
    desktop.screenshot("typed")

    path = os.path.join(desktop.files, "life.htm")
    program.menu("File", "Save")
    type_into_file_dialog(desktop, program, "Save As", path)
    wait_editor(desktop, program, path)
    check(not program.find("frame", "Web Page 1"), "the page took the file's path as caption")
    saved = read(path)
    eol = b"\r\n" if b"\r\n" in saved else b"\n"
    equal(saved, (first + "</body></html>").encode().replace(b"\n", eol), "the file after Save")

    more = "\n</body>\n</html>\n"
    type_page(desktop, program, path, more, first + more)
    equal(read(path), saved, "the file before the second save")
    program.menu("File", "Close")
    answer(desktop, program, CLOSE_PROMPT, ["Yes", "No", "Cancel"], "alt+y")
    program.wait_gone("frame", path, "the page to close")
    equal(read(path), (first + more).encode().replace(b"\n", eol), "the file after Close")
    check(program.running(), "the program goes on after the page closed")
    desktop.screenshot("closed")


def web_engine_loaded(program):
    """Whether the program has loaded the web engine's library."""
    with open(f"/proc/{program.process.pid}/maps") as maps:
        return "libQt6WebEngineCore" in maps.read()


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

    check(not web_engine_loaded(program), "no web engine before the first browser window")
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    program.wait_for("frame", "Both Views", "the browser window with the page's title")
    check(web_engine_loaded(program), "the web engine loaded with the browser window")
    check(not desktop.windows("^Tagwright$"), "no question when the editor already shows it")
    desktop.screenshot("both-views")

    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, "The selected file is already in use.", ["OK"], "Return")
    frames = program.find("layered pane").find_all("frame")
    equal(sorted(f.name for f in frames), sorted([path, "Both Views"]), "the child windows")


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


SCENARIOS = {
    "first_start": first_start,
    "page_life": page_life,
    "open_views": open_views,
    "exit_with_edits": exit_with_edits,
    "toolbar_persists": toolbar_persists,
    "about": about,
    "outside_change": outside_change,
    "search_follows": search_follows,
}
