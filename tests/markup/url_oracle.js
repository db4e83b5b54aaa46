// Node's WHATWG URL parser, for the tests of the references' resolution.
//
// Input on stdin: cases one after another, each as its length in bytes, a newline, the bytes:
// the base URL, a NUL, the reference. Output on stdout: one JSON line per case, the resolved
// URL's {"href", "protocol", "hostname", "pathname"}, or null when it does not parse.
'use strict';

const input = require('fs').readFileSync(0);
let at = 0;
while (at < input.length) {
  const newline = input.indexOf(10, at);
  const length = Number(input.subarray(at, newline).toString('latin1'));
  const bytes = input.subarray(newline + 1, newline + 1 + length);
  at = newline + 1 + length;
  const nul = bytes.indexOf(0);
  const base = bytes.subarray(0, nul).toString('utf8');
  const reference = bytes.subarray(nul + 1).toString('utf8');
  let answer = null;
  try {
    const url = new URL(reference, base);
    answer = { href: url.href, protocol: url.protocol, hostname: url.hostname, pathname: url.pathname };
  } catch (e) {
    answer = null;
  }
  process.stdout.write(JSON.stringify(answer) + '\n');
}
