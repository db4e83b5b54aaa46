// Compiled against one layer's include paths: what that layer sees of the others is decided
// by the build, and this fails to compile if an upper layer's headers come into its view.
#if !__has_include("platform/dialogs.h")
#error "every layer sees the platform"
#endif
#if __has_include("documents/editor_window.h") != SEES_DOCUMENTS
#error "documents in view, or not, against the layering"
#endif
#if __has_include("browser/browser_window.h") != SEES_BROWSER
#error "browser in view, or not, against the layering"
#endif
#if __has_include("system/about_dialog.h") != SEES_SYSTEM
#error "system in view, or not, against the layering"
#endif
#if __has_include("app/main_window.h") != SEES_APP
#error "app in view, or not, against the layering"
#endif
