#include "system/registry_reader.h"

#include <QByteArray>
#include <QStringDecoder>

#include "platform/dialogs.h"

namespace tagwright::system {

namespace p = platform;

namespace {

constexpr int kBufferSize = 255;

}  // namespace

p::HKEY GetRootKey(const QString& name) {
  for (const p::RootKey& key : p::kRootKeys)
    if (name == QLatin1String(key.name)) return key.handle;
  return 0;
}

void SplitKeyPath(p::Dialogs& dialogs, QString& path, p::HKEY& root) {
  const qsizetype slash = path.indexOf(QLatin1Char('\\'));
  if (path.left(5) != QLatin1String("HKEY_") || path.endsWith(QLatin1Char('\\'))) {
    p::showMessage(dialogs, QStringLiteral("Incorrect Format:\n\n") + path, p::MessageButtons::OK,
                   p::MessageIcon::None);
    return;
  }
  if (slash < 0) {
    root = GetRootKey(path);
    path.clear();
  } else {
    root = GetRootKey(path.left(slash));
    path = path.mid(slash + 1);
  }
}

QString ReadRegistryString(p::Registry& registry, p::Dialogs& dialogs, const QString& path,
                           const QString& valueName) {
  QString keyPath = path;
  p::HKEY root = 0;
  SplitKeyPath(dialogs, keyPath, root);
  if (root == 0) return QString();

  p::HKEY key = 0;
  if (registry.RegOpenKeyExA(root, keyPath.toLocal8Bit().constData(), 0, p::KEY_READ, &key) != 0)
    return QStringLiteral("Error");

  QByteArray buffer(kBufferSize, ' ');
  p::DWORD length = kBufferSize;
  p::DWORD type = 0;
  const p::LONG status =
      registry.RegQueryValueExA(key, valueName.toLocal8Bit().constData(), nullptr, &type,
                                reinterpret_cast<unsigned char*>(buffer.data()), &length);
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
  if (end > begin) {
    // The last character may take two code units.
    const bool pair =
        end - begin >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate();
    end -= pair ? 2 : 1;
  }
  return text.mid(begin, end - begin);
}

}  // namespace tagwright::system
