#pragma once

#include <QString>

namespace tagwright::platform {

// A per-user store of text values addressed by application, section and key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text, or defaultValue when the key is absent.
  virtual QString getSetting(const QString& application, const QString& section,
                             const QString& key, const QString& defaultValue) = 0;
  virtual void saveSetting(const QString& application, const QString& section,
                           const QString& key, const QString& value) = 0;
};

// The store on disk: one INI file per application in the user's configuration folder,
// $XDG_CONFIG_HOME/<application>/<application>.ini (normally ~/.config/Tagwright/Tagwright.ini).
class IniSettingsStore final : public SettingsStore {
 public:
  QString getSetting(const QString& application, const QString& section, const QString& key,
                     const QString& defaultValue) override;
  void saveSetting(const QString& application, const QString& section, const QString& key,
                   const QString& value) override;

  static QString filePath(const QString& application);
};

}  // namespace tagwright::platform
