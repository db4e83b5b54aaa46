"""Scenarios of folding: a real key and a real click in the fold margin fold and unfold the
page's elements, what a fold hides leaves the screen, and the page saved holds every line."""

import os

from harness import check, equal
from steps import CODE_OR_BROWSER, answer, editor_text, read, start_program, \
    type_into_file_dialog, wait_editor

PAGE = ("<!DOCTYPE html>\n<html>\n<body>\n<section>\n<p>one</p>\n<p>two</p>\n</section>\n"
        "<p>after</p>\n</body>\n</html>\n")


def character_box(desktop, program, caption, offset):
    """Where a character of the text is on the screen, as a screen reader is told."""
    frame = program.find("frame", caption)
    editor = frame.find("text", f"HTML source of {caption}") if frame else None
    if editor is None:
        return None
    box = editor.a.get_text_iface().get_character_extents(offset, desktop.atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def fold_and_unfold(desktop, start):
    """Ctrl+Shift+[ folds the section around the caret (the lines below move up, the caret
    stays on the section's line), typing there keeps it folded, a click on its box in the fold
    margin opens it, Ctrl+Alt+[ and ] fold and unfold all, and the file saved is the page with
    what was typed."""
    path = os.path.join(desktop.files, "folds.htm")
    with open(path, "w") as f:
        f.write(PAGE)
    program, _ = start_program(desktop, start)
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, path)
    desktop.wait(lambda: editor_text(program, path) == PAGE, "the page loaded")

    after = PAGE.index("<p>after")
    shown = desktop.wait(lambda: character_box(desktop, program, path, after), "the text shown")
    line_height = shown[3]
    check(line_height > 0, "a line has a height")
    desktop.keys("ctrl+Home", "Down", "Down", "Down", "Down")  # into "<p>one</p>"
    desktop.keys("ctrl+shift+bracketleft")
    desktop.wait(lambda: character_box(desktop, program, path, after)[1] <=
                 shown[1] - 3 * line_height + 1, "the section's three lines folded away")
    desktop.screenshot("folded")

    # The caret went to the section's line: a letter typed goes in there, and the fold stays.
    desktop.type("x")
    section = PAGE.index("<section>")
    typed = PAGE[:section] + "x" + PAGE[section:]
    desktop.wait(lambda: editor_text(program, path) == typed, "the letter on the section's line")
    equal(character_box(desktop, program, path, after + 1)[1],
          shown[1] - 3 * line_height, "the section still folded")

    # Its box in the fold margin, just left of the text of its line.
    header = character_box(desktop, program, path, section)
    desktop.click_at(header[0] - 9, header[1] + header[3] // 2)
    desktop.wait(lambda: character_box(desktop, program, path, after + 1)[1] == shown[1],
                 "the section open again by the click")
    desktop.screenshot("opened")

    desktop.keys("ctrl+alt+bracketleft")
    desktop.wait(lambda: character_box(desktop, program, path, 0)[1] < shown[1] and
                 character_box(desktop, program, path, after + 1)[1] != shown[1],
                 "everything folded")
    desktop.screenshot("all-folded")
    desktop.keys("ctrl+alt+bracketright")
    desktop.wait(lambda: character_box(desktop, program, path, after + 1)[1] == shown[1],
                 "everything open again")

    program.menu("File", "Save")
    desktop.wait(lambda: read(path) == typed.encode(), "the page saved with every line")


SCENARIOS = {
    "fold_and_unfold": fold_and_unfold,
}
