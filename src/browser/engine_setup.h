#pragma once

namespace tagwright::browser {

// Settles how the web engine draws and which schemes it knows, once, before the first web
// view is made. The engine is loaded only with the first browser window, long after the
// application object exists.
void prepareEngine();

}  // namespace tagwright::browser
