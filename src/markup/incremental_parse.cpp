#include "markup/html_parser.h"

#include <string>

namespace tagwright::markup {

struct IncrementalParse::Impl {
  Document document;
  std::size_t parsedBytes = 0;
};

IncrementalParse::IncrementalParse() : impl_(std::make_unique<Impl>()) {}
IncrementalParse::~IncrementalParse() = default;
IncrementalParse::IncrementalParse(const IncrementalParse& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}
IncrementalParse& IncrementalParse::operator=(const IncrementalParse& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
  return *this;
}
IncrementalParse::IncrementalParse(IncrementalParse&&) noexcept = default;
IncrementalParse& IncrementalParse::operator=(IncrementalParse&&) noexcept = default;

void IncrementalParse::reset(std::string_view utf8) {
  impl_->document = parse(utf8);
  impl_->parsedBytes = utf8.size();
}

void IncrementalParse::edit(std::string_view utf8, std::size_t, std::size_t, std::size_t) {
  reset(utf8);
}

const Document& IncrementalParse::document() const { return impl_->document; }

State IncrementalParse::stateAt(std::string_view, std::size_t) const { return {}; }

int IncrementalParse::elementAtTag(std::size_t offset) const {
  const auto& elements = impl_->document.elements;
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (elements[i].startTag.contains(offset) || elements[i].endTag.contains(offset))
      return static_cast<int>(i);
  return -1;
}

std::size_t IncrementalParse::lastParsedBytes() const { return impl_->parsedBytes; }

}  // namespace tagwright::markup
