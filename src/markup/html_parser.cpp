/*
 * Runs one ParseRun over the whole text and returns the Document it filled.
 */
#include "markup/html_parser.h"

#include "markup/parse_run.h"

namespace tagwright::markup {

Document parse(std::string_view utf8) {
  Document document;
  detail::ParseRun run(utf8, document);
  run.toEnd();
  run.finish();
  return document;
}

}  // namespace tagwright::markup
