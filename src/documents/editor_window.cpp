/*
 * Shows one page in an editing component that fills the window up to a border, and creates such
 * windows for new pages and for files. The constructor ties the caption to the page's name,
 * applies the colours and fonts and places the editor; later resizes only place it again. The two
 * creating functions name the page before they register the window, because that name is its
 * identity. Closing can be refused by a prompt set from outside.
 */
#include "documents/editor_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QResizeEvent>

#include "editor/editor_component.h"
#include "editor/editor_style_map.h"
#include "platform/twips.h"

namespace tagwright::documents {
namespace {

// Shared by all windows and raised before use, so the first untitled page is number 1.
qint64 untitledPages = 0;

}  // namespace

// The bytes run blue, green, red: 0x00FF0000 for keywords is blue and 0x000000FF for operators is
// red. The size is part of the type, so a row removed without lowering it would leave a zeroed
// entry that initColor still applies.
const std::array<EditorWindow::ColourCall, 31> EditorWindow::kColourScheme = {{
    {kColourBookmark, 0xFFFFFFFF},
    {kColourBookmarkBackground, 0x00FFFFFF},
    {kColourCommentBackground, 0x00FFFFFF},
    {kColourComment, 0x00008000},
    {kColourHorizontalDividerLines, 0x00FFFFFF},
    {kColourVerticalDividerLines, 0x00FFFFFF},
    {kColourHighlightedLine, 0x0000FFFF},
    {kColourKeyword, 0x00FF0000},
    {kColourKeywordBackground, 0x00FFFFFF},
    {kColourLeftMargin, 0x00FFFFFF},
    {kColourLineNumber, 0x000F0F0F},
    {kColourLineNumberBackground, 0x009F9F9F},
    {kColourNumber, 0x00000000},
    {kColourNumberBackground, 0x00FFFFFF},
    {kColourOperator, 0x000000FF},
    {kColourOperatorBackground, 0x00FFFFFF},
    {kColourScopeKeyword, 0x00FF0000},
    {kColourScopeKeywordBackground, 0x00FFFFFF},
    {kColourString, 0x00FF2080},
    {kColourStringBackground, 0x00FFFFFF},
    {kColourTagElementName, 0x00FF0019},
    {kColourTagElementNameBackground, 0x00FFFFFF},
    {kColourTagEntity, 0x00FF9600},
    {kColourTagEntityBackground, 0x00FFFFFF},
    {kColourTagAttributeName, 0x00FF32FF},
    {kColourTagAttributeNameBackground, 0x00FFFFFF},
    {kColourTagText, 0x00000000},
    {kColourTagTextBackground, 0x00FFFFFF},
    {kColourText, 0x00000000},
    {kColourTextBackground, 0x00FFFFFF},
    {kColourWindowBackground, 0x00FFFFFF},
}};

// The order matters: kFontTagAttributeName is set to bold, then to normal, and ends up normal.
const std::array<EditorWindow::FontStyleCall, 13> EditorWindow::kFontStyles = {{
    {kFontComment, EditorComponent::kStyleItalic},
    {kFontLineNumber, EditorComponent::kStyleNormal},
    {kFontNumber, EditorComponent::kStyleNormal},
    {kFontOperator, EditorComponent::kStyleNormal},
    {kFontScopeKeyword, EditorComponent::kStyleNormal},
    {kFontString, EditorComponent::kStyleNormal},
    {kFontTagAttributeName, EditorComponent::kStyleBold},
    {kFontTagAttributeName, EditorComponent::kStyleNormal},
    // Not a style value: the editor leaves entities as they are (normal).
    {kFontTagEntity, 0xFFFFFF},
    {kFontKeyword, EditorComponent::kStyleBold},
    {kFontTagText, EditorComponent::kStyleBold},
    {kFontNumber, EditorComponent::kStyleNormal},
    {kFontText, EditorComponent::kStyleNormal},
}};

// page_ is declared before editor_, so it is already built when the editor receives it.
EditorWindow::EditorWindow(QWidget* parent)
    : QWidget(parent), editor_(new EditorComponent(page_, this)) {
  setObjectName(QStringLiteral("frmHTML"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/editor.svg")));
  resize(platform::twipsToPixels(kDesignWidthTwips, kDesignHeightTwips));
  // Whoever gives the window the focus gives it to the editor, so that the user can type.
  setFocusProxy(editor_);
  // Connected before anyone can name the page, so the first setName already reaches the caption.
  connect(&page_, &Page::nameChanged, this, &EditorWindow::showName);
  initColor();
  // A hidden widget gets its resize event only when shown; until then this call gives the editor
  // its place.
  placeControls();
}

// The editor goes first: it shows the page, which must outlive it.
EditorWindow::~EditorWindow() { delete editor_; }

void EditorWindow::showName(const QString& name) { setWindowTitle(name); }

QSize EditorWindow::sizeHint() const {
  return platform::twipsToPixels(kDesignWidthTwips, kDesignHeightTwips);
}

void EditorWindow::initColor() {
  for (const ColourCall& call : kColourScheme) editor_->SetColour(call.item, call.colour);
  for (const FontStyleCall& call : kFontStyles) editor_->SetFontStyle(call.item, call.style);
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControls();
}

void EditorWindow::placeControls() {
  // The border comes off both sides: a window 4680 twips wide leaves 4680 - 2 * 120 = 4440 for the
  // editor.
  const double width = platform::pixelsToTwipsX(this->width()) - 2 * kBorderTwips;
  const double height = platform::pixelsToTwipsY(this->height()) - 2 * kBorderTwips;
  // Too small a window (or a minimised one) gives a negative size: the editor stays as it was.
  editor_->Move(kBorderTwips, kBorderTwips, width, height);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  if (closePrompt_ && !closePrompt_(*this)) {
    // An ignored event keeps the window open, and QWidget::close returns false to its caller.
    event->ignore();
    return;
  }
  event->accept();
}

qint64 newPageCount() { return untitledPages; }

// The next page gets count + 1, so 41 leads to page 42. A count below the current one would hand
// out numbers again.
void setNewPageCount(qint64 count) { untitledPages = count; }

EditorWindow* newPage(platform::ChildWindowRegistry& registry) {
  ++untitledPages;
  auto* window = new EditorWindow();
  window->page().setName(untitledPageName(untitledPages));
  registry.add(window);
  window->editor().setFocus();
  return window;
}

// The window comes back even when reading fails, already registered and captioned with the path.
// The caller has to look at error and decide what becomes of it; FileCommands::openInCodeView
// reports the error and closes the window.
OpenEditorResult openEditor(platform::ChildWindowRegistry& registry, const QString& path) {
  OpenEditorResult result;
  result.window = new EditorWindow();
  result.window->page().setName(path);
  registry.add(result.window);
  result.error = result.window->editor().OpenFile(path);
  // Only a successful load may lead to the page counting as not modified.
  if (!result.error) result.window->startSettleTimer();
  result.window->editor().setFocus();
  return result;
}

}  // namespace tagwright::documents
