#pragma once

#include <QString>

namespace tagwright::documents {

// What to look for in a page's text, and how.
struct SearchRequest {
  QString text;
  bool matchCase = false;
  bool wholeWord = false;
  bool regularExpression = false;
  bool wrap = true;
  bool forward = true;
};

}  // namespace tagwright::documents
