// Compiled against one layer's include paths: what that layer sees of the others is decided
// by the build, and this fails to compile if a header comes into its view against the layering,
// or, in a layer on Qt Core alone, a widget or any of the GUI.
#if __has_include("platform/files/error.h") != SEES_PLATFORM_FILES
#error "platform/files in view, or not, against the layering"
#endif
#if __has_include("platform/dialogs.h") != SEES_PLATFORM
#error "platform in view, or not, against the layering"
#endif
#if __has_include("documents/pages/page_file.h") != SEES_DOCUMENTS_PAGES
#error "documents/pages in view, or not, against the layering"
#endif
#if __has_include("markup/html_parser.h") != SEES_MARKUP
#error "markup in view, or not, against the layering"
#endif
#if __has_include("editor/editor_component.h") != SEES_EDITOR
#error "editor in view, or not, against the layering"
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
#if CORE_ONLY
#if __has_include(<QWidget>) || __has_include(<QGuiApplication>) || \
    __has_include(<Qsci/qsciscintilla.h>)
#error "a widget header in view of a layer on Qt Core alone"
#endif
#if defined(QT_GUI_LIB) || defined(QT_WIDGETS_LIB)
#error "a layer on Qt Core alone links the GUI"
#endif
#endif
