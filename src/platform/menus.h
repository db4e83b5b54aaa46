#pragma once

class QMainWindow;

namespace tagwright::platform {

class ImageList;

// Attaches image imageIndex (one-based) of the list to one menu item, addressed by the
// zero-based positions of its menu on the menu bar and of the item in that menu (separators
// count). True when the item was found and the image set.
bool setMenuBitmap(QMainWindow* window, int menuPosition, int itemPosition,
                   const ImageList& images, int imageIndex);

}  // namespace tagwright::platform
