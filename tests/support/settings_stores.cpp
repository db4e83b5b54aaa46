#include "support/settings_stores.h"

#include <QSettings>

namespace tagwright::testing {

QString RecordingSettingsStore::GetSetting(const QString& application, const QString& section,
                                           const QString& key, const QString& defaultValue) {
  log.append(QStringLiteral("get %1/%2").arg(section, key));
  return inner_.GetSetting(application, section, key, defaultValue);
}

void RecordingSettingsStore::SaveSetting(const QString& application, const QString& section,
                                         const QString& key, const QString& value) {
  log.append(QStringLiteral("save %1/%2=%3").arg(section, key, value));
  inner_.SaveSetting(application, section, key, value);
}

void ClearIniSettings(const QString& application) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
  settings.clear();
  settings.sync();
}

}  // namespace tagwright::testing
