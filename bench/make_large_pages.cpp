// Writes the large test pages into a folder: large-100kb.htm, large-5mb.htm and large-20mb.htm
// (many lines),
// single-line-2mb.htm and single-line-10mb.htm (markup minified onto one line) and
// single-line-prose-2mb.htm (one line of mostly prose between short tags).
//   make_large_pages <folder>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "large_pages.h"

int main(int argc, char* argv[]) {
  QTextStream err(stderr);
  if (argc != 2) {
    err << "usage: make_large_pages <folder>\n";
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    err << "cannot create " << folder.path() << "\n";
    return 1;
  }
  const struct {
    const char* name;
    QByteArray bytes;
  } pages[] = {
      {"large-100kb.htm", tagwright::bench::LargePage(100 * 1024)},
      {"large-5mb.htm", tagwright::bench::LargePage(5 * 1024 * 1024)},
      {"large-20mb.htm", tagwright::bench::LargePage(tagwright::bench::kLargePageBytes)},
      {"single-line-2mb.htm",
       tagwright::bench::SingleLinePage(tagwright::bench::kSingleLinePageBytes)},
      {"single-line-10mb.htm", tagwright::bench::SingleLinePage(10 * 1024 * 1024)},
      {"single-line-prose-2mb.htm",
       tagwright::bench::ProseSingleLinePage(tagwright::bench::kSingleLinePageBytes)},
  };
  for (const auto& page : pages) {
    QFile file(folder.filePath(QString::fromLatin1(page.name)));
    if (!file.open(QIODevice::WriteOnly) || file.write(page.bytes) != page.bytes.size() ||
        !file.flush()) {
      err << "cannot write " << file.fileName() << ": " << file.errorString() << "\n";
      return 1;
    }
    QTextStream(stdout) << file.fileName() << " " << page.bytes.size() << " bytes\n";
  }
  return 0;
}
