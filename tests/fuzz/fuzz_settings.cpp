// libFuzzer target: any bytes as the settings file, read and saved (tools/test --fuzz).
#include <cstdio>
#include <cstdlib>

#include "support/settings_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString wrong = tagwright::testing::checkSettingsBytes(
      QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!wrong.isEmpty()) {
    std::fprintf(stderr, "settings: %s\n", qPrintable(wrong));
    std::abort();
  }
  return 0;
}
