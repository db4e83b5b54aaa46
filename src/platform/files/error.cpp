/*
 * Builds errors for a cancelled dialog and for errno values; a cancel is recognised by its number,
 * not its text.
 */
#include "platform/files/error.h"

#include <cstring>

namespace tagwright::platform {

bool Error::isCancel() const { return number == kCancelErrorNumber; }

Error Error::cancelled() { return {kCancelErrorNumber, QStringLiteral("Cancel was selected.")}; }

Error Error::fromErrno(int errnoValue) {
  return {errnoValue, QString::fromLocal8Bit(std::strerror(errnoValue))};
}

}  // namespace tagwright::platform
