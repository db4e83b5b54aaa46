// parse5's reading of HTML pages, in byte offsets of the pages' UTF-8, for the parser's tests.
//
// Input on stdin: pages one after another, each as its length in bytes, a newline, the bytes.
// Output on stdout: one JSON line per page:
//   {"elements": [[name, ns, parent, startBegin, startEnd, endBegin, endEnd, opened, closed,
//                  detached], ...],
//    "errors": [[code, offset], ...]}
// Elements in the order the parser made them; parent is an index into that list (-1: the
// document; a template's children have the template as parent). Spans are -1 where there is
// no tag. opened: "tag", "implied", "copy" (a formatting element made again from an earlier
// tag). closed: "end" (its own end tag), "other" (another end tag), "implied", "void", "eof".
// detached: the parser took it out of the tree (a body that a frameset replaced).
// Errors: every parse error parse5 reports, with its code and the byte it reports it at.
// With --open, also "open": [[offset, [element, ...]], ...]: the open elements, innermost
// first, as each token (tag, text, comment, end of file) starts, before parse5 takes it.
//
// Run with NODE_PATH=/usr/share/nodejs (Debian's node-parse5).
'use strict';

const { Parser, defaultTreeAdapter } = require('parse5');

// The bytes decoded as the Encoding standard's UTF-8 decoder does (each maximal invalid
// subsequence becomes one U+FFFD), with the byte each UTF-16 unit of the text starts at. A
// low surrogate maps to the start of its character, which is where parse5 stands while it
// reads one.
function decode(bytes) {
  const units = [];
  const at = [];
  let i = 0;
  const n = bytes.length;
  const push = (cp, start) => {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push(0xd800 + (cp >> 10), 0xdc00 + (cp & 0x3ff));
      at.push(start, start);
    } else {
      units.push(cp);
      at.push(start);
    }
  };
  while (i < n) {
    const start = i;
    const b = bytes[i++];
    if (b < 0x80) {
      push(b, start);
      continue;
    }
    let need = 0;
    let cp = 0;
    let lower = 0x80;
    let upper = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) {
      need = 1;
      cp = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
      if (b === 0xe0) lower = 0xa0;
      if (b === 0xed) upper = 0x9f;
      need = 2;
      cp = b & 0xf;
    } else if (b >= 0xf0 && b <= 0xf4) {
      if (b === 0xf0) lower = 0x90;
      if (b === 0xf4) upper = 0x8f;
      need = 3;
      cp = b & 0x7;
    } else {
      push(0xfffd, start);
      continue;
    }
    let ok = true;
    while (need > 0) {
      if (i >= n || bytes[i] < lower || bytes[i] > upper) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (bytes[i++] & 0x3f);
      lower = 0x80;
      upper = 0xbf;
      need--;
    }
    push(ok ? cp : 0xfffd, start);
  }
  at.push(n);
  let text = '';
  for (let k = 0; k < units.length; k += 8192) {
    text += String.fromCharCode.apply(null, units.slice(k, k + 8192));
  }
  return { text, at };
}

const NAMESPACES = {
  'http://www.w3.org/1999/xhtml': 'html',
  'http://www.w3.org/2000/svg': 'svg',
  'http://www.w3.org/1998/Math/MathML': 'math',
};

function read(bytes, withOpen) {
  const { text, at } = decode(bytes);
  const open = [];  // [offset, open elements innermost first] as each token comes
  const made = [];  // elements in the order made
  const info = new Map();  // element -> { index, startTag, copy, closing }
  const tagOf = new WeakMap();  // a start tag's attribute list -> its token
  const seenTags = new Set();
  const templateOf = new Map();  // template content fragment -> template element
  let token = null;  // the token being processed (parse5's own currentToken skips text)

  const adapter = Object.assign({}, defaultTreeAdapter, {
    createElement(tagName, namespaceURI, attrs) {
      const element = defaultTreeAdapter.createElement(tagName, namespaceURI, attrs);
      // Elements made from a tag (or made again from one, by the adoption agency) are given
      // the tag's own attribute list; those the parser makes up get a new empty one.
      const tag = tagOf.get(attrs);
      let copy = false;
      if (tag) {
        copy = seenTags.has(tag);
        seenTags.add(tag);
      }
      info.set(element, { index: made.length, tag: tag || null, copy, closing: null });
      made.push(element);
      return element;
    },
    setTemplateContent(template, content) {
      templateOf.set(content, template);
      defaultTreeAdapter.setTemplateContent(template, content);
    },
  });

  const errors = [];
  const parser = new Parser({
    sourceCodeLocationInfo: true,
    treeAdapter: adapter,
    onParseError(error) {
      errors.push([error.code, at[error.startOffset]]);
    },
  });

  const closeWith = (element) => {
    const entry = info.get(element);
    if (entry && !entry.closing && token) entry.closing = token;
  };
  for (const method of ['onCharacter', 'onNullCharacter', 'onWhitespaceCharacter', 'onComment',
                        'onDoctype', 'onStartTag', 'onEndTag', 'onEof']) {
    const original = parser[method];
    parser[method] = function (t) {
      token = t;
      if (method === 'onStartTag') tagOf.set(t.attrs, t);
      if (withOpen && t.location) {
        const items = this.openElements.items.slice(0, this.openElements.stackTop + 1);
        open.push([at[t.location.startOffset], items.reverse().map((e) => info.get(e).index)]);
      }
      return original.call(this, t);
    };
  }
  const setEnd = parser._setEndLocation;
  parser._setEndLocation = function (element, closingToken) {
    closeWith(element);
    return setEnd.call(this, element, closingToken);
  };
  // The adoption agency puts a copy in an element's place on the stack: the element ends there.
  const replace = parser.openElements.replace;
  parser.openElements.replace = function (oldElement, newElement) {
    closeWith(oldElement);
    return replace.call(this, oldElement, newElement);
  };

  // parse5 7.1.2 reads <noframes> in body (and where the body's rules apply) as an ordinary
  // element. The standard processes it there by the in-head rules: raw text, as in head.
  // parse5 7.1.2 also predates <search>, which the standard parses as the rest of the group
  // of address, header, section...: its start tag closes a p in button scope, its end tag
  // closes it when it is in scope, with what is open in it.
  const startTag = parser._startTagOutsideForeignContent;
  parser._startTagOutsideForeignContent = function (t) {
    if (t.tagName === 'search' && BODY_MODES.has(this.insertionMode)) {
      const foster = this.fosterParentingEnabled;
      if (FOSTERING_MODES.has(this.insertionMode)) this.fosterParentingEnabled = true;
      if (this.openElements.hasInButtonScope(TAG_ID.P)) this._closePElement();
      this._insertElement(t, NS.HTML);
      this.fosterParentingEnabled = foster;
      return;
    }
    if (t.tagID === TAG_ID.NOFRAMES && NOFRAMES_AS_IN_BODY.has(this.insertionMode)) {
      const foster = this.fosterParentingEnabled;
      if (FOSTERING_MODES.has(this.insertionMode)) this.fosterParentingEnabled = true;
      this.insertionMode = BODY_MODES.has(this.insertionMode) ? this.insertionMode : MODE.IN_BODY;
      this._switchToTextParsing(t, TokenizerMode.RAWTEXT);
      this.fosterParentingEnabled = foster;
      return;
    }
    return startTag.call(this, t);
  };

  // A CR can reach the tree only from a character reference (&#x0D;): parse5 then takes it for
  // text that is not whitespace, where the tree construction counts U+000D as whitespace.
  const emitCodePoint = parser.tokenizer._emitCodePoint;
  parser.tokenizer._emitCodePoint = function (cp) {
    if (cp === 0x0d) {
      return this._appendCharToCurrentCharacterToken(TokenType.WHITESPACE_CHARACTER, '\r');
    }
    return emitCodePoint.call(this, cp);
  };

  // search is one of the special elements too (an end tag of another name stops at it, the
  // adoption agency's furthest block may be one).
  const isSpecial = parser._isSpecialElement;
  parser._isSpecialElement = function (element, id) {
    return (this.treeAdapter.getNamespaceURI(element) === NS.HTML &&
            this.treeAdapter.getTagName(element) === 'search') || isSpecial.call(this, element, id);
  };

  // parse5 7.1.2 takes an svg or math element named template for a template when it resets
  // the insertion mode, and with no template open its mode is then undefined: every token
  // after is dropped. No answer for such a page.
  const reset = parser._resetInsertionMode;
  parser._resetInsertionMode = function () {
    reset.call(this);
    if (this.insertionMode === undefined) throw new Error('parse5 lost its insertion mode');
  };

  const endTag = parser._endTagOutsideForeignContent;
  parser._endTagOutsideForeignContent = function (t) {
    if (t.tagName !== 'search' || !BODY_MODES.has(this.insertionMode)) return endTag.call(this, t);
    const stack = this.openElements;
    for (let i = stack.stackTop; i > 0; i--) {
      const element = stack.items[i];
      const ns = this.treeAdapter.getNamespaceURI(element);
      if (ns === NS.HTML && this.treeAdapter.getTagName(element) === 'search') {
        stack.generateImpliedEndTags();
        stack.shortenToLength(i);
        return;
      }
      if ((SCOPE_BOUNDARIES[ns] || new Set()).has(stack.tagIDs[i])) return;  // not in scope
    }
  };

  parser.tokenizer.write(text, true);

  const stillOpen = new Set(parser.openElements.items.slice(0, parser.openElements.stackTop + 1));
  const span = (location) =>
    (location ? [at[location.startOffset], at[location.endOffset]] : [-1, -1]);
  const elements = made.map((element) => {
    const entry = info.get(element);
    let parentNode = element.parentNode;
    if (parentNode && templateOf.has(parentNode)) parentNode = templateOf.get(parentNode);
    let parent = -1;
    let detached = false;
    if (parentNode && info.has(parentNode)) {
      parent = info.get(parentNode).index;
    } else if (parentNode !== parser.document) {
      detached = true;
    }
    let closed;
    let endTag = [-1, -1];
    const closing = entry.closing;
    if (!closing) {
      closed = stillOpen.has(element) ? 'eof' : 'void';
    } else {
      closed = kindOf(closing, element);
      if (closed === 'end' || closed === 'other') endTag = span(closing.location);
    }
    const startTag = entry.tag ? span(entry.tag.location) : [-1, -1];
    const opened = !entry.tag ? 'implied' : entry.copy ? 'copy' : 'tag';
    const name = element.tagName;
    return [name, NAMESPACES[element.namespaceURI] || element.namespaceURI, parent,
            startTag[0], startTag[1], endTag[0], endTag[1], opened, closed, detached];
  });
  return withOpen ? { elements, errors, open } : { elements, errors };
}

const { Token, html, TokenizerMode } = require('parse5');
const { TokenType } = Token;
const { TAG_ID, NS } = html;
// parse5's insertion modes (its own numbering, not exported).
const MODE = { IN_BODY: 6, IN_TABLE: 8, IN_CAPTION: 10, IN_TABLE_BODY: 12, IN_ROW: 13,
               IN_CELL: 14, AFTER_BODY: 18, AFTER_AFTER_BODY: 21 };
const BODY_MODES = new Set([MODE.IN_BODY, MODE.IN_CAPTION, MODE.IN_CELL, MODE.IN_TABLE,
                            MODE.IN_TABLE_BODY, MODE.IN_ROW]);
const SCOPE_BOUNDARIES = {
  [NS.HTML]: new Set([TAG_ID.APPLET, TAG_ID.CAPTION, TAG_ID.HTML, TAG_ID.TABLE, TAG_ID.TD,
                      TAG_ID.TH, TAG_ID.MARQUEE, TAG_ID.OBJECT, TAG_ID.TEMPLATE]),
  [NS.MATHML]: new Set([TAG_ID.MI, TAG_ID.MO, TAG_ID.MN, TAG_ID.MS, TAG_ID.MTEXT,
                        TAG_ID.ANNOTATION_XML]),
  [NS.SVG]: new Set([TAG_ID.FOREIGN_OBJECT, TAG_ID.DESC, TAG_ID.TITLE]),
};
const FOSTERING_MODES = new Set([MODE.IN_TABLE, MODE.IN_TABLE_BODY, MODE.IN_ROW]);
const NOFRAMES_AS_IN_BODY = new Set([...BODY_MODES, MODE.AFTER_BODY, MODE.AFTER_AFTER_BODY]);

function kindOf(closing, element) {
  if (closing.type === TokenType.EOF) return 'eof';
  if (closing.type !== TokenType.END_TAG) return 'implied';
  // In foreign content parse5 gives the end tag the element's own case before it pops.
  return closing.tagName === element.tagName ? 'end' : 'other';
}

const withOpen = process.argv.includes('--open');

// Read every page first: the pages come as one stream of bytes.
const chunks = [];
process.stdin.on('data', (chunk) => chunks.push(chunk));
process.stdin.on('end', () => {
  const input = Buffer.concat(chunks);
  const out = [];
  let pos = 0;
  while (pos < input.length) {
    const newline = input.indexOf(10, pos);
    if (newline < 0) throw new Error('a page without its length');
    const length = Number(input.toString('latin1', pos, newline));
    const bytes = input.subarray(newline + 1, newline + 1 + length);
    pos = newline + 1 + length;
    let answer;
    try {
      answer = read(bytes, withOpen);
    } catch (failure) {
      // parse5 itself throws on some tag soup (a TypeError inside its select-in-table rules):
      // no answer for that page, as for html5lib's failed asserts.
      answer = { failed: String(failure) };
    }
    out.push(JSON.stringify(answer));
    if (out.length >= 256) {
      process.stdout.write(out.join('\n') + '\n');
      out.length = 0;
    }
  }
  if (out.length) process.stdout.write(out.join('\n') + '\n');
});
