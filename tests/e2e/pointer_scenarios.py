"""The preview points at what is edited: the element at the caret is outlined in the browser
window, and Ctrl+click on an element there takes the editor to it."""

import os

from harness import check, equal
from steps import CODE_OR_BROWSER, start_program, answer, type_into_file_dialog, wait_editor

# The outline's colour, as the program draws it.
OUTLINE = bytes((26, 115, 232))

PAGE = ('<!DOCTYPE html>\n'
        '<html><head><title>Pointer</title></head><body style="margin:0">\n'
        '<a id=top href="other.htm" style="display:block;height:100vh">the whole view</a>\n'
        '<div style="height:3000px"></div>\n'
        '<p id=far style="margin:0;height:40px">far below</p>\n'
        '<div style="height:3000px"></div>\n'
        '</body></html>\n')


def unnamed(program):
    """The roles of the preview's items that have no name."""
    return sorted(n.role for n in program.find("frame", "Pointer").find_all() if not n.name)


def outline_pixels(desktop, window):
    picture = desktop.capture("-id", window)
    if not picture:
        return 0
    _, _, rows = picture
    return sum(bytes(row).count(OUTLINE) for row in rows)


def caret_offset(program, path):
    editor = program.find("frame", path).find("text", f"HTML source of {path}")
    return editor.a.get_text_iface().get_caret_offset()


def preview_pointer(desktop, start):
    """The caret on a paragraph far down the page outlines it in the preview, scrolled into
    view; Ctrl+click on it there brings the editor back with the caret at its start tag."""
    path = os.path.join(desktop.files, "pointer.htm")
    with open(path, "w") as f:
        f.write(PAGE)
    with open(os.path.join(desktop.files, "other.htm"), "w") as f:
        f.write("<title>Other Page</title>")
    program, window = start_program(desktop, start)
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, path)
    program.menu("View", "In Browser")
    program.wait_for("frame", "Pointer", "the preview")
    program.menu("Window", "Tile Vertical")
    desktop.wait(lambda: program.find("frame", path).extents()[0] !=
                 program.find("frame", "Pointer").extents()[0], "the tiled windows")
    equal(outline_pixels(desktop, window), 0, "outline pixels with the caret before <html>")
    unnamed_before = unnamed(program)

    # The caret to the start of the paragraph's line, by keys.
    program.find("frame", path).find("text").click()
    desktop.keys("ctrl+Home", *["Down"] * 4)
    desktop.wait(lambda: outline_pixels(desktop, window) > 100, "the paragraph outlined")
    desktop.screenshot("outlined")
    # The outline is no item of its own for a screen reader, nameless among the page's.
    equal(unnamed(program), unnamed_before, "the preview's nameless items while it points")

    # Away in the editor; then Ctrl+click the paragraph, which is in the middle of the view.
    desktop.keys("ctrl+Home")
    page = program.find("frame", "Pointer").find(name="Page")
    x, y, w, h = page.extents()
    desktop.xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2),
                "keydown", "ctrl", "click", "1", "keyup", "ctrl")
    start_tag = PAGE.index("<p id=far")
    desktop.wait(lambda: caret_offset(program, path) == start_tag, "the caret at <p id=far>")
    check(program.find("frame", path).find("text").has("FOCUSED"), "the editor has the focus")
    check(program.find("frame", "Pointer") is not None, "the preview still shows the page")
    desktop.screenshot("clicked")


SCENARIOS = {"preview_pointer": preview_pointer}
