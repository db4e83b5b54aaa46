#!/usr/bin/env python3
"""Writes the table of HTML's named character references, from Python's copy of the HTML
standard's table (html.entities.html5), as a sorted C++ array: names without the '&', those
that end in ';' and the legacy ones without it alike."""
import html.entities
import sys


def main():
    out = sys.argv[1]
    rows = []
    for name, text in sorted(html.entities.html5.items(), key=lambda item: item[0].encode()):
        points = [ord(c) for c in text]
        assert 1 <= len(points) <= 2, name
        points.append(0)
        rows.append('  {"%s", %d, 0x%X, 0x%X},' % (name, len(name), points[0], points[1]))
    with open(out, "w", encoding="ascii") as f:
        f.write("// Written by make_named_references.py: do not edit.\n")
        f.write("static const NamedReference kNamedReferences[] = {\n")
        f.write("\n".join(rows))
        f.write("\n};\n")


if __name__ == "__main__":
    main()
