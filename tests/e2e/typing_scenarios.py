"""Scenarios of typing markup with real keys: the end tag that comes with a start tag, typed
over by someone who types everything, taken back with Undo, and a tag renamed with its end tag.
scenarios.py finds and runs them with the others."""

import os

from harness import equal
from keyboard_scenarios import new_page, wait_text
from steps import read, type_into_file_dialog, wait_editor


def end_tags_and_renames(desktop, start):
    """A small page typed key by key: each start tag brings its end tag, which the typing
    types over; Ctrl+Z takes back an end tag alone; a list renamed at its start tag is renamed
    at its end tag too; the saved file holds exactly that."""
    program, editor = new_page(desktop, start)
    typed = "<ul>\n<li>one</li>\n</ul>"
    desktop.type(typed)
    wait_text(desktop, editor, typed, "the list typed over its end tags")
    desktop.screenshot("typed")

    desktop.type("\n<p>Some <b>")
    wait_text(desktop, editor, typed + "\n<p>Some <b></b></p>", "the end tags put in")
    desktop.keys("ctrl+z")
    wait_text(desktop, editor, typed + "\n<p>Some <b></p>", "the </b> taken back")
    # Before an end tag of another element, "</" offers the one still open and Return takes it.
    desktop.type("bold</")
    desktop.keys("Return")
    desktop.type("</p>")
    page = typed + "\n<p>Some <b>bold</b></p>"
    wait_text(desktop, editor, page, "the end tags typed and taken from the list")

    # The list's start tag renamed, its end tag following key by key.
    desktop.keys("ctrl+Home", "Right", "Delete", "Delete")
    wait_text(desktop, editor, page.replace("ul>", ">"), "both names deleted")
    desktop.type("ol")
    page = page.replace("ul>", "ol>")
    wait_text(desktop, editor, page, "both tags renamed")
    desktop.screenshot("renamed")

    path = os.path.join(desktop.files, "typed.htm")
    program.menu("File", "Save")
    type_into_file_dialog(desktop, program, "Save As", path)
    wait_editor(desktop, program, path)
    saved = read(path)
    eol = b"\r\n" if b"\r\n" in saved else b"\n"
    equal(saved, page.encode().replace(b"\n", eol), "the saved file")


SCENARIOS = {
    "end_tags_and_renames": end_tags_and_renames,
}
