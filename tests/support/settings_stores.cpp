/*
 * Wraps a settings store so that a test can read the order of its calls: each method appends to
 * log before it passes the call on, and leaves the application's name out of the line. A helper
 * deletes the settings file.
 */
#include "support/settings_stores.h"

#include <QFile>

namespace tagwright::testing {

QString RecordingSettingsStore::getSetting(const QString& application, const QString& section,
                                           const QString& key, const QString& defaultValue) {
  log.append(QStringLiteral("get %1/%2").arg(section, key));
  return inner_.getSetting(application, section, key, defaultValue);
}

void RecordingSettingsStore::saveSetting(const QString& application, const QString& section,
                                         const QString& key, const QString& value) {
  log.append(QStringLiteral("save %1/%2=%3").arg(section, key, value));
  inner_.saveSetting(application, section, key, value);
}

void RecordingSettingsStore::saveSettings(const QString& application,
                                          const QList<platform::Setting>& settings) {
  for (const platform::Setting& setting : settings)
    log.append(QStringLiteral("save %1/%2=%3").arg(setting.section, setting.key, setting.value));
  // One step for the whole list, even an empty one, so a test can tell one save of three values
  // from three single saves.
  ++batches;
  inner_.saveSettings(application, settings);
}

void clearIniSettings(const QString& application) {
  // With no file there, remove returns false, which is ignored.
  QFile::remove(platform::IniSettingsStore::filePath(application));
}

}  // namespace tagwright::testing
