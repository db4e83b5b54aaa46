"""BENCH_ONLY=references: a page of 5,000 references to files, half of them there, opened and
typed into; each row to idle, with the UI thread's and the check's parts (the references'
check runs on the check's thread). See bench/README.md."""

import os

from gui_program import program_in_a_home_of_its_own, row, xdo
from gui_screen import key

SECTIONS = 1000  # five references each


def write_site(home):
    """The page and every other file it names, in a folder of the home; the page's path."""
    site = os.path.join(home, "references")
    os.makedirs(os.path.join(site, "img"))
    parts = ["<!DOCTYPE html><html><head><title>R</title></head><body>\n"]
    for i in range(SECTIONS):
        parts.append(f'<section id="s{i}"><h2><a href="page{i}.htm#top">Page {i}</a></h2>'
                     f'<img src="img/p{i}.png" srcset="img/p{i}@2x.png 2x" alt="">'
                     f'<p style="background:url(img/bg{i}.png)">Text <a href="#s{i}">here</a>.'
                     f"</p></section>\n")
        if i % 2 == 0:
            for name in (f"page{i}.htm", f"img/p{i}.png", f"img/bg{i}.png"):
                open(os.path.join(site, name), "w").close()
    parts.append("</body></html>\n")
    path = os.path.join(site, "references-5000.htm")
    with open(path, "w") as f:
        f.write("".join(parts))
    return path


def reference_rows(executable, pages):
    with program_in_a_home_of_its_own(executable) as (program, home):
        print("| measured | until the screen settled | CPU until idle | |")
        print("|---|---|---|---|")
        program.menu("v", "s")
        program.quiet()
        path = write_site(home)
        seconds, cpu = program.open_in_editor(path)
        row("open references-5000.htm, to idle (its first check included)", seconds, cpu)
        program.go_to_line(SECTIONS // 2)
        program.quiet()
        seconds, cpu = program.measure(lambda: key("x"))
        row("a key at the middle of references-5000.htm", seconds, cpu)
        xdo("key", "BackSpace")
        program.quiet()
