"""Scenarios of the help with the markup: names offered, tags matched, problems marked."""

import re

from steps import start_program, wait_editor, editor_text, type_page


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
    # The section's end tag came with its start tag; "</" and Return there take it.
    type_page(desktop, program, caption, "\n<section><em>x</em>",
              editor_text(program, caption) + "\n<section><em>x</em></section>")
    desktop.type("</")
    desktop.keys("Return")
    desktop.wait(lambda: editor_text(program, caption) ==
                 '<!DOCTYPE html><p class="a">Fish and chips</p>\n<section><em>x</em></section>',
                 "the section closed")
    desktop.screenshot("closed")


SCENARIOS = {
    "html_help": html_help,
}
