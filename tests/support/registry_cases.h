#pragma once

#include <QString>

#include "platform/registry.h"
#include "support/scripted_dialogs.h"
#include "system/registry_reader.h"

namespace tagwright::testing {

// Keys of the export files in tests/fixtures/registry.
inline const QString kCurrentVersion =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion");
inline const QString kCases = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tagwright\\Cases");

// For a test class: string values read as the program reads them, with the dialogs that answer
// a badly formed path's message.
class RegistryReads {
 protected:
  ScriptedDialogs dialogs_;

  QString read(platform::Registry& registry, const QString& path, const QString& name) {
    return system::ReadRegistryString(registry, dialogs_, path, name);
  }
};

}  // namespace tagwright::testing
