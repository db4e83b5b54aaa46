#pragma once

// Whether a DOCTYPE puts the page in quirks mode or limited-quirks mode.

#include "markup/tokenizer.h"

namespace tagwright::markup::detail {

enum class DocumentMode : std::uint8_t { NoQuirks, LimitedQuirks, Quirks };

DocumentMode documentMode(const Token& doctype);
// A DOCTYPE the standard does not count as an error: <!DOCTYPE html>, or with
// "about:legacy-compat" as its system identifier.
bool isConformingDoctype(const Token& doctype);

}  // namespace tagwright::markup::detail
