"""Scenarios of a page's references: a missing file marked, F12 making it, Ctrl+click opening
a style sheet."""

import os
import re

from harness import check
from markup_scenarios import squiggled_pixels
from steps import (CODE_OR_BROWSER, answer, editor_text, start_program, type_into_file_dialog,
                   wait_editor)

# The references at the lines' starts, in sight in the small window.
PAGE = ("<!DOCTYPE html><title>R</title>\n<link href=new.css rel=stylesheet>\n"
        "<link href=style.css rel=stylesheet>\n")


def references(desktop, start):
    """The page's reference to a file that is not there is marked; F12 in it asks, makes the
    file and opens it, and the mark goes; Ctrl+click on the other opens its style sheet."""
    path = os.path.join(desktop.files, "page.htm")
    style = os.path.join(desktop.files, "style.css")
    made = os.path.join(desktop.files, "new.css")
    with open(path, "w") as f:
        f.write(PAGE)
    with open(style, "w") as f:
        f.write("p { color: red }\n")
    program, _ = start_program(desktop, start)
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, path)
    desktop.wait(lambda: editor_text(program, path) == PAGE, "the loaded page")
    desktop.wait(lambda: squiggled_pixels(desktop, program, path) > 10, "new.css marked")
    desktop.screenshot("marked")

    # The caret into "new.css", by keys alone.
    editor = program.find("frame", path).find("text")
    editor.click()
    desktop.keys("ctrl+Home")
    desktop.keys(*["Right"] * (PAGE.index("new.css") + 2))
    desktop.keys("F12")
    answer(desktop, program, f"{made} was not found.\nWould you like to create it, empty?",
           ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, made)
    check(os.path.getsize(made) == 0, "new.css made, empty")
    desktop.screenshot("made")

    # Back to the page: the mark is gone; Ctrl+click on style.css opens it.
    program.find("frame", path).find("text").click()
    desktop.wait(lambda: squiggled_pixels(desktop, program, path) == 0, "the mark gone")
    text = program.find("frame", path).find("text")
    box = text.a.get_text_iface().get_character_extents(
        PAGE.index("style.css") + 2, desktop.atspi.CoordType.SCREEN)
    desktop.xdo("mousemove", "--sync", str(box.x + 1), str(box.y + box.height // 2))
    desktop.xdo("keydown", "ctrl")
    desktop.xdo("click", "1")
    desktop.xdo("keyup", "ctrl")
    wait_editor(desktop, program, style)
    desktop.wait(lambda: program.find("frame", style).find("text", f"CSS source of {style}")
                 .text() == "p { color: red }\n", "the style sheet")
    desktop.screenshot("opened")


SCENARIOS = {
    "references": references,
}
