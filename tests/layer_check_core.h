// Included by the layer check of a layer on Qt Core alone (tests/CMakeLists.txt), compiled
// against that layer's include paths: no widget header and nothing of the GUI is in its view.
#if __has_include(<QWidget>) || __has_include(<QGuiApplication>) || \
    __has_include(<Qsci/qsciscintilla.h>)
#error "a widget header in view of a layer on Qt Core alone"
#endif
#if defined(QT_GUI_LIB) || defined(QT_WIDGETS_LIB)
#error "a layer on Qt Core alone links the GUI"
#endif
