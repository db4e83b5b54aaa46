"""The outline list of a page (Ctrl+Shift+O), with real keys and a click, read through the
accessibility tree as a screen reader reads it. scenarios.py runs them with the others."""

import harness
from harness import check, equal

MAIN = "^Tagwright 4.3$"
FILLER_LINES = 40
PAGE = ("<!DOCTYPE html>\n<header><h1>Site</h1></header>\n<main>\n"
        "<section id=intro><h2>Introduction</h2></section>\n"
        "<section id=details><h4>Details</h4></section>\n</main>\n"
        + "<p>-</p>\n" * FILLER_LINES +
        "<footer id=end>bye</footer>")


def caret(editor):
    return editor.a.get_text_iface().get_caret_offset()


class FocusFollower:
    """What a screen reader is told has the focus: the role and name of each object that
    gains it, from the accessibility bus's events."""

    def __init__(self, desktop):
        from gi.repository import GLib
        self.desktop = desktop
        self.context = GLib.MainContext.default()
        self.focused = []
        self.listener = desktop.atspi.EventListener.new(self.on_event)
        self.listener.register("object:state-changed:focused")

    def on_event(self, event):
        if event.detail1:
            self.focused.append((event.source.get_role_name(), event.source.get_name() or ""))

    def wait_told(self, role, name, what):
        def told():
            while self.context.pending():
                self.context.iteration(False)
            return (role, name) in self.focused
        self.desktop.wait(told, what)


def outline_list(desktop, start):
    """Ctrl+Shift+O over a typed page: its entries, indented, the skipped level marked and
    told; typing filters, Enter goes to the entry far down, which comes into view; arrows and
    a click take others; Escape leaves the caret where it was."""
    program = start()
    desktop.activate(desktop.window(MAIN))
    program.wait_for("frame", "Tagwright 4.3")
    program.menu("File", "New")
    editor = program.wait_for("text", "HTML source of Web Page 1", "the new page's editor")
    desktop.type(PAGE)
    desktop.wait(lambda: editor.text() == PAGE, "the typed page")
    desktop.keys("ctrl+Home")
    desktop.wait(lambda: caret(editor) == 0, "the caret at the start")

    desktop.keys("ctrl+shift+o")
    entries = program.wait_for("list", "Outline", "the outline list")
    filter_box = program.wait_for("text", "Filter the outline", "the outline's filter")
    desktop.wait(lambda: filter_box.has("FOCUSED"), "the filter focused")
    names = [item.name for item in entries.find_all("list item", showing=False)]
    equal(names, ["header", "h1 Site", "main", "section#intro", "h2 Introduction",
                  "section#details", "h4 Details, warning: skipped heading level: h4 after h2",
                  "footer#end"], "the entries as a screen reader hears them")
    desktop.screenshot("open")

    desktop.type("foot")
    desktop.wait(lambda: [i.name for i in entries.find_all("list item", showing=False)] ==
                 ["footer#end"], "the list filtered to the footer")
    desktop.screenshot("filtered")
    desktop.keys("Return")
    program.wait_gone("list", "Outline", "the list to close")
    footer = PAGE.index("<footer")
    desktop.wait(lambda: caret(editor) == footer, "the caret at the footer's start tag")
    # Far below the first screen, the footer's line is on screen now.
    text = editor.a.get_text_iface()
    box = text.get_character_extents(footer, desktop.atspi.CoordType.SCREEN)
    left, top, width, height = editor.extents()
    check(top <= box.y < top + height and box.height > 0, "the footer's line is in view")
    desktop.screenshot("at-the-footer")

    # The list opens at the caret's entry, the footer's: Up twice is the details section.
    # A screen reader is told each entry the arrows reach, the keys staying in the filter.
    follower = FocusFollower(desktop)
    desktop.keys("ctrl+shift+o")
    program.wait_for("list", "Outline", "the outline list again")
    desktop.keys("Up")
    follower.wait_told("list item", "h4 Details, warning: skipped heading level: h4 after h2",
                       "the h4's entry told, with its warning")
    desktop.keys("Up")
    follower.wait_told("list item", "section#details", "the details section's entry told")
    desktop.keys("Return")
    program.wait_gone("list", "Outline", "the list to close")
    desktop.wait(lambda: caret(editor) == PAGE.index("<section id=details>"),
                 "the caret at the details section")

    # Escape leaves the caret where it was.
    desktop.keys("ctrl+shift+o")
    program.wait_for("list", "Outline", "the outline list once more")
    desktop.keys("Down", "Escape")
    program.wait_gone("list", "Outline", "the list to close on Escape")
    equal(caret(editor), PAGE.index("<section id=details>"), "the caret after Escape")

    # A click takes an entry.
    desktop.keys("ctrl+shift+o")
    entries = program.wait_for("list", "Outline", "the outline list for a click")
    program.wait_for("list item", "h1 Site", "the h1's entry").click()
    program.wait_gone("list", "Outline", "the list to close after the click")
    desktop.wait(lambda: caret(editor) == PAGE.index("<h1>"), "the caret at the h1")
    # Typing goes on in the page.
    desktop.type("x")
    desktop.wait(lambda: editor.text() == PAGE.replace("<h1>", "x<h1>", 1), "a key typed after")
    check(program.running(), "the program still runs")


SCENARIOS = {
    "outline_list": outline_list,
}
