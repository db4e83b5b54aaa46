#include "platform/settings_store.h"

#include <QSettings>
#include <QVariant>

namespace tagwright::platform {
namespace {

QString Path(const QString& section, const QString& key) {
  return section + QLatin1Char('/') + key;
}

}  // namespace

QString IniSettingsStore::getSetting(const QString& application, const QString& section,
                                     const QString& key, const QString& defaultValue) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
  const QVariant value = settings.value(Path(section, key));
  if (!value.isValid()) return defaultValue;
  // A hand-edited file may hold a list ("a, b") or a typed value; read it as the text it shows.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", "));
  return value.toString();
}

void IniSettingsStore::saveSetting(const QString& application, const QString& section,
                                   const QString& key, const QString& value) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
  settings.setValue(Path(section, key), value);
  settings.sync();
}

QString IniSettingsStore::filePath(const QString& application) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
  return settings.fileName();
}

}  // namespace tagwright::platform
