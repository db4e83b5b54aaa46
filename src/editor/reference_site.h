#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tagwright::documents {

// What the check of a page's references needs of the program around its editor, which the
// program fills in.
class ReferenceSite {
 public:
  virtual ~ReferenceSite() = default;
  // The files of the pages open in the program, as absolute paths.
  virtual QStringList openPages() const = 0;
  // The text (UTF-8) of the page open in the program from the file at the path, if it is open:
  // a #fragment into it is looked up in what it says now, not in its file.
  virtual std::optional<QByteArray> openPageText(const QString& path) const = 0;
  // Opens what a reference names, as the program opens files: a local file (which may not
  // exist yet) or a web address.
  virtual void openReference(const QUrl& target) = 0;
};

}  // namespace tagwright::documents
