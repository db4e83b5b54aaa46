#pragma once

#include <QMap>
#include <QStringList>

#include "platform/settings_store.h"

namespace tagwright::testing {

// Passes every call on to another store and logs it: "get View/Toolbar", "save Main/Top=105".
class RecordingSettingsStore final : public platform::SettingsStore {
 public:
  explicit RecordingSettingsStore(platform::SettingsStore& inner) : inner_(inner) {}

  QString getSetting(const QString& application, const QString& section, const QString& key,
                     const QString& defaultValue) override;
  void saveSetting(const QString& application, const QString& section, const QString& key,
                   const QString& value) override;
  // Logged as one "save" line per value, passed on in one go.
  void saveSettings(const QString& application,
                    const QList<platform::Setting>& settings) override;

  QStringList log;
  int batches = 0;  // saveSettings calls

 private:
  platform::SettingsStore& inner_;
};

// Forgets every setting of the application in the real store on disk.
void clearIniSettings(const QString& application);

}  // namespace tagwright::testing
