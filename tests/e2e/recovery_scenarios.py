"""Scenarios of the recovery journal: what an ended program left is offered back."""

import os
import signal
import struct
import time

from harness import check, equal
from steps import (CODE_OR_BROWSER, CLOSE_PROMPT, lines, start_program, answer,
                   type_into_file_dialog, wait_editor, editor_text, type_page, read, journals)


RECOVERY_QUESTION = ("Tagwright ended without saving the changes to these pages:\n{pages}\n"
                     "Would you like to recover them?")


def journals_up_to_date(desktop, texts):
    """Whether the journals hold the pages' texts as of their last keys: the last record of
    each, a commit (u32 size 9, type 6, u64 length, CRC-32), names the length of one of them.
    Within two seconds of the last key on a quiet machine; a busy one may take longer."""
    lengths = []
    for journal in journals(desktop):
        data = read(journal)
        if len(data) < 17:
            return False
        size, kind, length = struct.unpack("<IBQ", data[-17:-4])
        if size != 9 or kind != 6:
            return False
        lengths.append(length)
    return sorted(lengths) == sorted(len(text.encode("utf-8")) for text in texts)


def recovery(desktop, start, ending):
    """Type into a titled and an untitled page, wait for their journals, end the program (kill -9 or
    SIGTERM); at the next start Yes brings both back modified with exactly the typed text, Save
    writes one in its own encoding and line endings, No at the other's close prompt drops it."""
    path = os.path.join(desktop.files, "kept.htm")
    with open(path, "wb") as f:
        f.write(b"<p>caf\xe9</p>\r\n<p>end</p>\r\n")  # windows-1252, CRLF
    program, _ = start_program(desktop, start)
    program.menu("File", "Open")
    type_into_file_dialog(desktop, program, "Open", path)
    answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    wait_editor(desktop, program, path)
    desktop.wait(lambda: editor_text(program, path) == "<p>café</p>\r\n<p>end</p>\r\n",
                 "the loaded page")
    desktop.keys("ctrl+End")
    type_page(desktop, program, path, "<p>typed ü</p>")
    program.menu("File", "New")
    wait_editor(desktop, program, "Web Page 1")
    type_page(desktop, program, "Web Page 1", "<h1>untitled</h1>")
    titled = editor_text(program, path)
    untitled = editor_text(program, "Web Page 1")
    desktop.wait(lambda: journals_up_to_date(desktop, [titled, untitled]), "the journals")
    os.kill(program.pid, ending)
    equal(program.wait_ended(), -ending, "how the program ended")
    equal(len(journals(desktop)), 2, "the journals left")
    equal(read(path), b"<p>caf\xe9</p>\r\n<p>end</p>\r\n", "the file, untouched")

    program, _ = start_program(desktop, start)
    window = desktop.window("^Tagwright$")
    desktop.activate(window)
    _, shown, buttons = program.message()
    equal(sorted(lines(shown).split("\n")),
          sorted(RECOVERY_QUESTION.format(pages=f"{path}\nWeb Page 1").split("\n")),
          "the recovery question")
    equal(buttons, ["Yes", "No"], "its buttons")
    desktop.screenshot("recovery-question")
    desktop.keys("alt+y")
    desktop.wait(lambda: window not in desktop.windows("^Tagwright$"), "the question to close")
    wait_editor(desktop, program, path)
    wait_editor(desktop, program, "Web Page 1")
    equal(editor_text(program, path), titled, "the titled page's text")
    equal(editor_text(program, "Web Page 1"), untitled, "the untitled page's text")
    desktop.screenshot("recovered")

    program.menu("Window", "Tile Vertical")
    program.menu("Window", "1 " + path)
    program.menu("File", "Save")
    desktop.wait(lambda: read(path) == titled.encode("cp1252"), "the recovered page saved")
    check(not desktop.windows("^Tagwright$"), "no question before that save")
    program.menu("Window", "2 Web Page 1")
    program.menu("File", "Close")
    answer(desktop, program, CLOSE_PROMPT, ["Yes", "No", "Cancel"], "alt+n")
    program.wait_gone("frame", "Web Page 1", "the untitled page to close")
    desktop.wait(lambda: not journals(desktop), "no journal left")
    program.menu("File", "Exit")
    equal(program.wait_ended(), 0, "the exit code")
    equal(os.listdir(os.path.join(desktop.env["XDG_STATE_HOME"], "Tagwright")), [],
          "the state folder at exit")


def recovery_after_kill(desktop, start):
    recovery(desktop, start, signal.SIGKILL)


def recovery_after_sigterm(desktop, start):
    recovery(desktop, start, signal.SIGTERM)


def recovery_declined(desktop, start):
    """A second instance started while the first runs offers nothing of the first's; after the
    first is killed, the next start asks, and No leaves no journal and no window."""
    first, _ = start_program(desktop, start)
    first.menu("File", "New")
    wait_editor(desktop, first, "Web Page 1")
    type_page(desktop, first, "Web Page 1", "<p>first instance</p>")
    desktop.wait(lambda: journals_up_to_date(desktop, ["<p>first instance</p>"]),
                 "the first instance's journal")

    second = start()
    second.wait_for("frame", "Tagwright 4.3", "the second main window")
    time.sleep(2)  # a question would be up by now
    check(not second.find("alert") and not second.find("dialog", "Tagwright"),
          "no question in the second instance")
    check(not second.find("frame", "Web Page 1"), "no page in the second instance")
    os.kill(second.pid, signal.SIGTERM)
    equal(second.wait_ended(), -signal.SIGTERM, "how the second instance ended")
    equal(len(journals(desktop)), 1, "the first instance's journal, still there")

    first.kill()
    program, _ = start_program(desktop, start)
    answer(desktop, program, RECOVERY_QUESTION.format(pages="Web Page 1"), ["Yes", "No"], "alt+n")
    time.sleep(1)
    check(not program.find("frame", "Web Page 1"), "no page after No")
    equal(journals(desktop), [], "the journals after No")
    program.menu("File", "Exit")
    equal(program.wait_ended(), 0, "the exit code")
    equal(os.listdir(os.path.join(desktop.env["XDG_STATE_HOME"], "Tagwright")), [],
          "the state folder at exit")


SCENARIOS = {
    "recovery_after_kill": recovery_after_kill,
    "recovery_after_sigterm": recovery_after_sigterm,
    "recovery_declined": recovery_declined,
}
