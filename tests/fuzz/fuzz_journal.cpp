// libFuzzer target: any bytes as a recovery journal (tools/test --fuzz).
#include <cstdio>
#include <cstdlib>

#include "support/journal_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString wrong = tagwright::testing::checkJournalBytes(
      QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!wrong.isEmpty()) {
    std::fprintf(stderr, "journal: %s\n", qPrintable(wrong));
    std::abort();
  }
  return 0;
}
