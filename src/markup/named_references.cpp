#include "markup/named_references.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tagwright::markup {
namespace {
#include "markup/named_references.inc"
}  // namespace

const NamedReference* longestNamedReference(std::string_view text) {
  // The names sorted by their bytes: the names that start with a prefix are one run, its
  // first name the prefix itself when the prefix is a name. Narrowed one character at a time.
  const NamedReference* lo = std::begin(kNamedReferences);
  const NamedReference* hi = std::end(kNamedReferences);
  const NamedReference* found = nullptr;
  for (std::size_t k = 1; k <= text.size() && lo != hi; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k - 1]);
    lo = std::lower_bound(lo, hi, c, [k](const NamedReference& r, unsigned char v) {
      return r.length < k || static_cast<unsigned char>(r.name[k - 1]) < v;
    });
    hi = std::upper_bound(lo, hi, c, [k](unsigned char v, const NamedReference& r) {
      return v < static_cast<unsigned char>(r.name[k - 1]);
    });
    if (lo != hi && lo->length == k) found = lo;
  }
  return found;
}

}  // namespace tagwright::markup
