"""Scenarios of style sheets and scripts: a .css file typed into File > Open's name box opens in
an editor window coloured as CSS, and saves as a page does; the CSS inside a page is coloured as
CSS too; a script dropped from a file manager opens coloured as JavaScript. The colours are read
off the screen."""

import os

import browser_scenarios
import steps
from harness import check
from steps import CODE_OR_BROWSER

# The colours of the scheme, as (red, green, blue) tests of a pixel: a glyph's antialiased
# edge fades towards the white background, so only its core has the colour itself.
COLOURS = {
    # A selector, as tag names are.
    "blue": lambda r, g, b: r < 90 and g < 60 and b > 200,
    # A property, as attribute names are.
    "magenta": lambda r, g, b: r > 200 and g < 120 and b > 200,
    # A value, as attribute values are.
    "violet": lambda r, g, b: 90 < r < 170 and g < 90 and b > 200 and r - g > 50,
    # Braces, colons and semicolons, as operators are.
    "red": lambda r, g, b: r > 200 and g < 60 and b < 60,
}


def source_editor(program, caption, language):
    frame = program.find("frame", caption)
    return frame.find("text", f"{language} source of {caption}") if frame else None


def pixels_of(desktop, editor):
    """How many pixels of the editor's text area are drawn in each colour of COLOURS."""
    screen = desktop.capture("-root")
    counts = dict.fromkeys(COLOURS, 0)
    if not editor or not screen:
        return counts
    left, top, width, height = editor.extents()
    _, _, rows = screen
    for row in rows[max(0, top):top + height]:
        strip = row[max(0, left) * 3:(left + width) * 3]
        for i in range(0, len(strip) - 2, 3):
            r, g, b = strip[i], strip[i + 1], strip[i + 2]
            for name, test in COLOURS.items():
                if test(r, g, b):
                    counts[name] += 1
    return counts


def coloured(desktop, editor, names):
    counts = pixels_of(desktop, editor)
    return all(counts[name] > 20 for name in names)


def style_sheet(desktop, start):
    """A style sheet opened through File > Open's name box is coloured as CSS, with no help
    with the markup; it saves as a page does. The CSS of a new page's <style> element and style
    attribute is coloured as CSS as well."""
    path = os.path.join(desktop.files, "site.css")
    with open(path, "w") as f:
        f.write("p.note {\n  color: red;\n  margin-left: 2em;\n}\n")
    program, _ = steps.start_program(desktop, start)
    program.menu("File", "Open")
    steps.type_into_file_dialog(desktop, program, "Open", path)
    steps.answer(desktop, program, CODE_OR_BROWSER, ["Yes", "No"], "alt+y")
    steps.wait_editor(desktop, program, path)
    editor = desktop.wait(lambda: source_editor(program, path, "CSS"), "the style sheet's editor")
    desktop.wait(lambda: coloured(desktop, editor, ["blue", "magenta", "violet", "red"]),
                 "the style sheet's selector, properties, values and braces in their colours")
    desktop.screenshot("style-sheet")

    # Typed as it is: a "<" offers no element names in a style sheet.
    editor.click()
    desktop.keys("ctrl+End")
    desktop.type("a:hover { <b")
    desktop.wait(lambda: editor.text().endswith("a:hover { <b"), "the typed rule")
    check(not program.find("list"), "no list of names in a style sheet")
    desktop.keys("BackSpace", "BackSpace", "BackSpace")
    desktop.type(" }\n")
    expected = "p.note {\n  color: red;\n  margin-left: 2em;\n}\na:hover { }\n"
    desktop.wait(lambda: editor.text() == expected, "the edited style sheet")
    program.menu("File", "Save")
    desktop.wait(lambda: steps.read(path) == expected.encode(), "the style sheet saved")
    desktop.screenshot("saved")

    program.menu("File", "New")
    caption = "Web Page 1"
    steps.wait_editor(desktop, program, caption)
    page = source_editor(program, caption, "HTML")
    # The page's text and tags in their colours first, so that what follows is the CSS's.
    before = pixels_of(desktop, page)
    steps.type_page(desktop, program, caption, '<style>\nh1 { color: red; }\n</style>\n'
                        '<p style="margin: 0">x</p>')
    desktop.wait(lambda: pixels_of(desktop, page)["magenta"] > before["magenta"] + 40 and
                 pixels_of(desktop, page)["red"] > before["red"] + 10,
                 "the page's CSS properties and braces in their colours")
    desktop.screenshot("css-in-a-page")


def script_drop(desktop, start):
    """A script dragged from a file manager onto the main window opens in an editor window,
    without the question of code or browser view, coloured as JavaScript."""
    path = os.path.join(desktop.files, "app.js")
    with open(path, "w") as f:
        f.write("// greets\nconst greeting = 'hello';\nif (greeting) { show(greeting); }\n")
    program, window = steps.start_program(desktop, start)
    left, top, width, height = desktop.outer_geometry(window)
    source = browser_scenarios.drag_files(desktop, [path], (left + width // 2, top + height // 2))
    steps.wait_editor(desktop, program, path)
    editor = desktop.wait(lambda: source_editor(program, path, "JavaScript"), "the script's editor")
    check(not desktop.windows("^Tagwright$"), "no question for a script")
    desktop.wait(lambda: coloured(desktop, editor, ["blue", "violet", "red"]),
                 "the script's keywords, string and operators in their colours")
    desktop.screenshot("script")
    source.terminate()


SCENARIOS = {
    "style_sheet": style_sheet,
    "script_drop": script_drop,
}
