#pragma once

#include <QString>

#include "platform/registry.h"

namespace tagwright::platform {
class Dialogs;
}

namespace tagwright::system {

// The handle of the predefined root key with exactly this name ("HKEY_LOCAL_MACHINE"); 0 for
// any other text.
platform::HKEY GetRootKey(const QString& name);

// Splits "HKEY_LOCAL_MACHINE\Software\..." into the root key's handle and the key path after
// the first backslash. A path that does not begin with "HKEY_" or that ends in a backslash is
// reported as badly formed and leaves path and root as they were.
void SplitKeyPath(platform::Dialogs& dialogs, QString& path, platform::HKEY& root);

// One string value by full key path: the value without its leading blanks; "Error" when the key
// or the value cannot be read; the empty text when the path is badly formed or names no known
// root key.
QString ReadRegistryString(platform::Registry& registry, platform::Dialogs& dialogs,
                           const QString& path, const QString& valueName);

}  // namespace tagwright::system
