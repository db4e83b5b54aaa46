/*
 * Looks an icon up by name, the current theme first.
 */
#include "platform/image_list.h"

namespace tagwright::platform {

QIcon themeIcon(const QString& name, const QString& bundledFallback) {
  if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  // With no fallback the caller gets a null icon.
  return bundledFallback.isEmpty() ? QIcon() : QIcon(bundledFallback);
}

}  // namespace tagwright::platform
