#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/settings_store.h"

namespace tagwright::testing {

// Values as the program writes them, and harder ones: blanks at the ends, quotes, line breaks,
// a leading U+FEFF, letters beyond ASCII.
inline const QList<platform::Setting>& settingsToSave() {
  static const QList<platform::Setting> settings = {
      {QStringLiteral("View"), QStringLiteral("Toolbar"), QStringLiteral("False")},
      {QStringLiteral("Main"), QStringLiteral("Top"), QStringLiteral("900")},
      {QStringLiteral("Main"), QStringLiteral("Left"), QStringLiteral("  spaced\t")},
      {QStringLiteral("Browser"), QStringLiteral("HomePage"), QStringLiteral("\"/a b\\c\"\r\n")},
      {QStringLiteral("Browser"), QStringLiteral("SearchPage"), QStringLiteral("\uFEFFzo\u00EB \U0001F600")},
  };
  return settings;
}

// What must hold for any bytes found in the settings file: a save of nothing leaves them as
// they are; a save of values either leaves the file alone, as the save of nothing does, or
// writes bytes from which each value reads back, and which a second save leaves as they are.
// Empty when it holds, else what went wrong. Shared by the fuzz target and the suite's replay.
inline QString checkSettingsBytes(const QByteArray& file) {
  const std::optional<QByteArray> untouched = platform::iniWithValues(file, {});
  if (untouched && *untouched != file) return QStringLiteral("a save of nothing changed the bytes");
  const std::optional<QByteArray> saved = platform::iniWithValues(file, settingsToSave());
  if (saved.has_value() != untouched.has_value())
    return QStringLiteral("a save of values and one of nothing disagree on writing the file");
  if (!saved) return {};
  for (const platform::Setting& setting : settingsToSave()) {
    if (platform::iniValue(*saved, setting.section, setting.key) != setting.value)
      return QStringLiteral("%1/%2 does not read back").arg(setting.section, setting.key);
  }
  if (platform::iniWithValues(*saved, settingsToSave()) != saved)
    return QStringLiteral("a second save changed the bytes");
  return {};
}

}  // namespace tagwright::testing
