// How the component sets up the QScintilla editor inside it: the view, the margins and
// markers, the keys it takes from QScintilla, and the signals it listens to.

#include "editor/editor_component.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QStyleHints>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include "editor/background_styling.h"
#include "editor/source_edit.h"
#include "platform/keyboard_indicators.h"
#include "platform/twips.h"

namespace tagwright::documents {
namespace {

constexpr int kTabWidth = 4;
constexpr double kLeftMarginWidthTwips = 240;
constexpr int kDividerMarginWidthPixels = 1;
constexpr int kPositionCacheEntries = 65536;

// QScintilla's accessibility support counts the characters from the start of the text up to
// the caret on every edit and every caret move, which makes typing near the end of a large page
// take a tenth of a second per key. Unless assistive technology is running when an editor is
// made, it gets Qt's plain widget interface instead, and the edit notifications that feed
// QScintilla's counting are not asked for.
bool useFullAccessibility() { return QAccessible::isActive(); }

QAccessibleInterface* editorAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(SourceEdit::staticMetaObject.className()) ||
      object == nullptr || !object->isWidgetType() || useFullAccessibility())
    return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

void installEditorAccessible() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(editorAccessible);
}

}  // namespace

void EditorComponent::setUpText() {
  QsciScintilla& text = *text_;
  text.setUtf8(true);
  lexer_->setDefaultFont(styles_.baseFont());
  text.setLexer(lexer_);
  setLexerProperties();
  text.setTabWidth(kTabWidth);

  // Large pages: keep the layout of the visible lines. The editor colours what it shows; the
  // rest is coloured in idle time, and after an edit only as far as the edit changes colours.
  // The horizontal scroll bar follows the widest line shown so far instead of a fixed width.
  text.SendScintilla(QsciScintilla::SCI_SETLAYOUTCACHE, QsciScintilla::SC_CACHE_PAGE);
  text.SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1UL);
  text.SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1UL);
  styling_ = new BackgroundStyling(text);
  // Minified pages are one long line, laid out again on every key; measured pieces of text
  // are kept for reuse, far more of them than QScintilla keeps by default.
  text.SendScintilla(QsciScintilla::SCI_SETPOSITIONCACHE,
                     static_cast<unsigned long>(kPositionCacheEntries));
}

void EditorComponent::setLexerProperties() {
  // Folding levels cost time on every restyle and no margin shows them.
  text_->SendScintilla(QsciScintilla::SCI_SETPROPERTY, "fold", "0");
  // Scripts have no preprocessor whose inactive lines would be coloured apart.
  text_->SendScintilla(QsciScintilla::SCI_SETPROPERTY, "lexer.cpp.track.preprocessor", "0");
}

void EditorComponent::setUpMargins() {
  QsciScintilla& text = *text_;
  // Margins, left to right: bookmarks, line numbers, folds (set up by Folding), a one-pixel
  // divider line.
  text.setMarginType(kLeftMargin, QsciScintilla::SymbolMarginColor);
  text.setMarginWidth(kLeftMargin, platform::twipsToPixelsX(kLeftMarginWidthTwips));
  text.setMarginMarkerMask(kLeftMargin, 1 << kBookmarkMarker);
  text.setMarginSensitivity(kLeftMargin, true);
  text.setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
  text.setMarginLineNumbers(kLineNumberMargin, true);
  text.setMarginMarkerMask(kLineNumberMargin, 0);
  text.setMarginType(kDividerMargin, QsciScintilla::SymbolMarginColor);
  text.setMarginWidth(kDividerMargin, kDividerMarginWidthPixels);
  text.setMarginMarkerMask(kDividerMargin, 0);
  for (int margin = kDividerMargin + 1; margin < text.margins(); ++margin) {
    text.setMarginWidth(margin, 0);
    text.setMarginMarkerMask(margin, 0);
  }
  // The divider and highlight markers take their colour items; nothing places them yet.
  text.markerDefine(QsciScintilla::Bookmark, kBookmarkMarker);
  text.markerDefine(QsciScintilla::Underline, kDividerMarker);
  text.markerDefine(QsciScintilla::Background, kHighlightMarker);
}

void EditorComponent::takeInsertKey() {
  QsciScintilla& text = *text_;
  // The Insert key belongs to the program: it flips one insert/overtype mode for every editor
  // and the status bar, so QScintilla must not flip its own.
  for (QsciCommand* command : text.standardCommands()->commands()) {
    if (command->key() == Qt::Key_Insert) command->setKey(0);
    if (command->alternateKey() == Qt::Key_Insert) command->setAlternateKey(0);
  }
  followInsertMode();
  connect(&platform::KeyboardIndicators::instance(), &platform::KeyboardIndicators::changed, this,
          &EditorComponent::followInsertMode);
}

void EditorComponent::followCaretBlink() {
  // The caret blinks as the application's text fields do, and rests with them (a period of 0
  // shows it without blinking).
  connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, text_,
          [this](int flashTime) {
            text_->SendScintilla(QsciScintilla::SCI_SETCARETPERIOD,
                                 static_cast<unsigned long>(qMax(0, flashTime / 2)));
          });
}

void EditorComponent::connectText() {
  QsciScintilla& text = *text_;
  // The change notification comes from Scintilla's notice that text is about to go in or out;
  // the notices after the change are asked for only where the accessibility support needs them.
  installEditorAccessible();
  const bool fullAccessibility = useFullAccessibility();
  if (!fullAccessibility)
    text.SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK,
                       static_cast<unsigned long>(QsciScintilla::SC_MOD_BEFOREINSERT |
                                                  QsciScintilla::SC_MOD_BEFOREDELETE));
  connect(text_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this, fullAccessibility](int position, int type, const char*, int length, int, int,
                                    int, int, int, int) {
            if (!(type & (QsciScintilla::SC_MOD_BEFOREINSERT | QsciScintilla::SC_MOD_BEFOREDELETE)))
              return;
            if (editHook_) {
              FlushEditHook();
              if (type & QsciScintilla::SC_MOD_BEFOREINSERT) {
                unreportedAt_ = position;
                unreportedLength_ = length;
              } else {
                editHook_(position, length, {});
              }
            }
            emit Change();
            // QScintilla's own signal comes only from the notices not asked for.
            if (!fullAccessibility) emit text_->textChanged();
          });
  connect(text_, &QsciScintillaBase::SCN_URIDROPPED, this, &EditorComponent::urlDropped);
  connect(text_, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] {
    FlushEditHook();
    emit SavePointReached();
  });
  connect(text_, &QsciScintilla::textChanged, this, &EditorComponent::CommandStateChanged);
  connect(text_, &QsciScintilla::selectionChanged, this, &EditorComponent::CommandStateChanged);
  connect(text_, &QsciScintilla::copyAvailable, this, &EditorComponent::CommandStateChanged);
  connect(text_, &QsciScintillaBase::SCN_UPDATEUI, this, [this] {
    updateLineNumberWidth();
    updateBraceHighlight();
  });
  connect(text_, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) {
            if (margin == kLeftMargin) ToggleBookmark(line);
          });
}

}  // namespace tagwright::documents
