#pragma once

#include <QString>

namespace tagwright::testing {

// The application name the settings store files things under.
inline const QString kApp = QStringLiteral("Tagwright");

// How long a page of the test server or a local file may take to load on a loaded machine.
inline constexpr int kLoadTimeoutMs = 15000;

// A file of tests/fixtures/<area>/.
inline QString fixture(const QString& area, const QString& name) {
  return QStringLiteral(TAGWRIGHT_FIXTURES "/") + area + QLatin1Char('/') + name;
}

}  // namespace tagwright::testing
