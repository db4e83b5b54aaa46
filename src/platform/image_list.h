#pragma once

#include <QIcon>
#include <QList>

namespace tagwright::platform {

// An ordered list of pictures addressed by a one-based index, as toolbars and menus use them.
class ImageList {
 public:
  void add(const QIcon& icon) { images_.append(icon); }
  int count() const { return static_cast<int>(images_.size()); }
  // The image at a one-based index; a null icon when out of range.
  QIcon image(int index) const {
    return index >= 1 && index <= count() ? images_[index - 1] : QIcon();
  }

 private:
  QList<QIcon> images_;
};

// A theme icon, or the bundled picture when the theme has none of that name.
QIcon themeIcon(const QString& name, const QString& bundledFallback = QString());

}  // namespace tagwright::platform
