#include "documents/editor_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QResizeEvent>

#include "documents/editor_component.h"
#include "documents/editor_style_map.h"
#include "platform/twips.h"

namespace tagwright::documents {
namespace {

qint64 newPageCount = 0;

}  // namespace

const std::array<frmHTML::ColourCall, 31> frmHTML::kColourScheme = {{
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

const std::array<frmHTML::FontStyleCall, 13> frmHTML::kFontStyles = {{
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

frmHTML::frmHTML(QWidget* parent) : QWidget(parent), cmxHTML_(new EditorComponent(this)) {
  setObjectName(QStringLiteral("frmHTML"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/editor.svg")));
  resize(platform::TwipsToPixels(kDesignWidthTwips, kDesignHeightTwips));
  // Whoever gives the window the focus gives it to the editor, so that the user can type.
  setFocusProxy(cmxHTML_);

  timNeedSaved_.setObjectName(QStringLiteral("timNeedSaved"));
  timNeedSaved_.setInterval(kSettleIntervalMs);
  connect(&timNeedSaved_, &QTimer::timeout, this, &frmHTML::timNeedSaved_Timer);
  connect(cmxHTML_, &EditorComponent::Change, this, &frmHTML::cmxHTML_Change);
  connect(this, &QWidget::windowTitleChanged, cmxHTML_, &EditorComponent::SetDocumentName);
  // What a screen reader says of the text area: whose source it is.
  connect(this, &QWidget::windowTitleChanged, cmxHTML_, [this](const QString& caption) {
    cmxHTML_->setAccessibleName(QStringLiteral("HTML source of ") + caption);
  });

  Form_Load();
}

frmHTML::~frmHTML() = default;

QSize frmHTML::sizeHint() const {
  return platform::TwipsToPixels(kDesignWidthTwips, kDesignHeightTwips);
}

void frmHTML::Form_Load() {
  initColor();
  needSaved_ = false;
  timNeedSaved_.stop();
  Form_Resize();
}

void frmHTML::initColor() {
  for (const ColourCall& call : kColourScheme) cmxHTML_->SetColour(call.item, call.colour);
  for (const FontStyleCall& call : kFontStyles) cmxHTML_->SetFontStyle(call.item, call.style);
}

void frmHTML::StartSettleTimer() { timNeedSaved_.start(); }

void frmHTML::MarkModified() {
  timNeedSaved_.stop();
  needSaved_ = true;
}

void frmHTML::cmxHTML_Change() { needSaved_ = true; }

void frmHTML::timNeedSaved_Timer() {
  // The load or save left the editor at its save point; an edit that arrived between it and
  // this tick has moved it off, and must keep the page modified.
  needSaved_ = cmxHTML_->isModified();
  timNeedSaved_.stop();
}

void frmHTML::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void frmHTML::Form_Resize() {
  const double width = platform::PixelsToTwipsX(this->width()) - 2 * kBorderTwips;
  const double height = platform::PixelsToTwipsY(this->height()) - 2 * kBorderTwips;
  // Too small a window (or a minimised one) gives a negative size: the editor stays as it was.
  cmxHTML_->Move(kBorderTwips, kBorderTwips, width, height);
}

void frmHTML::closeEvent(QCloseEvent* event) {
  if (closePrompt_ && !closePrompt_(*this)) {
    event->ignore();
    return;
  }
  event->accept();
}

qint64 NewPageCount() { return newPageCount; }

void SetNewPageCount(qint64 count) { newPageCount = count; }

frmHTML* NewPage(platform::ChildWindowRegistry& registry) {
  ++newPageCount;
  auto* window = new frmHTML();
  window->setWindowTitle(QStringLiteral("Web Page ") + QString::number(newPageCount));
  registry.Add(window);
  window->cmxHTML().setFocus();
  return window;
}

OpenEditorResult OpenEditor(platform::ChildWindowRegistry& registry, const QString& path) {
  OpenEditorResult result;
  result.window = new frmHTML();
  result.window->setWindowTitle(path);
  registry.Add(result.window);
  result.error = result.window->cmxHTML().OpenFile(path);
  if (!result.error) result.window->StartSettleTimer();
  result.window->cmxHTML().setFocus();
  return result;
}

}  // namespace tagwright::documents
