#pragma once

class QApplication;

namespace tagwright::platform {

// What must be settled before the application object exists: the web engine's sandbox (off
// only when running as root, where the engine refuses to start with it) and how web views draw.
void prepareProcess();

// Names, font substitutes, the icon theme fallback and the carets' rest; after the application
// object exists.
void prepareApplication(QApplication& app);

}  // namespace tagwright::platform
