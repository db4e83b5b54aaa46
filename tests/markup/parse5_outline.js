// A page's outline read from parse5's tree, for the outline's differential test: the headings
// (h1-h6) with their text, the landmark elements, the sections, articles and forms with a
// heading, and the elements with an id, each with how many of them it is inside. The pages
// carry no role or ARIA attributes: those are the outline's own rules, not the standard's.
//
// Input on stdin: pages one after another, each as its length in bytes, a newline, the bytes.
// Output on stdout: one JSON line per page, a list of [name, depth, id, text] (text: a
// heading's, white space collapsed; "" for the others), in tree order; null where parse5
// fails on the page.
//
// Run with NODE_PATH=/usr/share/nodejs (Debian's node-parse5).
'use strict';

const { parse } = require('parse5');

const HTML = 'http://www.w3.org/1999/xhtml';
const HEADINGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
const LANDMARKS = new Set(['header', 'nav', 'main', 'aside', 'footer', 'search']);
const SECTIONS = new Set(['section', 'article', 'form']);
// Elements whose text a reader does not read as the heading's: of HTML, and of any namespace (a
// template's content is not among its children at all).
const UNREAD = new Set(['iframe', 'noembed', 'noframes', 'xmp', 'textarea']);
const UNREAD_ANYWHERE = new Set(['script', 'style', 'title']);

const isElement = (node) => node.tagName !== undefined;
// The children of a node; parse5 keeps those of a template of svg or math, which is no template
// to a browser, as a template's content.
const childrenOf = (node) => (node.content && node.namespaceURI !== HTML
  ? node.content.childNodes : node.childNodes) || [];
const isHtml = (node, names) => node.namespaceURI === HTML && names.has(node.tagName);
const attribute = (node, name) => {
  const found = node.attrs.find((a) => a.name === name);
  return found ? found.value : undefined;
};

function textOf(element) {
  const parts = [];
  const walk = (node) => {
    for (const child of childrenOf(node)) {
      if (child.nodeName === '#text') {
        parts.push(child.value);
      } else if (isElement(child)) {
        if (isHtml(child, UNREAD) || UNREAD_ANYWHERE.has(child.tagName)) continue;
        if (isHtml(child, new Set(['img', 'area']))) {
          parts.push(' ' + (attribute(child, 'alt') || '') + ' ');
          continue;
        }
        if (isHtml(child, new Set(['br']))) parts.push(' ');
        walk(child);
      }
    }
  };
  walk(element);
  return parts.join('').replace(/[ \t\n\f\r]+/g, ' ').trim();
}

function outline(document) {
  // A section, article or form with a heading whose nearest such element it is.
  const headed = new Set();
  const findHeadings = (node, section) => {
    for (const child of childrenOf(node)) {
      if (!isElement(child)) continue;
      if (isHtml(child, HEADINGS) && section) headed.add(section);
      findHeadings(child, isHtml(child, SECTIONS) ? child : section);
    }
  };
  findHeadings(document, null);

  const entries = [];
  const walk = (node, parentIsHtml, depth) => {
    for (const child of childrenOf(node)) {
      if (!isElement(child)) continue;
      const html = child.namespaceURI === HTML;
      let listed = false;
      if (html || parentIsHtml) {
        const id = attribute(child, 'id') || '';
        const heading = isHtml(child, HEADINGS);
        listed = heading || isHtml(child, LANDMARKS) || headed.has(child) || id !== '';
        if (listed) entries.push([child.tagName, depth, id, heading ? textOf(child) : '']);
      }
      walk(child, html, listed ? depth + 1 : depth);
    }
  };
  walk(document, true, 0);
  return entries;
}

const decoder = new TextDecoder('utf-8');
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
    let answer = null;
    try {
      answer = outline(parse(decoder.decode(bytes)));
    } catch (failure) {
      // parse5 itself throws on some tag soup: no answer for that page.
    }
    out.push(JSON.stringify(answer));
  }
  process.stdout.write(out.length ? out.join('\n') + '\n' : '');
});
