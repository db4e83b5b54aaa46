#include "platform/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/files/file_io.h"

namespace tagwright::platform {

// An INI file as lines of bytes. Only the section headers and the key lines are looked into;
// every other line is carried along untouched, so that writing a value back changes nothing
// but that value's line.
class IniText {
 public:
  // UTF-16 files (with a byte-order mark, as Windows editors write them) are worked on as
  // generalized UTF-8, which gives back every code unit exactly, lone surrogates included, and
  // written back as they came; every other file as the bytes it holds. A UTF-16 file of an odd
  // number of bytes is read but never written: its last byte has no place in it.
  static IniText parse(QByteArray bytes) {
    IniText text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
      text.utf16Mark_ = bytes.first(2);
      text.bigEndian_ = bytes[0] == '\xFE';
      text.exact_ = bytes.size() % 2 == 0;
      text.bytes_ = Wtf8FromUtf16(QByteArrayView(bytes).sliced(2), text.bigEndian_);
    } else {
      text.bytes_ = std::move(bytes);
    }
    text.index();
    return text;
  }

  // Whether the file can be written back with only the lines of the values changed.
  bool exact() const { return exact_; }

  std::optional<QString> value(const QString& section, const QString& key) const {
    if (const Entry* entry = keyLine(section, key)) return entry->value;
    return std::nullopt;
  }

  // The file's bytes with the values set: a key's first line in its section is rewritten,
  // a missing key goes after the last key line of its section's first block, a missing
  // section at the end. A key given twice takes its last value. Nothing when the file is not
  // exact().
  std::optional<QByteArray> withValues(const QList<Setting>& settings) const {
    if (!exact_) return std::nullopt;
    QList<Setting> unique;
    for (const Setting& setting : settings) {
      auto same = std::find_if(unique.begin(), unique.end(), [&](const Setting& s) {
        return s.section == setting.section && s.key == setting.key;
      });
      if (same == unique.end()) unique.append(setting);
      else same->value = setting.value;
    }
    const QByteArray eol = LineEnding(bytes_);
    std::map<qsizetype, Edit> edits;  // by the first byte they replace
    QList<std::pair<QString, QByteArray>> newSections;
    for (const Setting& setting : unique) {
      const QByteArray line = setting.key.toUtf8() + '=' + Escaped(setting.value);
      if (const Entry* entry = keyLine(setting.section, setting.key)) {
        edits[entry->start] = Edit{entry->contentEnd, line};
      } else if (const std::optional<qsizetype> end = sectionEnd(setting.section)) {
        Edit& insert = edits.try_emplace(*end, Edit{*end, {}}).first->second;
        // After a last line that has no line ending of its own.
        if (insert.text.isEmpty()) insert.text = LineBreakAfter(QByteArrayView(bytes_).first(*end), eol);
        insert.text += line + eol;
      } else {
        auto section = std::find_if(newSections.begin(), newSections.end(),
                                    [&](const auto& s) { return s.first == setting.section; });
        if (section == newSections.end())
          section = newSections.insert(newSections.end(),
                                       {setting.section, '[' + setting.section.toUtf8() + ']' + eol});
        section->second += line + eol;
      }
    }
    QByteArray out;
    out.reserve(bytes_.size() + 1024);
    qsizetype from = 0;
    for (const auto& [start, edit] : edits) {
      out.append(bytes_.constData() + from, start - from);
      out.append(edit.text);
      from = edit.end;
    }
    out.append(bytes_.constData() + from, bytes_.size() - from);
    for (const auto& section : newSections) {
      out += LineBreakAfter(out, eol);
      // A blank line before each new section, as people write them.
      if (!out.isEmpty() && !out.endsWith(eol + eol)) out += eol;
      out += section.second;
    }
    if (utf16Mark_.isEmpty()) return out;
    return utf16Mark_ + Utf16FromWtf8(out, bigEndian_);
  }

 private:
  struct Entry {
    bool isKey = false;  // else a section header
    qsizetype start = 0;       // the line's first byte
    qsizetype contentEnd = 0;  // before its line ending
    qsizetype next = 0;        // the next line's first byte
    int header = -1;           // a key's section header, as an index into entries_
    QString key;               // a header's name, or a key
    QString value;
    bool broken = false;  // a header without its closing bracket: the keys under it are lost
  };
  // Bytes that take the place of those from the map's key up to end.
  struct Edit {
    qsizetype end;
    QByteArray text;
  };

  // Keys above the first header, or under a broken one, belong to no section.
  bool inSection(const Entry& entry, const QString& section) const {
    if (entry.header < 0) return false;
    const Entry& header = entries_[entry.header];
    return !header.broken && header.key == section;
  }

  const Entry* keyLine(const QString& section, const QString& key) const {
    for (const Entry& entry : entries_)
      if (entry.isKey && entry.key == key && inSection(entry, section)) return &entry;
    return nullptr;
  }

  // Where a new key of the section goes: after the last key line of its first block, or
  // right after its header.
  std::optional<qsizetype> sectionEnd(const QString& section) const {
    for (int i = 0; i < entries_.size(); ++i) {
      const Entry& header = entries_[i];
      if (header.isKey || header.broken || header.key != section) continue;
      qsizetype end = header.next;
      for (int j = i + 1; j < entries_.size() && entries_[j].isKey; ++j) end = entries_[j].next;
      return end;
    }
    return std::nullopt;
  }

  void index() {
    const char* data = bytes_.constData();
    const qsizetype size = bytes_.size();
    qsizetype start = 0;
    // A UTF-8 byte-order mark is part of the first line's bytes, not of its text.
    qsizetype skip = bytes_.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int header = -1;
    while (start < size) {
      const void* nl = std::memchr(data + start, '\n', size_t(size - start));
      const qsizetype next = nl ? static_cast<const char*>(nl) - data + 1 : size;
      qsizetype end = nl ? next - 1 : size;
      if (end > start && data[end - 1] == '\r') --end;
      const qsizetype lineStart = start + skip;
      skip = 0;
      qsizetype a = lineStart, b = end;
      while (a < b && IsBlank(data[a])) ++a;
      while (b > a && IsBlank(data[b - 1])) --b;
      if (a < b && data[a] == '[') {
        Entry entry;
        entry.start = lineStart;
        entry.contentEnd = end;
        entry.next = next;
        const void* close = std::memchr(data + a, ']', size_t(b - a));
        entry.broken = close == nullptr;
        if (close)
          entry.key = Text(data + a + 1, static_cast<const char*>(close) - data - a - 1).trimmed();
        header = int(entries_.size());
        entries_.append(std::move(entry));
      } else if (a < b && data[a] != ';' && data[a] != '#') {
        const void* eq = std::memchr(data + a, '=', size_t(b - a));
        if (eq) {
          const qsizetype at = static_cast<const char*>(eq) - data;
          Entry entry;
          entry.isKey = true;
          entry.start = lineStart;
          entry.contentEnd = end;
          entry.next = next;
          entry.header = header;
          entry.key = Text(data + a, at - a).trimmed();
          entry.value = Unescaped(Text(data + at + 1, b - at - 1).trimmed());
          if (!entry.key.isEmpty()) entries_.append(std::move(entry));
        }
      }
      start = next;
    }
  }

  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

  // A value in double quotes may hold blanks at its ends and escaped characters; an opening
  // quote that is never closed is taken as part of the text.
  static QString Unescaped(const QString& text) {
    if (!text.startsWith(QLatin1Char('"'))) return text;
    QString out;
    for (qsizetype i = 1; i < text.size(); ++i) {
      const QChar c = text[i];
      if (c == QLatin1Char('"')) return out;
      if (c == QLatin1Char('\\') && i + 1 < text.size()) {
        const QChar n = text[++i];
        if (n == QLatin1Char('n')) out += QLatin1Char('\n');
        else if (n == QLatin1Char('r')) out += QLatin1Char('\r');
        else if (n == QLatin1Char('t')) out += QLatin1Char('\t');
        else if (n == QLatin1Char('"') || n == QLatin1Char('\\')) out += n;
        else out += QLatin1Char('\\') + QString(n);
        continue;
      }
      out += c;
    }
    return text;
  }

  static QByteArray Escaped(const QString& value) {
    const bool plain = value == value.trimmed() && !value.startsWith(QLatin1Char('"')) &&
                       !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'));
    if (plain) return value.toUtf8();
    QByteArray out = "\"";
    for (const char c : value.toUtf8()) {
      if (c == '"' || c == '\\') out += '\\' + QByteArray(1, c);
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else out += c;
    }
    return out + '"';
  }

  // What ends the last line of the text before more lines go after it: nothing after a line
  // ending; after a CR that a CRLF file was cut off at, its LF, so that the CR does not become
  // part of the line and change again at the next save.
  static QByteArray LineBreakAfter(QByteArrayView text, const QByteArray& eol) {
    if (text.isEmpty() || text.endsWith('\n')) return {};
    if (text.endsWith('\r') && eol == "\r\n") return QByteArrayLiteral("\n");
    return eol;
  }

  static QByteArray LineEnding(const QByteArray& bytes) {
    const qsizetype nl = bytes.indexOf('\n');
    return nl > 0 && bytes[nl - 1] == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
  }

  // UTF-8 as text, a U+FEFF at the start included (QString::fromUtf8 drops it as a mark).
  static QString Text(const char* data, qsizetype size) {
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                      QStringConverter::Flag::Stateless);
    return decode(QByteArrayView(data, size));
  }

  // UTF-16 code units as generalized UTF-8: a surrogate without its pair becomes a sequence
  // of three bytes of its own, so that nothing is replaced on the way there and back.
  static QByteArray Wtf8FromUtf16(QByteArrayView units, bool bigEndian) {
    auto unit = [&](qsizetype i) {
      const quint8 a = quint8(units[i]), b = quint8(units[i + 1]);
      return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
    };
    QByteArray out;
    out.reserve(units.size() * 3 / 2);
    const qsizetype count = units.size() / 2 * 2;
    for (qsizetype i = 0; i < count; i += 2) {
      char32_t c = unit(i);
      if (c >= 0xD800 && c < 0xDC00 && i + 2 < count) {
        const char32_t low = unit(i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      if (c < 0x80) {
        out += char(c);
      } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
      } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  // The way back. The bytes are the file's own (from Wtf8FromUtf16) and lines of UTF-8 the
  // store wrote; a byte that starts no sequence, which neither holds, would become U+FFFD.
  static QByteArray Utf16FromWtf8(QByteArrayView bytes, bool bigEndian) {
    QByteArray out;
    out.reserve(bytes.size() * 2);
    auto put = [&](char32_t u) {
      const char hi = char(u >> 8), lo = char(u & 0xFF);
      out += bigEndian ? hi : lo;
      out += bigEndian ? lo : hi;
    };
    for (qsizetype i = 0; i < bytes.size();) {
      const quint8 lead = quint8(bytes[i]);
      const int length = lead < 0x80   ? 1
                         : lead < 0xC0 ? 0
                         : lead < 0xE0 ? 2
                         : lead < 0xF0 ? 3
                         : lead < 0xF8 ? 4
                                       : 0;
      bool whole = length > 0 && i + length <= bytes.size();
      for (int k = 1; whole && k < length; ++k) whole = (quint8(bytes[i + k]) & 0xC0) == 0x80;
      if (!whole) {
        put(0xFFFD);
        ++i;
        continue;
      }
      char32_t c = length == 1 ? lead : lead & (0x7F >> length);
      for (int k = 1; k < length; ++k) c = c << 6 | (quint8(bytes[i + k]) & 0x3F);
      i += length;
      if (c >= 0x10000) {
        put(char32_t(0xD800 + ((c - 0x10000) >> 10)));
        put(char32_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        put(c);
      }
    }
    return out;
  }

  QByteArray utf16Mark_;  // the UTF-16 file's byte-order mark; empty for a file of bytes
  bool bigEndian_ = false;
  bool exact_ = true;
  QByteArray bytes_;
  QList<Entry> entries_;
};

namespace {

// Larger than any settings file a person keeps; a file past it is left alone.
constexpr qint64 kMaxSettingsBytes = 512LL * 1024 * 1024;

}  // namespace

std::shared_ptr<const IniText> IniSettingsStore::current(const QString& application) {
  const QString path = filePath(application);
  const FileStamp now = stampOfFile(path);
  if (cached_ && path == cachedPath_ && now == cachedStamp_) return cached_;
  cachedPath_ = path;
  cached_.reset();
  QByteArray bytes;
  FileStamp stamp;
  if (std::optional<Error> error = readWholeFile(path, kMaxSettingsBytes, &bytes, &stamp)) {
    // No file yet is an empty store; a file that is there but cannot be read is not.
    if (error->number != ENOENT && error->number != ENOTDIR) {
      cachedStamp_ = now;
      return nullptr;
    }
    stamp = FileStamp{};
  }
  cachedStamp_ = stamp;
  cached_ = std::make_shared<const IniText>(IniText::parse(std::move(bytes)));
  return cached_;
}

QString IniSettingsStore::getSetting(const QString& application, const QString& section,
                                     const QString& key, const QString& defaultValue) {
  const std::shared_ptr<const IniText> text = current(application);
  if (!text) return defaultValue;
  return text->value(section, key).value_or(defaultValue);
}

void IniSettingsStore::saveSetting(const QString& application, const QString& section,
                                   const QString& key, const QString& value) {
  saveSettings(application, {Setting{section, key, value}});
}

void IniSettingsStore::saveSettings(const QString& application, const QList<Setting>& settings) {
  const std::shared_ptr<const IniText> text = current(application);
  const QString path = filePath(application);
  std::optional<QByteArray> bytes;
  if (text) bytes = text->withValues(settings);
  if (!bytes) {
    // Written over, it would lose whatever it holds; the values of this run are lost instead.
    if (!warned_.contains(path))
      std::fprintf(stderr, "Tagwright: %s cannot be %s; settings not saved.\n",
                   qPrintable(QDir::toNativeSeparators(path)),
                   text ? "written back as it is" : "read");
    warned_.insert(path);
    return;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  FileStamp stamp;
  if (std::optional<Error> error = writeFileSafely(path, *bytes, &stamp)) {
    std::fprintf(stderr, "Tagwright: settings not saved to %s: %s\n",
                 qPrintable(QDir::toNativeSeparators(path)), qPrintable(error->description));
    cached_.reset();
    return;
  }
  cachedPath_ = path;
  cachedStamp_ = stamp;
  cached_ = std::make_shared<const IniText>(IniText::parse(std::move(*bytes)));
}

std::optional<QString> iniValue(const QByteArray& file, const QString& section, const QString& key) {
  return IniText::parse(file).value(section, key);
}

std::optional<QByteArray> iniWithValues(const QByteArray& file, const QList<Setting>& settings) {
  return IniText::parse(file).withValues(settings);
}

QString IniSettingsStore::filePath(const QString& application) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1Char('/') + application + QLatin1Char('/') + application +
         QStringLiteral(".ini");
}

}  // namespace tagwright::platform
