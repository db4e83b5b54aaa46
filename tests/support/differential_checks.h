#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "markup/html_parser.h"
#include "support/html_oracles.h"

// How the differential test of the HTML parser prints what it compares, and how it holds the
// tree construction's errors to html5lib's: html5lib's names mapped onto our kinds, the cases
// where its older edition differs from the standard, and the comparison by position.
namespace tagwright::testing::differential {

using markup::Closed;
using markup::Document;
using markup::ErrorCode;
using markup::Namespace;
using markup::Opened;

// ---- Printing --------------------------------------------------------------------------------

inline std::string escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      // A hex digit after an escape would be read as part of it.
    } else {
      if (!out.empty() && out.size() >= 4 && out[out.size() - 4] == '\\' &&
          out[out.size() - 3] == 'x' && std::isxdigit(c)) {
        out += "\"\"";
      }
      out += char(c);
    }
  }
  return "\"" + out + "\"";
}

inline std::string spanText(const markup::Span& span) {
  return "[" + std::to_string(span.begin) + "," + std::to_string(span.end) + ")";
}

inline const char* nsPrefix(Namespace ns) {
  return ns == Namespace::Svg ? "svg " : ns == Namespace::MathMl ? "math " : "";
}

inline const char* openedName(Opened opened) {
  switch (opened) {
    case Opened::ByStartTag: return "tag";
    case Opened::Implied: return "implied";
    case Opened::Reconstructed: return "copy";
  }
  return "?";
}

inline const char* closedName(Closed closed) {
  switch (closed) {
    case Closed::ByEndTag: return "end tag";
    case Closed::ByOtherEndTag: return "other end tag";
    case Closed::Implied: return "implied";
    case Closed::Void: return "void";
    case Closed::AtEndOfFile: return "end of file";
  }
  return "?";
}

// ---- Tree-construction errors -----------------------------------------------------------------

// html5lib's names onto ours. A name may be told apart by the insertion mode html5lib was in
// ("InCaptionPhase/XXX-undefined-error": it gives some errors no name). Some of its names stand
// for two of our kinds: the position decides.
struct Html5libKind {
  std::vector<ErrorCode> codes;
  // html5lib reports it where the current rule sometimes has none: compared when ours has it.
  bool optional = false;
};

inline const std::map<std::string, Html5libKind>& html5libKinds() {
  static const std::map<std::string, Html5libKind> kinds = [] {
    std::map<std::string, Html5libKind> all;
    const auto add = [&](std::vector<ErrorCode> codes, std::initializer_list<const char*> names) {
      for (const char* name : names) all[name] = {codes};
    };
    add({ErrorCode::MissingDoctype},
        {"expected-doctype-but-got-start-tag", "expected-doctype-but-got-end-tag",
         "expected-doctype-but-got-chars", "expected-doctype-but-got-eof"});
    add({ErrorCode::QuirksModeDoctype}, {"unknown-doctype"});
    add({ErrorCode::UnexpectedDoctype}, {"unexpected-doctype"});
    add({ErrorCode::UnexpectedStartTag},
        {"unexpected-start-tag", "unexpected-start-tag-out-of-my-head",
         "two-heads-are-not-better-than-one", "unexpected-start-tag-ignored",
         "unexpected-start-tag-in-select", "unexpected-select-in-select",
         "unexpected-input-in-select", "unexpected-start-tag-in-frameset",
         "unexpected-start-tag-after-frameset", "unexpected-start-tag-after-body",
         "expected-eof-but-got-start-tag", "unexpected-start-tag-treated-as",
         "unexpected-table-element-start-tag-in-select-in-table", "unexpected-inhead-noscript-tag",
         "unexpected-form-in-table", "unexpected-hidden-input-in-table",
         "unexpected-cell-in-table-body", "non-html-root"});
    // <a> in <a>, <nobr> in <nobr> run the adoption agency; <h2> in <h1>, <button> in <button>
    // end the open one.
    add({ErrorCode::UnexpectedStartTag, ErrorCode::MisnestedFormattingElement},
        {"unexpected-start-tag-implies-end-tag"});
    add({ErrorCode::FosterParented},
        {"unexpected-start-tag-implies-table-voodoo", "unexpected-end-tag-implies-table-voodoo",
         "unexpected-char-implies-table-voodoo"});
    add({ErrorCode::UnexpectedEndTag},
        {"unexpected-end-tag-before-html", "unexpected-end-tag-after-body",
         "unexpected-end-tag-in-frameset", "unexpected-end-tag-after-frameset",
         "expected-eof-but-got-end-tag", "unexpected-end-tag-in-table-body",
         "unexpected-end-tag-in-table-row", "unexpected-end-tag-in-select",
         "unexpected-end-tag-treated-as", "end-tag-too-early-ignored",
         "unexpected-table-element-end-tag-in-select-in-table", "adoption-agency-1.1",
         "adoption-agency-1.2", "adoption-agency-4.4", "end-tag-after-implied-root", "no-end-tag",
         "InRowPhase/XXX-undefined-error", "InCellPhase/XXX-undefined-error"});
    // Its unnamed errors of the body's rules: an rt or rp where the ruby holds more, a </body>
    // out of scope (in a table, under its foster parenting).
    add({ErrorCode::UnexpectedStartTag, ErrorCode::UnexpectedEndTag},
        {"InBodyPhase/XXX-undefined-error", "InTablePhase/XXX-undefined-error"});
    // html5lib says "unexpected-end-tag p" for a start tag that closes a p with elements still
    // open in it, and "end-tag-too-early" for a block's or heading's end tag not in scope.
    add({ErrorCode::UnexpectedEndTag, ErrorCode::UnclosedElements},
        {"end-tag-too-early", "end-tag-too-early-named"});
    // And for </p> or </br> in svg or math, where we say the end tag ends the foreign content.
    add({ErrorCode::UnexpectedEndTag, ErrorCode::UnclosedElements,
         ErrorCode::ForeignContentBreakout},
        {"unexpected-end-tag"});
    add({ErrorCode::UnclosedElements},
        {"expected-one-end-tag-but-got-another", "unexpected-cell-end-tag", "eof-in-table",
         "eof-in-select", "missing-end-tag", "missing-end-tags"});
    // Clearing the stack back to a table context pops what was foster parented without error.
    for (const char* name :
         {"unexpected-implied-end-tag-in-table", "unexpected-implied-end-tag-in-table-body",
          "unexpected-implied-end-tag-in-table-row"}) {
      all[name] = {{ErrorCode::UnclosedElements}, true};
    }
    // The end of the text with a textarea open: html5lib reads textarea in the body's mode.
    add({ErrorCode::UnclosedElements, ErrorCode::UnexpectedEndOfFile},
        {"expected-closing-tag-but-got-eof"});
    add({ErrorCode::MisnestedFormattingElement}, {"adoption-agency-1.3"});
    add({ErrorCode::UnexpectedCharacters},
        {"expected-eof-but-got-char", "unexpected-char-after-body", "unexpected-char-in-frameset",
         "unexpected-char-after-frameset", "char-in-head-noscript"});
    add({ErrorCode::UnexpectedEndOfFile},
        {"expected-named-closing-tag-but-got-eof", "eof-in-frameset", "eof-in-foreign-lands",
         "eof-in-head-noscript", "eof-in-script-in-script"});
    add({ErrorCode::ForeignContentBreakout}, {"unexpected-html-element-in-foreign-content"});
    // html5lib's older table rules report a table's start tag in a row or a section once for
    // each element it ends on the way, and the end of the table it implies: the standard has
    // one error, the table's start tag in the table.
    for (const char* name : {"InRowPhase/unexpected-start-tag-implies-end-tag",
                             "InTableBodyPhase/unexpected-start-tag-implies-end-tag"}) {
      all[name] = {{ErrorCode::UnexpectedStartTag, ErrorCode::MisnestedFormattingElement}, true};
    }
    all["InTablePhase/end-tag-too-early-named"] = {{ErrorCode::UnclosedElements}, true};
    // html5lib's older caption rule: a table tag that ends a caption is an error. Now: only
    // when elements other than the caption are still open then (they are closed with it).
    all["InCaptionPhase/XXX-undefined-error"] = {{ErrorCode::UnclosedElements}, true};
    // A start tag's "/>": one of the tokenizer's codes for us, compared with parse5's.
    all["non-void-element-with-trailing-solidus"] = {{}, true};
    return all;
  }();
  return kinds;
}

// Where html5lib's older edition, or its gaps, differ from the standard's current rules; each
// case leaves out what it names.
struct TreeErrorException {
  const char* name;
  const char* rule;  // the standard's current rule
};

inline const TreeErrorException templateUnknown = {
    "html5lib knows no template",
    "template contents are parsed in the in-template insertion mode, with a stack of template "
    "modes; html5lib 1.1 parses <template> as an ordinary element, so errors from the first "
    "template on are not compared"};
inline const TreeErrorException tableTextUnreported = {
    "text moved out of a table",
    "in table text, non-whitespace characters are a parse error and are foster parented; "
    "html5lib moves them without reporting it"};
inline const TreeErrorException treeNulUnreported = {
    "NUL ignored by the tree construction",
    "in body (and the other modes that ignore it) a U+0000 character token is a parse error "
    "of the tree construction too; html5lib reports only its tokenizer's"};
inline const TreeErrorException isindexObsolete = {
    "isindex is an ordinary element",
    "isindex has no rule of its own any more (an unknown element, no error); html5lib still "
    "rewrites it into a form"};
inline const TreeErrorException rubyBases = {
    "rb and rtc end implicitly",
    "rb and rtc have implied end tags, rt and rp end an rb, and rt ends at rtc's end, and "
    "rb and rtc may stay open at </body> and the end of the file; html5lib 1.1 reads rb and "
    "rtc as ordinary elements, so its ruby errors are compared only where ours has them"};
inline const TreeErrorException foreignParagraphEnd = {
    "</p> and </br> in svg or math",
    "in foreign content an end tag p or br is a parse error that pops to the HTML element and "
    "is then reprocessed; html5lib 1.1 takes it as any other end tag there, so errors from "
    "there on are not compared"};

inline const TreeErrorException textareaInBody = {
    "textarea has a text mode",
    "a textarea's contents are read in the text insertion mode: its end tag ends it there "
    "(no error in a table), and the end of the file in it is an error of its own before the "
    "body's; html5lib reads textarea in the mode around it"};
inline const TreeErrorException endOfFileList = {
    "what the end of the file may leave open",
    "at the end of the file, open dd, dt, li, optgroup, option, p, rb, rp, rt, rtc, tbody, td, "
    "tfoot, th, thead, tr, body and html are no error; html5lib's list lacks optgroup, option, "
    "rb, rp and rtc"};
inline const TreeErrorException foreignScope = {
    "svg and math elements bound the scope",
    "foreignObject, desc and title in svg, and mi, mo, mn, ms, mtext and annotation-xml in "
    "math, bound an element's scope: </body> or </html> inside them is an error; html5lib "
    "looks past them"};

inline const TreeErrorException impliedEndTags = {
    "html5lib's implied end tags",
    "a start tag that ends open elements (<button> in a button, <dd> after <dt>, a table in a "
    "table) is one parse error at most; html5lib also reports the end tags it implies"};
inline const TreeErrorException htmlInTable = {
    "an html start tag in a table",
    "in a table an html start tag is a parse error (foster parenting's) and then the body's "
    "error for a second html; html5lib reports the second only"};

inline const TreeErrorException repeatedErrors = {
    "html5lib's repeated errors",
    "a token is processed again in another insertion mode, one parse error a step; html5lib's "
    "older rules report some tokens once more (an end tag in svg after </body>): a further "
    "error of html5lib at a token ours reports is not counted"};

inline const TreeErrorException* const treeErrorExceptions[] = {
    &impliedEndTags,      &htmlInTable,       &repeatedErrors,  &templateUnknown,
    &tableTextUnreported, &treeNulUnreported, &isindexObsolete, &rubyBases,
    &foreignParagraphEnd, &textareaInBody,    &endOfFileList,   &foreignScope};

struct TreeErrorComparison {
  std::string differences;
  std::set<std::string> exceptionsUsed;
};

inline bool startsWithTag(std::string_view text, const markup::Span& span, std::string_view tag) {
  if (span.begin + tag.size() > text.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[span.begin + i])) != tag[i]) return false;
  }
  return true;
}

// Whether an error's span is one tag (not text that starts with '<', as "<3" or plaintext's).
inline bool isTagSpan(std::string_view text, const markup::Span& span) {
  if (span.empty() || span.end > text.size() || text[span.begin] != '<') return false;
  if (span.begin + 1 >= span.end) return false;
  const unsigned char next = static_cast<unsigned char>(text[span.begin + 1]);
  if (!std::isalpha(next) && next != '/') return false;
  return text.find('>', span.begin) == span.end - 1;
}

// The run of text an offset is in: how many tags start before it. Errors about text are
// compared by run, as each side cuts the text into tokens of its own.
inline int textRun(std::string_view text, std::size_t offset) {
  int run = 0;
  for (std::size_t i = 0; i + 1 < text.size() && i < offset; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[i + 1]);
    if (text[i] == '<' && (std::isalpha(next) || next == '/' || next == '!' || next == '?')) ++run;
  }
  return run;
}

inline TreeErrorComparison treeErrorDifferences(
    std::string_view text, const Document& parse5, const Document& ours,
    const std::vector<testing::Html5libError>& html5lib) {
  TreeErrorComparison result;
  std::size_t compareBefore = text.size() + 1;
  bool rubyBase = false;
  bool textareaAtEnd = false;
  bool endOfFileMayLeaveOpen = true;
  static const std::set<std::string> mayStayOpen = {
      "dd",  "dt",    "li", "optgroup", "option", "p",     "rb", "rp",   "rt",
      "rtc", "tbody", "td", "tfoot",    "th",     "thead", "tr", "body", "html"};
  // Those the text insertion mode ends at the end of the file, before the body's check.
  static const std::set<std::string> textMode = {"script", "style",   "textarea", "title",   "xmp",
                                                 "iframe", "noembed", "noframes", "noscript"};
  for (const markup::Element& element : parse5.elements) {
    if (element.closed == Closed::AtEndOfFile &&
        (element.ns != Namespace::Html ||
         (!mayStayOpen.count(element.name) && !textMode.count(element.name)))) {
      endOfFileMayLeaveOpen = false;
    }
    if (element.ns != Namespace::Html) continue;
    if (element.name == "template" && !element.startTag.empty()) {
      compareBefore = std::min(compareBefore, element.startTag.begin);
    }
    if (element.name == "isindex" && !element.startTag.empty()) {
      compareBefore = std::min(compareBefore, element.startTag.begin);
    }
    if (element.name == "rb" || element.name == "rtc") rubyBase = true;
    if (element.name == "textarea" && element.closed == Closed::AtEndOfFile) textareaAtEnd = true;
  }
  // A foreign element open at an offset, as far as the tree tells (started before it, not
  // closed by an end tag before it).
  const auto foreignOpenAt = [&](std::size_t offset) {
    return std::any_of(parse5.elements.begin(), parse5.elements.end(), [&](const auto& e) {
      return e.ns != Namespace::Html && !e.startTag.empty() && e.startTag.begin < offset &&
             (e.endTag.empty() || e.endTag.begin >= offset);
    });
  };
  // After a </p> or </br> that ended svg or math, html5lib's stack is another.
  for (const markup::ParseError& error : ours.errors) {
    if (error.code == ErrorCode::ForeignContentBreakout &&
        (startsWithTag(text, error.span, "</p") || startsWithTag(text, error.span, "</br"))) {
      compareBefore = std::min(compareBefore, error.offset);
      result.exceptionsUsed.insert(foreignParagraphEnd.name);
    }
  }
  struct Ours {
    const markup::ParseError* error;
    bool optional = false;  // compared when html5lib has it
    bool matched = false;
  };
  std::vector<Ours> mine;
  for (const markup::ParseError& error : ours.errors) {
    if (markup::isTokenizerError(error.code)) continue;
    const TreeErrorException* exception = nullptr;
    if (error.offset >= compareBefore) {
      exception = &templateUnknown;
    } else if (error.code == ErrorCode::FosterParented && !isTagSpan(text, error.span)) {
      exception = &tableTextUnreported;
    } else if (error.code == ErrorCode::UnexpectedNullInTree) {
      exception = &treeNulUnreported;
    } else if (error.code == ErrorCode::FosterParented &&
               startsWithTag(text, error.span, "<html")) {
      exception = &htmlInTable;
    } else if (textareaAtEnd && error.offset == text.size() &&
               (error.code == ErrorCode::UnexpectedEndOfFile ||
                error.code == ErrorCode::UnclosedElements)) {
      // One of them has html5lib's partner; the other is the text mode's.
      result.exceptionsUsed.insert(textareaInBody.name);
      mine.push_back({&error, true});
      continue;
    } else if (error.code == ErrorCode::UnexpectedEndTag &&
               (startsWithTag(text, error.span, "</html") ||
                startsWithTag(text, error.span, "</body")) &&
               foreignOpenAt(error.offset)) {
      result.exceptionsUsed.insert(foreignScope.name);
      mine.push_back({&error, true});
      continue;
    }
    if (exception) {
      result.exceptionsUsed.insert(exception->name);
      continue;
    }
    mine.push_back({&error});
  }
  const auto& kinds = html5libKinds();
  struct Theirs {
    const testing::Html5libError* error;
    Html5libKind kind;
  };
  std::vector<Theirs> theirs;
  for (const testing::Html5libError& error : html5lib) {
    if (error.offset > compareBefore) {
      result.exceptionsUsed.insert(templateUnknown.name);
      continue;
    }
    const bool closedTextarea =
        std::any_of(parse5.elements.begin(), parse5.elements.end(), [&](const markup::Element& e) {
          return e.name == "textarea" && e.closed == Closed::ByEndTag &&
                 e.endTag.end == error.offset;
        });
    if (closedTextarea && error.element == "textarea") {
      result.exceptionsUsed.insert(textareaInBody.name);
      continue;
    }
    auto kind = kinds.find(error.phase + "/" + error.name);
    if (kind == kinds.end()) kind = kinds.find(error.name);
    if (kind == kinds.end()) {
      result.differences += "  html5lib only, a name not mapped onto ours: " + error.name + " (" +
                            error.phase + ") at " + std::to_string(error.offset) + "\n";
      continue;
    }
    Theirs entry{&error, kind->second};
    static const std::set<std::string> rubyElements = {"ruby", "rb", "rtc", "rt", "rp"};
    if (rubyBase && (error.name == "XXX-undefined-error" || rubyElements.count(error.element) ||
                     error.name == "expected-one-end-tag-but-got-another" ||
                     error.name == "expected-closing-tag-but-got-eof")) {
      entry.kind.optional = true;
      result.exceptionsUsed.insert(rubyBases.name);
    }
    // An end tag html5lib names that is not the token there: one it implied.
    static const std::set<std::string> endTagNames = {"unexpected-end-tag", "end-tag-too-early",
                                                      "end-tag-too-early-named",
                                                      "unexpected-end-tag-implies-table-voodoo"};
    if (endTagNames.count(error.name) && !error.element.empty()) {
      const std::size_t open = text.rfind('<', error.offset == 0 ? 0 : error.offset - 1);
      if (open == std::string_view::npos ||
          !startsWithTag(text, markup::Span{open, error.offset}, "</" + error.element)) {
        entry.kind.optional = true;
        result.exceptionsUsed.insert(impliedEndTags.name);
      }
    }
    if (error.name == "expected-closing-tag-but-got-eof" && endOfFileMayLeaveOpen) {
      entry.kind.optional = true;
      result.exceptionsUsed.insert(endOfFileList.name);
    }
    theirs.push_back(entry);
  }
  // Those html5lib must have matched first: an optional one may not take their partner.
  // and the narrowest first.
  std::stable_sort(theirs.begin(), theirs.end(), [](const Theirs& a, const Theirs& b) {
    if (a.kind.optional != b.kind.optional) return !a.kind.optional;
    return a.kind.codes.size() < b.kind.codes.size();
  });
  std::vector<const Theirs*> unmatched;
  for (const Theirs& entry : theirs) {
    const testing::Html5libError& error = *entry.error;
    // html5lib reports after the token that caused it: within our error's span, at its end.
    // A missing DOCTYPE is one error of the page, wherever each reports it (html5lib after the
    // first token, ours at its start).
    auto match = std::find_if(mine.begin(), mine.end(), [&](const Ours& candidate) {
      const markup::ParseError& e = *candidate.error;
      const bool sameKind = std::find(entry.kind.codes.begin(), entry.kind.codes.end(), e.code) !=
                            entry.kind.codes.end();
      if (!sameKind) return false;
      // Text is cut into tokens differently on each side: one error of ours for a run of
      // text stands for any number of html5lib's in it.
      if (e.code == ErrorCode::UnexpectedCharacters) {
        return textRun(text, e.span.begin) == textRun(text, error.offset - 1);
      }
      return !candidate.matched &&
             (e.code == ErrorCode::MissingDoctype || e.offset == error.offset ||
              (e.span.begin <= error.offset && error.offset <= e.span.end));
    });
    if (match != mine.end()) {
      match->matched = true;
      if (match->error->code == ErrorCode::UnexpectedCharacters) {
        const int run = textRun(text, match->error->span.begin);
        for (Ours& other : mine) {
          if (other.error->code == ErrorCode::UnexpectedCharacters &&
              textRun(text, other.error->span.begin) == run) {
            other.matched = true;
          }
        }
      }
    } else if (!entry.kind.optional) {
      unmatched.push_back(&entry);
    }
  }
  for (const Theirs* entry : unmatched) {
    const testing::Html5libError& error = *entry->error;
    // ours has this token's error already: html5lib's further one for it
    if (std::any_of(mine.begin(), mine.end(), [&](const Ours& candidate) {
          return candidate.matched && candidate.error->span.begin < error.offset &&
                 error.offset <= candidate.error->span.end;
        })) {
      result.exceptionsUsed.insert(repeatedErrors.name);
      continue;
    }
    std::string as;
    for (ErrorCode code : entry->kind.codes) as += std::string(" ") + markup::errorCodeName(code);
    result.differences += "  html5lib only: " + error.name + " (" + error.phase +
                          (error.element.empty() ? "" : ", " + error.element) + ") at " +
                          std::to_string(error.offset) + ", as ours" + as + "\n";
  }
  for (const Ours& candidate : mine) {
    if (candidate.matched || candidate.optional) continue;
    const markup::ParseError& e = *candidate.error;
    const std::size_t shown = std::min<std::size_t>(e.span.end - e.span.begin, 40);
    result.differences += "  ours only: " + std::string(markup::errorCodeName(e.code)) + " at " +
                          std::to_string(e.offset) + " " + spanText(e.span) + " " +
                          escaped(text.substr(std::min(e.span.begin, text.size()), shown)) + "\n";
  }
  return result;
}

}  // namespace tagwright::testing::differential
