#pragma once

#include <QString>

namespace tagwright::platform {

// A failure travelling out of a command: its number and description, shown by the file
// commands' error message. A file system failure carries the OS error number and message.
struct Error {
  int number = 0;
  QString description;

  bool isCancel() const;

  static Error cancelled();
  static Error fromErrno(int errnoValue);
};

// The number a cancelled common dialog reports; the program never shows it.
inline constexpr int kCancelErrorNumber = 32755;

}  // namespace tagwright::platform
