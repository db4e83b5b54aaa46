"""html5lib's parse errors of HTML pages, in byte offsets of the pages' UTF-8, for the parser's
tests.

Input on stdin: pages one after another, each as its length in bytes, a newline, the bytes.
Output on stdout: one JSON line per page (null where html5lib fails on it), a list of
[name, offset, element, phase] for each
error html5lib's tree construction reports: its own error name, the byte after the token that
caused it (html5lib reports where its tokenizer stands), the tag name it names ("" when none)
and the insertion mode it was in (html5lib's class for it, "InBodyPhase").

Run with Debian's python3 (python3-html5lib), with scripting on as in a browser.
"""

import json
import re
import sys

import html5lib
from html5lib import _tokenizer
from html5lib.constants import tokenTypes

# The tokenizer's errors are parse5's to judge: mark them so that only the tree construction's
# are given.
_tokens = _tokenizer.HTMLTokenizer.__iter__


def _marked_tokens(self):
    for token in _tokens(self):
        if token["type"] == tokenTypes["ParseError"]:
            token = dict(token, data="tokenizer:" + token["data"])
        yield token


_tokenizer.HTMLTokenizer.__iter__ = _marked_tokens

# The insertion mode ("phase") each error came from: some of html5lib's older rules are told
# apart by it.
_parse_error = html5lib.HTMLParser.parseError


def _parse_error_in_phase(self, errorcode="XXX-undefined-error", datavars=None):
    _parse_error(self, errorcode, datavars)
    phase = type(self.phase).__name__ if self.phase is not None else ""
    self.errors[-1] = self.errors[-1] + (phase,)


html5lib.HTMLParser.parseError = _parse_error_in_phase


def decode(data):
    """The bytes decoded as the Encoding standard's UTF-8 decoder does, with the byte each
    character starts at (and the length of the bytes at the end)."""
    chars = []
    at = []
    i = 0
    n = len(data)
    while i < n:
        start = i
        b = data[i]
        i += 1
        if b < 0x80:
            chars.append(chr(b))
            at.append(start)
            continue
        lower, upper = 0x80, 0xBF
        if 0xC2 <= b <= 0xDF:
            need, cp = 1, b & 0x1F
        elif 0xE0 <= b <= 0xEF:
            lower = 0xA0 if b == 0xE0 else lower
            upper = 0x9F if b == 0xED else upper
            need, cp = 2, b & 0xF
        elif 0xF0 <= b <= 0xF4:
            lower = 0x90 if b == 0xF0 else lower
            upper = 0x8F if b == 0xF4 else upper
            need, cp = 3, b & 0x7
        else:
            chars.append("\ufffd")
            at.append(start)
            continue
        ok = True
        while need:
            if i >= n or not lower <= data[i] <= upper:
                ok = False
                break
            cp = (cp << 6) | (data[i] & 0x3F)
            i += 1
            lower, upper = 0x80, 0xBF
            need -= 1
        chars.append(chr(cp) if ok else "\ufffd")
        at.append(start)
    at.append(n)
    return "".join(chars), at


def positions(text, at):
    """html5lib's (line, column) -> byte: it counts lines and columns in characters after CR LF
    and CR became LF."""
    line_starts = [[]]  # per line, the byte of each column
    k = 0
    n = len(text)
    while k < n:
        line_starts[-1].append(at[k])
        if text[k] == "\r" and k + 1 < n and text[k + 1] == "\n":
            k += 1
        if text[k] in "\r\n":
            line_starts.append([])
        k += 1
    line_starts[-1].append(at[n])

    def byte(line, column):
        if line - 1 >= len(line_starts):
            return at[n]
        columns = line_starts[line - 1]
        return columns[column] if column < len(columns) else columns[-1]

    return byte


# html5lib 1.1 predates <search> and <dialog> in the group of address, header, footer...: each
# is given one of that group of the same length that the page does not use.
_NEWER = ("search", "dialog")
_STAND_INS = ("header", "footer", "figure")


def with_newer_as_their_group(text):
    free = [n for n in _STAND_INS if not re.search("</?" + n, text, re.I)]
    for name in _NEWER:
        if not re.search("</?" + name, text, re.I) or not free:
            continue
        text = re.sub(r"(</?)" + name + r"(?=[\t\n\f\r />]|$)",
                      lambda m: m.group(1) + free[0], text, flags=re.I)
        free.pop(0)
    return text


def read(data):
    text, at = decode(data)
    byte = positions(text, at)
    parser = html5lib.HTMLParser(namespaceHTMLElements=True)
    parser.parse(with_newer_as_their_group(text), scripting=True)
    errors = []
    for (line, column), name, values, phase in parser.errors:
        if name.startswith("tokenizer:"):
            continue
        element = ""
        if isinstance(values, dict):
            element = values.get("name") or values.get("originalName") or ""
        errors.append([name, byte(line, column), element, phase])
    return errors


def main():
    data = sys.stdin.buffer.read()
    out = sys.stdout
    pos = 0
    while pos < len(data):
        newline = data.index(b"\n", pos)
        length = int(data[pos:newline])
        page = data[newline + 1:newline + 1 + length]
        pos = newline + 1 + length
        try:
            errors = read(page)
        except AssertionError:
            # html5lib's own asserts fail on some tag soup (a </select> that resets the
            # insertion mode to one it thinks a fragment's): no answer for that page.
            errors = None
        out.write(json.dumps(errors) + "\n")
    out.flush()


if __name__ == "__main__":
    main()
