#include "support/settings_stores.h"

#include <QSettings>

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

void ClearIniSettings(const QString& application) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
  settings.clear();
  settings.sync();
}

}  // namespace tagwright::testing
