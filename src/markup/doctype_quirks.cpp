/*
 * Sorts a DOCTYPE token into one of three document modes by comparing its name and identifiers
 * with fixed strings, and answers separately whether the token counts as conforming. The tests for
 * the mode run in a fixed order and the first that matches returns, so later tests rely on what
 * earlier ones have ruled out. Identifiers are lowered before the mode is judged, so a string
 * added to those comparisons must be in lower case or it never matches.
 */
#include "markup/doctype_quirks.h"

#include <string>
#include <string_view>

namespace tagwright::markup::detail {
namespace {

// Public identifiers that begin with these put a page in quirks mode.
constexpr std::string_view kQuirksPrefixes[] = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};

// Adds 0x20 to A to Z ('A' 0x41 becomes 'a' 0x61) and leaves other bytes alone, so the result
// depends on no locale and UTF-8 sequences stay whole.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return out;
}

// substr stops at the end of s, so an identifier shorter than the prefix compares unequal and is
// not read past its end.
bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool isConformingDoctype(const Token& doctype) {
  // Compared as written, unlike in documentMode: the system identifier in another letter case does
  // not pass.
  return doctype.name == "html" && !doctype.hasPublicId &&
         (!doctype.hasSystemId || doctype.systemId == "about:legacy-compat");
}

DocumentMode documentMode(const Token& doctype) {
  if (doctype.forceQuirks || doctype.name != "html") return DocumentMode::Quirks;
  const std::string system = lowered(doctype.systemId);
  if (doctype.hasSystemId &&
      system == "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd") {
    return DocumentMode::Quirks;
  }
  if (!doctype.hasPublicId) return DocumentMode::NoQuirks;
  const std::string id = lowered(doctype.publicId);
  // These must match whole. Among the prefixes, "html" would take in every identifier that begins
  // with it.
  if (id == "-//w3o//dtd w3 html strict 3.0//en//" || id == "-/w3c/dtd html 4.0 transitional/en" ||
      id == "html") {
    return DocumentMode::Quirks;
  }
  // A prefix leaves the language at the end open: "-//W3C//DTD HTML 3.2 Final//EN" is lowered and
  // matches "-//w3c//dtd html 3.2 final//".
  for (std::string_view prefix : kQuirksPrefixes)
    if (startsWith(id, prefix)) return DocumentMode::Quirks;
  // For these two the system identifier decides: "-//W3C//DTD HTML 4.01 Transitional//EN" gives
  // Quirks without one and LimitedQuirks with one, so the test for a missing one has to come
  // before the limited-quirks test.
  const bool html401 = startsWith(id, "-//w3c//dtd html 4.01 frameset//") ||
                       startsWith(id, "-//w3c//dtd html 4.01 transitional//");
  if (html401 && !doctype.hasSystemId) return DocumentMode::Quirks;
  if (startsWith(id, "-//w3c//dtd xhtml 1.0 frameset//") ||
      startsWith(id, "-//w3c//dtd xhtml 1.0 transitional//") || html401) {
    return DocumentMode::LimitedQuirks;
  }
  return DocumentMode::NoQuirks;
}

}  // namespace tagwright::markup::detail
