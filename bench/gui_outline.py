"""The rows of the outline list (Ctrl+Shift+O): its opening in the 5 MB page."""

import os

from gui_program import program_in_a_home_of_its_own, row
from gui_screen import chord, key

# The page whose outline list is timed.
OUTLINE_PAGE = "large-5mb.htm"


def outline_rows(program, name):
    """Ctrl+Shift+O in a page just opened, the caret not moved yet, twice: each list takes the
    editor's parse of the page, made on the UI thread by the first that asks for it."""
    for when in ("first", "again"):
        seconds, cpu = program.measure(lambda: chord("Control_L", "Shift_L", "o"))
        row(f"Ctrl+Shift+O in {name}, to the outline list shown ({when})", seconds, cpu)
        key("Escape")
        program.quiet()


def outline_only(executable, pages):
    """The page opened and the outline rows alone, e.g. to compare two builds."""
    with program_in_a_home_of_its_own(executable) as (program, _):
        print("| measured | until the screen settled | CPU until idle | |")
        print("|---|---|---|---|")
        program.menu("v", "s")
        program.quiet()
        seconds, cpu = program.open_in_editor(os.path.join(pages, OUTLINE_PAGE))
        row(f"open {OUTLINE_PAGE}, to fully coloured", seconds, cpu)
        outline_rows(program, OUTLINE_PAGE)
