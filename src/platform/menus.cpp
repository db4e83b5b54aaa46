/*
 * Puts a picture from an image list on a menu item found by position, changing nothing unless
 * every lookup succeeds.
 */
#include "platform/menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/image_list.h"

namespace tagwright::platform {

bool setMenuBitmap(QMainWindow* window, int menuPosition, int itemPosition,
                   const ImageList& images, int imageIndex) {
  if (window == nullptr || window->menuBar() == nullptr) return false;
  const QList<QAction*> menus = window->menuBar()->actions();
  // An action placed directly on the bar has no menu to look in.
  if (menuPosition < 0 || menuPosition >= menus.size() || menus[menuPosition]->menu() == nullptr)
    return false;
  const QList<QAction*> items = menus[menuPosition]->menu()->actions();
  if (itemPosition < 0 || itemPosition >= items.size()) return false;
  const QIcon icon = images.image(imageIndex);
  // An imageIndex of 0 or past the list's end gives a null icon, so the item keeps the icon it
  // had.
  if (icon.isNull()) return false;
  // One icon serves for both the checked and the unchecked look.
  items[itemPosition]->setIcon(icon);
  return true;
}

}  // namespace tagwright::platform
