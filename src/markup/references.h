#pragma once

// The references of a page to other files and to places in pages: the URLs its attributes and
// its CSS name, read as a browser reads them, and resolved as the URL standard resolves them
// against a file: URL. Standard C++ alone, safe on any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markup/html_parser.h"

namespace tagwright::markup {

struct Reference {
  Span span;            // the URL as written in the text (inside any quotes)
  std::string written;  // the URL as the browser reads it: character references and CSS
                        // escapes decoded
};

struct PageReferences {
  std::vector<Reference> references;  // in the order of the text
  // The first <base href>'s value, decoded; empty when the page has none.
  std::optional<std::string> base;
  // The names a #fragment can go to: every id, and the name of every <a>.
  std::vector<std::string> anchors;
};

// Every reference of a parsed page: href (a, area, link, and svg's), src, srcset's candidates,
// poster, data, action and formaction, and url(...) and @import inside <style> and style
// attributes. Time linear in the page's tags.
PageReferences references(std::string_view utf8, const Document& document);

// The names that #fragments can go to in a page, as references() gives them.
std::vector<std::string> anchors(std::string_view utf8, const Document& document);

// The URLs of a srcset attribute's candidates, as the HTML standard parses the attribute:
// spans into the value.
std::vector<Span> srcsetUrls(std::string_view value);

// A URL resolved against a file: base by the URL standard's basic parser.
struct ResolvedUrl {
  bool local = false;  // a file: URL of this machine (no host, or "localhost")
  std::string href;    // the URL serialized (for a local URL)
  std::string path;    // percent-decoded: the file's path (for a local URL)
  std::string query;   // without '?', percent-encoded as serialized
  std::optional<std::string> fragment;  // without '#', percent-encoded as serialized
};

// `reference` resolved against `base` (a file: URL, serialized); nothing when it fails, or is
// not a file: URL (a web address, mailto:, javascript:, or a relative one when the base is not
// a file: URL).
std::optional<ResolvedUrl> resolveFileUrl(std::string_view reference, std::string_view base);

// Percent-decoded bytes.
std::string percentDecoded(std::string_view text);

}  // namespace tagwright::markup
