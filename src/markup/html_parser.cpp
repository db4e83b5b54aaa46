#include "markup/html_parser.h"

namespace tagwright::markup {

Document parse(std::string_view utf8) {
  (void)utf8;
  return {};
}

}  // namespace tagwright::markup
