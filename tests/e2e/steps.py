"""Steps the scenarios share: starting the program, answering its messages and file dialogs,
typing into a page and reading what it holds, the settings and journals on disk."""

import configparser
import glob
import os
import re

from harness import Failure, equal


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


def journals(desktop):
    """The recovery journals in the state folder, of any instance."""
    return sorted(glob.glob(os.path.join(desktop.env["XDG_STATE_HOME"], "Tagwright", "*",
                                         "*.journal")))
