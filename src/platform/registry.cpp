#include "platform/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace tagwright::platform {
namespace {

constexpr const char* kFileName = "Tagwright/registry.reg";
constexpr const char* kHeader5 = "Windows Registry Editor Version 5.00";
constexpr const char* kHeader4 = "REGEDIT4";

// Access rights that would change the registry; the store is read-only.
constexpr REGSAM kWriteRights =
    0x0002 | 0x0004 | 0x0020 | 0x00010000 | 0x00040000 | 0x00080000 | 0x10000000 | 0x40000000;

std::optional<QString> rootKeyName(HKEY handle) {
  for (const RootKey& root : kRootKeys)
    if (root.handle == handle) return QString::fromLatin1(root.name);
  return std::nullopt;
}

bool isRootKeyName(const QString& name) {
  for (const RootKey& root : kRootKeys)
    if (name == QLatin1String(root.name)) return true;
  return false;
}

// A key path below some key, with single separators and folded case; nothing when it begins
// with a separator, which a registry refuses as a bad path name.
std::optional<QString> normalPath(const QString& path) {
  if (path.startsWith(QLatin1Char('\\'))) return std::nullopt;
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\')).toCaseFolded();
}

QString joinKeyPath(const QString& key, const QString& path) {
  return path.isEmpty() ? key : key + QLatin1Char('\\') + path;
}

bool isStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A leading U+FEFF is text like any other here: a byte-order mark has been taken off before.
QString decode(QStringConverter::Encoding encoding, QByteArrayView bytes) {
  QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

// Text from a caller, in the system's encoding (UTF-8 here).
QString fromCaller(const char* text) {
  return decode(QStringConverter::System, QByteArrayView(text ? text : ""));
}

QString decodeWindows1252(QByteArrayView bytes) {
  QStringDecoder decoder("windows-1252");
  if (!decoder.isValid()) return QString::fromLatin1(bytes);  // a Qt built without ICU
  return decoder.decode(bytes);
}

// ---- The export file format -------------------------------------------------------------

enum class Format { Unicode, Ansi };

// What one export file says, in the order it says it.
struct Edit {
  enum class Kind { AddKey, DeleteKey, SetValue, DeleteValue };
  Kind kind;
  QString key;   // store name of the key
  QString name;  // case-folded value name
  RegistryStore::Value value;
};

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QStringView trimBlanks(QStringView s) {
  qsizetype begin = 0, end = s.size();
  while (begin < end && isBlank(s[begin])) ++begin;
  while (end > begin && isBlank(s[end - 1])) --end;
  return s.sliced(begin, end - begin);
}

// A quoted text starting at s[pos] == '"'; on success pos is just past the closing quote.
std::optional<QString> parseQuoted(QStringView s, qsizetype& pos) {
  QString out;
  for (qsizetype i = pos + 1; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == QLatin1Char('"')) {
      pos = i + 1;
      return out;
    }
    if (c == QLatin1Char('\\') && i + 1 < s.size()) {
      const QChar next = s[i + 1];
      if (next == QLatin1Char('\\') || next == QLatin1Char('"')) {
        out += next;
        ++i;
        continue;
      }
      if (next == QLatin1Char('n') || next == QLatin1Char('r')) {
        out += next == QLatin1Char('n') ? QLatin1Char('\n') : QLatin1Char('\r');
        ++i;
        continue;
      }
    }
    out += c;  // any other backslash stands for itself
  }
  return std::nullopt;
}

bool isHexDigit(QChar c) { return std::isxdigit(static_cast<unsigned char>(c.toLatin1())) != 0; }

std::optional<DWORD> parseHexNumber(QStringView s) {
  if (s.isEmpty() || s.size() > 8) return std::nullopt;
  for (QChar c : s)
    if (!isHexDigit(c)) return std::nullopt;
  return s.toUInt(nullptr, 16);
}

// Appends the bytes of "41,42, 43" (a trailing comma allowed); false when a piece is not a byte.
bool parseByteList(QStringView s, QByteArray& out) {
  s = trimBlanks(s);
  if (s.isEmpty()) return true;
  const QList<QStringView> pieces = s.split(QLatin1Char(','));
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const QStringView piece = trimBlanks(pieces[i]);
    if (piece.isEmpty() && i == pieces.size() - 1) break;  // after a trailing comma
    if (piece.isEmpty() || piece.size() > 2) return false;
    const std::optional<DWORD> byte = parseHexNumber(piece);
    if (!byte) return false;
    out.append(static_cast<char>(*byte));
  }
  return true;
}

// A line that can only be the continuation of a list of bytes.
bool looksLikeByteList(QStringView s) {
  s = trimBlanks(s);
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!(isHexDigit(c) || c == QLatin1Char(',') || isBlank(c) || c == QLatin1Char('\\')))
      return false;
  return true;
}

class Parser {
 public:
  Parser(const QStringList& lines, Format format) : lines_(lines), format_(format) {}

  std::vector<Edit> Run() {
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      const QStringView line = trimBlanks(lines_[index_]);
      if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
      if (line.startsWith(QLatin1Char('[')))
        Section(line);
      else if (line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('@')))
        ValueLine(line);
      // Anything else is malformed and skipped.
    }
    return std::move(edits_);
  }

 private:
  void Section(QStringView line) {
    key_.reset();
    if (!line.endsWith(QLatin1Char(']'))) return;
    QStringView inner = line.sliced(1, line.size() - 2);
    const bool remove = inner.startsWith(QLatin1Char('-'));
    if (remove) inner = inner.sliced(1);
    const qsizetype slash = inner.indexOf(QLatin1Char('\\'));
    const QString root = (slash < 0 ? inner : inner.left(slash)).toString().toUpper();
    if (!isRootKeyName(root)) return;
    const std::optional<QString> path =
        normalPath(slash < 0 ? QString() : inner.sliced(slash + 1).toString());
    if (!path) return;
    const QString name = joinKeyPath(root, *path);
    if (remove) {
      if (!path->isEmpty()) edits_.push_back({Edit::Kind::DeleteKey, name, {}, {}});
      return;
    }
    edits_.push_back({Edit::Kind::AddKey, name, {}, {}});
    key_ = name;
  }

  void ValueLine(QStringView line) {
    QString name;
    qsizetype pos = 0;
    if (line.startsWith(QLatin1Char('@'))) {
      pos = 1;
    } else {
      const std::optional<QString> quoted = parseQuoted(line, pos);
      if (!quoted) return;
      name = *quoted;
    }
    QStringView rest = trimBlanks(line.sliced(pos));
    if (!rest.startsWith(QLatin1Char('='))) return;
    rest = trimBlanks(rest.sliced(1));

    // Hex data may go on over the lines after it, which belong to it even when it is
    // malformed or has no key to go in.
    std::optional<RegistryStore::Value> value;
    bool remove = false;
    if (rest == QLatin1String("-"))
      remove = true;
    else if (rest.startsWith(QLatin1Char('"')))
      value = StringData(rest);
    else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive))
      value = DwordData(rest.sliced(6));
    else if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive))
      value = HexData(rest.sliced(3));
    if (!key_ || (!value && !remove)) return;
    if (remove)
      edits_.push_back({Edit::Kind::DeleteValue, *key_, name.toCaseFolded(), {}});
    else
      edits_.push_back({Edit::Kind::SetValue, *key_, name.toCaseFolded(), *value});
  }

  static std::optional<RegistryStore::Value> StringData(QStringView data) {
    qsizetype pos = 0;
    const std::optional<QString> text = parseQuoted(data, pos);
    if (!text || !trimBlanks(data.sliced(pos)).isEmpty()) return std::nullopt;
    return RegistryStore::Value{REG_SZ, text->toUtf8() + '\0'};
  }

  static std::optional<RegistryStore::Value> DwordData(QStringView digits) {
    const std::optional<DWORD> n = parseHexNumber(trimBlanks(digits));
    if (!n) return std::nullopt;
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((*n >> (8 * i)) & 0xFF);
    return RegistryStore::Value{REG_DWORD, bytes};
  }

  // After "hex": either ":" or "(type):", then the bytes.
  std::optional<RegistryStore::Value> HexData(QStringView rest) {
    DWORD type = REG_BINARY;
    bool ok = true;
    if (rest.startsWith(QLatin1Char('('))) {
      const qsizetype close = rest.indexOf(QLatin1Char(')'));
      const std::optional<DWORD> n =
          close < 0 ? std::nullopt : parseHexNumber(rest.sliced(1, close - 1));
      if (!n)
        ok = false;
      else
        type = *n;
      rest = close < 0 ? QStringView() : rest.sliced(close + 1);
    }
    if (!rest.startsWith(QLatin1Char(':')))
      ok = false;
    else
      rest = rest.sliced(1);

    QByteArray bytes;
    for (;;) {
      QStringView piece = trimBlanks(rest);
      const bool more = piece.endsWith(QLatin1Char('\\'));
      if (more) piece.chop(1);
      if (ok && !parseByteList(piece, bytes)) ok = false;
      if (!more) break;
      if (index_ + 1 >= lines_.size() || !looksLikeByteList(lines_[index_ + 1])) {
        ok = false;  // the next line is a line of its own
        break;
      }
      rest = lines_[++index_];
    }
    if (!ok) return std::nullopt;
    if (isStringType(type)) {
      // Text kept as bytes: UTF-16 in a Unicode export, the ANSI code page in a REGEDIT4 one.
      const QString text = format_ == Format::Unicode ? decode(QStringConverter::Utf16LE, bytes)
                                                      : decodeWindows1252(bytes);
      bytes = text.toUtf8();
    }
    return RegistryStore::Value{type, bytes};
  }

  const QStringList& lines_;
  const Format format_;
  qsizetype index_ = 0;
  std::optional<QString> key_;  // the section the values go in; none after a bad one
  std::vector<Edit> edits_;
};

std::vector<Edit> parseExport(const QByteArray& bytes) {
  QString text;
  if (bytes.startsWith("\xFF\xFE"))
    text = decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
  else if (bytes.startsWith("\xFE\xFF"))
    text = decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
  else if (bytes.startsWith("\xEF\xBB\xBF"))
    text = decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
  else if (bytes.startsWith(kHeader4))
    text = decodeWindows1252(bytes);
  else
    text = decode(QStringConverter::Utf8, bytes);  // a Unicode export typed on this system

  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  const QStringView header = trimBlanks(lines.constFirst());
  Format format;
  if (header == QLatin1String(kHeader5))
    format = Format::Unicode;
  else if (header == QLatin1String(kHeader4))
    format = Format::Ansi;
  else
    return {};  // not a registry export
  return Parser(lines, format).Run();
}

}  // namespace

// ---- The store --------------------------------------------------------------------------

RegistryStore::RegistryStore() = default;

RegistryStore::RegistryStore(QStringList files, AccountDefaults defaults)
    : files_(std::move(files)), defaults_(defaults) {
  reload();
}

RegistryStore::~RegistryStore() = default;

std::unique_ptr<RegistryStore> RegistryStore::standard() {
  QStringList files = systemFiles();
  files << userFile();
  return std::make_unique<RegistryStore>(files, AccountDefaults::Yes);
}

QStringList RegistryStore::systemFiles() {
  // The user's own folder comes first; then the system folders, most important first.
  QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  if (!dirs.isEmpty()) dirs.removeFirst();
  QStringList files;
  for (auto it = dirs.crbegin(); it != dirs.crend(); ++it)
    files << *it + QLatin1Char('/') + QLatin1String(kFileName);
  return files;
}

QString RegistryStore::userFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1Char('/') + QLatin1String(kFileName);
}

QString RegistryStore::accountOwnerName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    // The full name is the first comma-separated field of the comment.
    const QString fullName = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "")
                                 .section(QLatin1Char(','), 0, 0)
                                 .trimmed();
    if (!fullName.isEmpty()) return fullName;
    if (found->pw_name && *found->pw_name) return QString::fromLocal8Bit(found->pw_name);
  }
  const QString user = qEnvironmentVariable("USER");
  return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}

QString RegistryStore::keyName(HKEY root, const QString& path) {
  return joinKeyPath(rootKeyName(root).value_or(QString()), path);
}

void RegistryStore::addKey(const QString& name) {
  // A key's parents exist with it.
  const QStringList parts = name.split(QLatin1Char('\\'));
  QString prefix = parts.first();
  keys_.try_emplace(prefix);
  for (qsizetype i = 1; i < parts.size(); ++i)
    keys_.try_emplace(prefix += QLatin1Char('\\') + parts[i]);
}

void RegistryStore::addAccountDefaults() {
  const QString name =
      keyName(HKEY_LOCAL_MACHINE, QStringLiteral("software\\microsoft\\windows\\currentversion"));
  addKey(name);
  Key& key = keys_[name];
  key.values[QStringLiteral("registeredorganization")] = Value{REG_SZ, QByteArray(1, '\0')};
  const QString owner = accountOwnerName();
  if (!owner.isEmpty())
    key.values[QStringLiteral("registeredowner")] = Value{REG_SZ, owner.toUtf8() + '\0'};
}

std::vector<FileStamp> RegistryStore::fileStamps() const {
  std::vector<FileStamp> stamps;
  for (const QString& path : files_) stamps.push_back(stampOfFile(path));
  return stamps;
}

void RegistryStore::reload() {
  // Read again only when a file changed since, so that one About reads them once.
  std::vector<FileStamp> stamps = fileStamps();
  if (loaded_ && stamps == stamps_) return;
  stamps_ = std::move(stamps);
  loaded_ = true;
  keys_.clear();
  bool anyFile = false;
  for (const FileStamp& stamp : stamps_) anyFile = anyFile || stamp.exists;
  // The account stands in only where there is no registry file at all: a file that leaves a
  // value out means it to be missing.
  if (defaults_ == AccountDefaults::Yes && !anyFile) addAccountDefaults();
  for (const QString& path : files_) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) loadBytes(file.readAll());
  }
}

void RegistryStore::loadBytes(const QByteArray& bytes) {
  for (Edit& edit : parseExport(bytes)) {
    switch (edit.kind) {
      case Edit::Kind::AddKey:
        addKey(edit.key);
        break;
      case Edit::Kind::DeleteKey: {
        // The key and those below it, which sort together right after "<key>\\".
        keys_.erase(edit.key);
        const QString below = edit.key + QLatin1Char('\\');
        auto it = keys_.lower_bound(below);
        while (it != keys_.end() && it->first.startsWith(below)) it = keys_.erase(it);
        break;
      }
      case Edit::Kind::SetValue:
        keys_[edit.key].values[edit.name] = std::move(edit.value);
        break;
      case Edit::Kind::DeleteValue:
        keys_[edit.key].values.erase(edit.name);
        break;
    }
  }
}

LONG RegistryStore::RegOpenKeyExA(HKEY key, const char* subKey, DWORD /*options*/,
                                  REGSAM samDesired, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  QString base;
  if (const std::optional<QString> root = rootKeyName(key)) {
    if (!files_.isEmpty() || defaults_ == AccountDefaults::Yes) reload();
    base = *root;
  } else if (const auto open = openKeys_.find(key); open != openKeys_.end()) {
    base = open->second;
    if (!keys_.contains(base) && !isRootKeyName(base)) return ERROR_KEY_DELETED;
  } else {
    return ERROR_INVALID_HANDLE;
  }
  if (samDesired & kWriteRights) return ERROR_ACCESS_DENIED;
  const std::optional<QString> path = normalPath(fromCaller(subKey));
  if (!path) return ERROR_BAD_PATHNAME;
  const QString name = joinKeyPath(base, *path);
  if (!isRootKeyName(name) && !keys_.contains(name)) return ERROR_FILE_NOT_FOUND;
  nextHandle_ += 4;
  openKeys_[nextHandle_] = name;
  *result = nextHandle_;
  return ERROR_SUCCESS;
}

LONG RegistryStore::RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                                     unsigned char* data, DWORD* length) {
  if (reserved != nullptr || (data != nullptr && length == nullptr)) return ERROR_INVALID_PARAMETER;
  QString name;
  if (const std::optional<QString> root = rootKeyName(key)) {
    name = *root;
  } else if (const auto open = openKeys_.find(key); open != openKeys_.end()) {
    name = open->second;
  } else {
    return ERROR_INVALID_HANDLE;
  }
  const auto found = keys_.find(name);
  if (found == keys_.end()) return isRootKeyName(name) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  const auto value = found->second.values.find(fromCaller(valueName).toCaseFolded());
  if (value == found->second.values.end()) return ERROR_FILE_NOT_FOUND;

  const QByteArray& bytes = value->second.data;
  // A string stored without its terminator still reads as a terminated string.
  const bool addNul = isStringType(value->second.type) && !bytes.isEmpty() && !bytes.endsWith('\0');
  const DWORD size = static_cast<DWORD>(bytes.size()) + (addNul ? 1 : 0);
  if (type) *type = value->second.type;
  if (data == nullptr) {
    if (length) *length = size;
    return ERROR_SUCCESS;
  }
  if (size > *length) {
    *length = size;
    return ERROR_MORE_DATA;
  }
  if (!bytes.isEmpty()) std::memcpy(data, bytes.constData(), bytes.size());
  if (addNul) data[size - 1] = 0;
  *length = size;
  return ERROR_SUCCESS;
}

LONG RegistryStore::RegCloseKey(HKEY key) {
  if (rootKeyName(key)) return ERROR_SUCCESS;
  return openKeys_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace tagwright::platform
