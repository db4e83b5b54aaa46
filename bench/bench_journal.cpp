// What the recovery journal costs in the generated pages, in-process: the journal's first write
// after a page is opened and edited (the copy of its file), and a minute of typing at 300 keys a
// minute written in batches of five keys (one a second), in CPU time (the background syncs
// included) and bytes added to the journal.
//   bench_journal
// Prints a table.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>

#include "documents/pages/journal_folder.h"
#include "documents/pages/page_file.h"
#include "documents/pages/page_journal.h"
#include "large_pages.h"

using namespace tagwright;

namespace {

double cpuMs() {
  QThreadPool::globalInstance()->waitForDone();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

qint64 folderBytes(const QString& folder) {
  qint64 total = 0;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) total += info.size();
  return total;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const struct {
    const char* name;
    QByteArray bytes;
  } pages[] = {
      {"large-100kb.htm", bench::LargePage(100 * 1024)},
      {"large-5mb.htm", bench::LargePage(5 * 1024 * 1024)},
      {"large-20mb.htm", bench::LargePage(bench::kLargePageBytes)},
      {"single-line-2mb.htm", bench::SingleLinePage(bench::kSingleLinePageBytes)},
  };
  std::printf("| page | first write (copy of the file) | a minute of typing: CPU | bytes added |\n");
  std::printf("|---|---|---|---|\n");
  for (const auto& page : pages) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(page.name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(page.bytes) != page.bytes.size()) return 1;
    file.close();
    documents::LoadedPage loaded;
    if (documents::loadPage(path, &loaded)) return 1;
    // The editor's text is not kept here: the journal needs only its length, in steady typing,
    // and the figures are the journal's alone.
    qint64 length = loaded.utf8.size();
    documents::JournalFolder folder(dir.filePath(QStringLiteral("state")));
    documents::PageJournal journal(folder, {[] { return QByteArray(); }, [&length] { return length; }});
    journal.savePointReached(path, loaded.disk.stamp, loaded.disk.digest);
    documents::JournalPage description;
    description.caption = path;
    description.untitled = false;
    description.format = loaded.format;

    qint64 at = length / 2;
    auto key = [&] {
      journal.inserted(at, "y");
      ++length;
      ++at;
    };
    double cpu = cpuMs();
    QElapsedTimer wall;
    wall.start();
    key();
    if (journal.flush(true, description)) return 1;
    const double firstCpu = cpuMs() - cpu;
    const double firstWall = wall.nsecsElapsed() / 1e6;

    const qint64 before = folderBytes(folder.folder());
    cpu = cpuMs();
    for (int second = 0; second < 60; ++second) {
      for (int k = 0; k < 5; ++k) key();
      if (journal.flush(true, description)) return 1;
    }
    const double minuteCpu = cpuMs() - cpu;
    const qint64 added = folderBytes(folder.folder()) - before;
    std::printf("| %s | %.1f ms CPU, %.1f ms | %.2f ms | %.1f KiB |\n", page.name, firstCpu,
                firstWall, minuteCpu, added / 1024.0);
  }
  return 0;
}
