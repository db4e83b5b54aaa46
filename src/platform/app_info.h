#pragma once

#include <QString>

namespace tagwright::platform {

// The application's name as every message box caption and the settings store show it.
inline constexpr const char* kAppTitle = "Tagwright";
inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 3;

inline QString appTitle() { return QString::fromLatin1(kAppTitle); }

// "Tagwright 4.3": the main window caption and the splash window's name label.
inline QString appTitleWithVersion() {
  return appTitle() + QLatin1Char(' ') + QString::number(kVersionMajor) + QLatin1Char('.') +
         QString::number(kVersionMinor);
}

}  // namespace tagwright::platform
