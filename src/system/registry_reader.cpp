/*
 * Reads one text value from the registry, given a full key path that starts with a root key's
 * name. SplitKeyPath parts the path and has GetRootKey look up the handle; ReadRegistryString then
 * opens the key, queries the value into a fixed buffer and trims the result. A root of 0 means
 * failure between these steps.
 */
#include "system/registry_reader.h"

#include <QByteArray>
#include <QStringDecoder>

#include "platform/dialogs.h"

namespace tagwright::system {

using platform::Dialogs;
using platform::DWORD;
using platform::HKEY;
using platform::KEY_READ;
using platform::LONG;
using platform::Registry;

namespace {

constexpr int kBufferSize = 255;

}  // namespace

// The comparison is case sensitive, so "hkey_local_machine" gives 0.
HKEY GetRootKey(const QString& name) {
  for (const platform::RootKey& key : platform::kRootKeys)
    if (name == QLatin1String(key.name)) return key.handle;
  return 0;
}

void SplitKeyPath(Dialogs& dialogs, QString& path, HKEY& root) {
  const qsizetype slash = path.indexOf(QLatin1Char('\\'));
  if (path.left(5) != QLatin1String("HKEY_") || path.endsWith(QLatin1Char('\\'))) {
    platform::showMessage(dialogs, QStringLiteral("Incorrect Format:\n\n") + path,
                          platform::MessageButtons::OK, platform::MessageIcon::None);
    return;
  }
  // A bare root name is valid and leaves an empty key path, meaning the root itself.
  if (slash < 0) {
    root = GetRootKey(path);
    path.clear();
  } else {
    // For "HKEY_LOCAL_MACHINE\Software" the backslash is at 18: the first 18 characters name the
    // root and "Software" remains.
    root = GetRootKey(path.left(slash));
    path = path.mid(slash + 1);
  }
}

QString ReadRegistryString(Registry& registry, Dialogs& dialogs, const QString& path,
                           const QString& valueName) {
  QString keyPath = path;
  // Must start at 0, because SplitKeyPath leaves it untouched when it rejects the path.
  HKEY root = 0;
  SplitKeyPath(dialogs, keyPath, root);
  if (root == 0) return QString();

  HKEY key = 0;
  if (registry.RegOpenKeyExA(root, keyPath.toLocal8Bit().constData(), 0, KEY_READ, &key) != 0)
    return QStringLiteral("Error");

  // Filled with blanks because the whole buffer is decoded, not just the returned length; the
  // trimming below removes the unused rest.
  QByteArray buffer(kBufferSize, ' ');
  DWORD length = kBufferSize;
  DWORD type = 0;
  const LONG status =
      registry.RegQueryValueExA(key, valueName.toLocal8Bit().constData(), nullptr, &type,
                                reinterpret_cast<unsigned char*>(buffer.data()), &length);
  // Closed before the status is looked at, so a failed query does not leak the key.
  registry.RegCloseKey(key);
  if (status != 0) return QStringLiteral("Error");

  // Blanks go from both ends, then the last character, which for a stored string is the
  // terminator the read wrote; so trailing blanks inside the value stay.
  // A leading U+FEFF is part of the value.
  QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder.decode(buffer);
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
  // "Ann", its terminator and 251 blanks first trim to four characters, then lose the terminator
  // here. An all-blank buffer has nothing left to drop.
  if (end > begin) {
    // The last character may take two code units.
    const bool pair =
        end - begin >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate();
    end -= pair ? 2 : 1;
  }
  return text.mid(begin, end - begin);
}

}  // namespace tagwright::system
