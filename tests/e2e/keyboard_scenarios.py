"""Scenarios of the keyboard and the screen reader: real keys (xdotool) and the accessibility
bus, as Orca uses it. scenarios.py runs them with the others."""

import harness
from harness import Failure, check, equal

MAIN = "^Tagwright 4.3$"
CLOSE_PROMPT = "The current page has changed.\nWould you like to save the changes?"


def new_page(desktop, start):
    """The program with a new page; (program, the page's editor node)."""
    program = start()
    desktop.activate(desktop.window(MAIN))
    program.wait_for("frame", "Tagwright 4.3")
    program.menu("File", "New")
    return program, page_editor(program, "Web Page 1")


def page_editor(program, caption):
    return program.wait_for("text", f"HTML source of {caption}", f"the editor of {caption!r}")


def wait_text(desktop, editor, expected, what):
    desktop.wait(lambda: editor.text() == expected, what)


class CaretFollower:
    """Follows the caret as a screen reader does: on each text-caret-moved event it asks for
    the extents of the character at the caret, the line there and the text after it."""

    def __init__(self, desktop):
        from gi.repository import GLib
        self.desktop = desktop
        self.atspi = desktop.atspi
        self.context = GLib.MainContext.default()
        self.moves = []  # (offset, extents, line, the character at the caret)
        self.listener = self.atspi.EventListener.new(self.on_event)
        self.listener.register("object:text-caret-moved")

    def on_event(self, event):
        if not (event.source.get_name() or "").startswith("HTML source of"):
            return
        text = event.source.get_text_iface()
        offset = event.detail1
        box = text.get_character_extents(offset, self.atspi.CoordType.SCREEN)
        # (Qt's bridge answers the older call, which Orca falls back to.)
        line = text.get_text_at_offset(offset, self.atspi.TextBoundaryType.LINE_START).content
        self.moves.append((offset, (box.x, box.y, box.width, box.height), line,
                           text.get_text(offset, offset + 1)))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def wait_at(self, offset, what):
        """Waits for the caret to be told at the offset; that move."""
        def seen():
            self.pump()
            return next((m for m in reversed(self.moves) if m[0] == offset), None)
        return self.desktop.wait(seen, what)


def screen_reader_follows_caret(desktop, start):
    """Typing, Home, End and Ctrl+End with a screen reader following the caret: every move is
    told, and the box of the character at the caret, at the end of the text too, is where
    that character is."""
    program, editor = new_page(desktop, start)
    follower = CaretFollower(desktop)
    typed = "<p>one</p>\n<p>two</p>"
    desktop.type(typed)
    wait_text(desktop, editor, typed, "the typed text")
    count = len(typed)
    end = follower.wait_at(count, "the caret at the end of the text")
    check(program.running(), "the program still runs")
    equal(end[2:], ("<p>two</p>", ""), "the line and the character at the end")

    desktop.keys("ctrl+Home")
    start_move = follower.wait_at(0, "the caret at the start")
    equal(start_move[2:], ("<p>one</p>\n", "<"), "the line and the character at the start")
    desktop.keys("End")
    line_end = follower.wait_at(10, "the caret at the end of the first line")
    desktop.keys("ctrl+End")
    follower.wait_at(count, "the caret at the end again")
    check(program.running(), "the program still runs")

    text = editor.a.get_text_iface()
    coords = desktop.atspi.CoordType.SCREEN
    boxes = [text.get_character_extents(i, coords) for i in range(count + 1)]
    left, top, width, height = editor.extents()
    for i, box in enumerate(boxes):
        check(box.width > 0 and box.height > 0, f"a box at {i}")
        check(left <= box.x < left + width and top <= box.y < top + height,
              f"the box at {i} is inside the editor")
    first, second = boxes[:11], boxes[11:]
    check(all(b.y == first[0].y for b in first) and all(b.y == second[0].y for b in second),
          "each line's boxes on one row")
    check(second[0].y >= first[0].y + first[0].height, "the second line below the first")
    check(all(first[i + 1].x == first[i].x + first[i].width for i in range(10)),
          "each box just after the one before")
    equal(second[0].x, first[0].x, "both lines start at the same place")
    equal(line_end[1], tuple(getattr(boxes[10], k) for k in ("x", "y", "width", "height")),
          "the box told at the end of the first line")
    # What a reader asks at and past the end, and of the whole text.
    equal(text.get_text(count, count + 1), "", "the text past the end")
    whole = text.get_range_extents(0, count, coords)
    check(whole.width > 0 and whole.height >= 2 * first[0].height, "the whole text's box")
    check(program.running(), "the program still runs")


def alt_letters_type_nothing(desktop, start):
    """Alt with a letter that opens no menu types nothing, also pressed just as a question
    closes; Alt with a menu's access letter opens the menu."""
    program, editor = new_page(desktop, start)
    desktop.type("<p>")
    desktop.keys("alt+q", "alt+z", "alt+k", "super+q")
    desktop.type("x")
    wait_text(desktop, editor, "<p>x</p>", "the text typed after Alt+Q, Alt+Z, Alt+K")

    desktop.keys("alt+f")
    program.wait_for("menu item", "New", "the File menu, opened by Alt+F")
    desktop.keys("Escape")
    program.wait_gone("menu item", "New", "the File menu to close")
    desktop.keys("Escape")  # and the menu bar, which the first leaves highlighted
    desktop.type("y")
    wait_text(desktop, editor, "<p>xy</p>", "the text after the menu closed")

    # A second page, changed, closed with Alt+N at its question; the keys pressed just after
    # go to the first page, which types nothing of them.
    program.menu("File", "New")
    second = page_editor(program, "Web Page 2")
    desktop.type("b")
    wait_text(desktop, second, "b", "the second page's text")
    program.menu("File", "Close")
    box = desktop.window("^Tagwright$")
    desktop.activate(box)
    _, shown, _ = program.message()
    equal(shown.replace("\r\n", "\n"), CLOSE_PROMPT, "the close prompt")
    desktop.keys("alt+n", "alt+n", "alt+y")
    program.wait_gone("frame", "Web Page 2", "the second page to close")
    desktop.type("z")
    wait_text(desktop, editor, "<p>xyz</p>", "the first page's text after the question")


SCENARIOS = {
    "screen_reader_follows_caret": screen_reader_follows_caret,
    "alt_letters_type_nothing": alt_letters_type_nothing,
}
