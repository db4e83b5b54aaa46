#pragma once

#include <QString>

namespace tagwright::browser {
struct BrowserModule;
}

namespace tagwright::app {

// The browser, loaded from its library the first time it is asked for (and then kept): the
// program does not link it, so that the web engine is loaded only when a browser window first
// opens. Null when it cannot be loaded; `error` then says why.
const browser::BrowserModule* browserModule(QString* error = nullptr);

}  // namespace tagwright::app
