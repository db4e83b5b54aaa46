#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/files/file_stamp.h"

namespace tagwright::platform {

// The host registry's own types and numbers, so that a build on a system that has a registry
// can put the system calls behind the same interface.
using HKEY = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using REGSAM = DWORD;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// The predefined root keys by name, in the order in which names are compared.
struct RootKey {
  const char* name;
  HKEY handle;
};
inline constexpr RootKey kRootKeys[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

inline constexpr REGSAM KEY_READ = 0x20019u;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// The three registry calls the program makes, in their 8-bit text form: key paths, value names
// and string values are text in the system's encoding (UTF-8 here).
class Registry {
 public:
  virtual ~Registry() = default;

  // Opens the key subKey below key (a root key or an open key); an empty or null subKey
  // opens key itself. ERROR_SUCCESS and *result set, or an error status.
  virtual LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM samDesired,
                             HKEY* result) = 0;
  // Reads one value (a null or empty name is the key's default value). On entry *length is the
  // room in data, in bytes; on success the value's bytes are written at the start of data and
  // the rest of data is left as it was, and *length is what was written. A string value gets a
  // terminating NUL when it is stored without one. ERROR_MORE_DATA when it does not fit (then
  // *length is the room it needs and data is untouched), ERROR_FILE_NOT_FOUND when it is missing.
  virtual LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                                unsigned char* data, DWORD* length) = 0;
  virtual LONG RegCloseKey(HKEY key) = 0;
};

// A read-only registry of keys and values loaded from registry export files (".reg", as
// registry editors write them): "Windows Registry Editor Version 5.00" files in UTF-16 with a
// byte-order mark, "REGEDIT4" files in windows-1252. Later files override earlier ones. Key and
// value names are matched without regard to letter case. A malformed line is skipped; a file
// that is missing or is not a registry export adds nothing.
class RegistryStore final : public Registry {
 public:
  // Whether the account defaults (the registered owner and organisation) lie under the files.
  enum class AccountDefaults { No, Yes };

  // An empty store: only the root keys.
  RegistryStore();
  // A store over these files, in order. Whenever a key is opened below a root key it reads
  // them again if any of them changed, so that an edited file shows in the next read.
  RegistryStore(QStringList files, AccountDefaults defaults);
  ~RegistryStore() override;

  // The store the program uses: the system files, then the user's own.
  static std::unique_ptr<RegistryStore> standard();
  // Machine-wide files: Tagwright/registry.reg in each of $XDG_CONFIG_DIRS (default /etc/xdg),
  // the least important first.
  static QStringList systemFiles();
  // The user's file: $XDG_CONFIG_HOME/Tagwright/registry.reg (default ~/.config/...).
  static QString userFile();
  // Where there is no registry file at all, the owner is the operating system account's full
  // name (else its login name) and the organisation is empty.
  static QString accountOwnerName();

  // Adds the contents of one export file over what is there (for a store without files).
  void loadBytes(const QByteArray& bytes);

  LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM samDesired,
                     HKEY* result) override;
  LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                        unsigned char* data, DWORD* length) override;
  LONG RegCloseKey(HKEY key) override;

  // Keys opened and not closed yet.
  int openKeyCount() const { return static_cast<int>(openKeys_.size()); }

  struct Value {
    DWORD type = REG_NONE;
    QByteArray data;
  };
  struct Key {
    std::map<QString, Value> values;  // by case-folded name
  };

 private:
  std::vector<FileStamp> fileStamps() const;
  void reload();
  void addKey(const QString& name);
  void addAccountDefaults();
  // The store's name of a key: root and case-folded path with single separators.
  static QString keyName(HKEY root, const QString& path);

  QStringList files_;
  AccountDefaults defaults_ = AccountDefaults::No;
  bool loaded_ = false;
  std::vector<FileStamp> stamps_;  // of files_, as last read
  std::map<QString, Key> keys_;       // by KeyName
  std::map<HKEY, QString> openKeys_;  // handle -> KeyName
  HKEY nextHandle_ = 0x100;
};

}  // namespace tagwright::platform
