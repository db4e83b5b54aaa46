"""Abbreviations typed with real keys and expanded with Tab, down to the saved file.
scenarios.py runs them with the others."""

import os

from harness import check, equal
from steps import read, start_program, type_into_file_dialog, wait_editor

PAGE = "Web Page 1"

PAGE_HEAD = (
    '<!DOCTYPE html>\n<html lang="en">\n<head>\n\t<meta charset="UTF-8">\n'
    '\t<meta name="viewport" content="width=device-width, initial-scale=1.0">\n'
    '\t<title>Document</title>\n</head>\n<body>\n')
PAGE_TAIL = '</body>\n</html>'


def text_of(program, caption):
    frame = program.find("frame", caption)
    editor = frame.find("text", f"HTML source of {caption}") if frame else None
    # The page's line endings are the program's; the scenario compares lines.
    return editor.text().replace("\r\n", "\n") if editor else None


def abbreviations_by_tab(desktop, start):
    """A page written from abbreviations alone: ! and Tab make the page, ul>li.item$*2>a and
    Tab its list, Tab goes from empty place to empty place as they are filled; ordinary text
    keeps Tab a tab; one undo takes an expansion back and Tab makes it again. The saved file
    holds exactly that."""
    program, _ = start_program(desktop, start)
    program.menu("File", "New")
    program.wait_for("text", f"HTML source of {PAGE}", "the new page's editor")

    def wait_text(expected, what):
        desktop.wait(lambda: text_of(program, PAGE) == expected, what)

    desktop.type("!")
    desktop.keys("Tab")
    wait_text(PAGE_HEAD + "\t\n" + PAGE_TAIL, "the page the ! made")
    desktop.type("ul>li.item$*2>a")
    desktop.keys("Tab")
    items = ('\t<ul>\n\t\t<li class="item1"><a href="{}">{}</a></li>\n'
             '\t\t<li class="item2"><a href="{}">{}</a></li>\n\t</ul>\n')
    wait_text(PAGE_HEAD + items.format("", "", "", "") + PAGE_TAIL, "the list, indented")
    for typed in ("one.html", "One", "two.html"):
        desktop.type(typed)
        desktop.keys("Tab")
    desktop.type("Two")
    wait_text(PAGE_HEAD + items.format("one.html", "One", "two.html", "Two") + PAGE_TAIL,
              "each place filled in turn")
    desktop.screenshot("list")

    # Ordinary text: Tab is a tab. Then an abbreviation on a line of its own.
    desktop.keys("Down", "End", "Return")
    desktop.type("Hello world.")
    desktop.keys("Tab", "Return")
    desktop.type("p.note{Done}")
    desktop.keys("Tab")
    body = (items.format("one.html", "One", "two.html", "Two") +
            '\tHello world.\t\n\t<p class="note">Done</p>\n')
    wait_text(PAGE_HEAD + body + PAGE_TAIL, "the text and the paragraph")
    desktop.keys("ctrl+z")
    wait_text(PAGE_HEAD + body.replace('<p class="note">Done</p>', "p.note{Done}") + PAGE_TAIL,
              "the paragraph's abbreviation back after one undo")
    desktop.keys("Tab")
    wait_text(PAGE_HEAD + body + PAGE_TAIL, "the paragraph again")
    desktop.screenshot("typed")

    path = os.path.join(desktop.files, "abbreviations.htm")
    program.menu("File", "Save")
    type_into_file_dialog(desktop, program, "Save As", path)
    wait_editor(desktop, program, path)
    saved = read(path)
    eol = b"\r\n" if b"\r\n" in saved else b"\n"
    equal(saved, (PAGE_HEAD + body + PAGE_TAIL).encode().replace(b"\n", eol), "the saved file")
    check(program.running(), "the program still runs")


SCENARIOS = {
    "abbreviations_by_tab": abbreviations_by_tab,
}
