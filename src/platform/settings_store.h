#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "platform/files/file_stamp.h"

namespace tagwright::platform {

class IniText;

struct Setting {
  QString section;
  QString key;
  QString value;
};

// A per-user store of text values addressed by application, section and key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text, or defaultValue when the key is absent.
  virtual QString getSetting(const QString& application, const QString& section,
                             const QString& key, const QString& defaultValue) = 0;
  virtual void saveSetting(const QString& application, const QString& section,
                           const QString& key, const QString& value) = 0;
  // Several values at once, in order; a store on disk writes them in one go.
  virtual void saveSettings(const QString& application, const QList<Setting>& settings) {
    for (const Setting& setting : settings)
      saveSetting(application, setting.section, setting.key, setting.value);
  }
};

// The store on disk: one INI file per application in the user's configuration folder,
// $XDG_CONFIG_HOME/<application>/<application>.ini (normally ~/.config/Tagwright/Tagwright.ini).
//
// The file is also edited by hand, so a save changes only the lines of the keys it stores (or
// adds them) and keeps every other line byte for byte: comments, keys of other sections, and
// lines it cannot make sense of. A file that exists but cannot be read is never written over.
class IniSettingsStore final : public SettingsStore {
 public:
  QString getSetting(const QString& application, const QString& section, const QString& key,
                     const QString& defaultValue) override;
  void saveSetting(const QString& application, const QString& section, const QString& key,
                   const QString& value) override;
  void saveSettings(const QString& application, const QList<Setting>& settings) override;

  static QString filePath(const QString& application);

 private:
  // The file as it is now: parsed once for as long as it does not change. Null when the file
  // exists but cannot be read.
  std::shared_ptr<const IniText> current(const QString& application);

  QString cachedPath_;
  FileStamp cachedStamp_;
  std::shared_ptr<const IniText> cached_;
  QSet<QString> warned_;  // the files it has said it cannot save to
};

// What the store on disk reads from a settings file's bytes, and the bytes it writes with these
// values set (nothing when it leaves the file alone); for checking the store without a file.
std::optional<QString> iniValue(const QByteArray& file, const QString& section, const QString& key);
std::optional<QByteArray> iniWithValues(const QByteArray& file, const QList<Setting>& settings);

}  // namespace tagwright::platform
