#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QTimer>
#include <QWidget>

#include "documents/pages/page.h"
#include "platform/child_window.h"
#include "platform/files/error.h"

namespace tagwright::documents {

class EditorComponent;

// An editor window: one page, shown in the editing component, inside the main window. Its
// caption is the page's name, and with it the window's identity: "Web Page <n>" for an untitled
// page, else the full path of its file.
class EditorWindow final : public QWidget, public platform::ChildWindow {
  Q_OBJECT

 public:
  static constexpr int kSettleIntervalMs = Page::kSettleIntervalMs;
  // The editor is surrounded by this border, in twips.
  static constexpr double kBorderTwips = 120;
  static constexpr double kDesignWidthTwips = 4680;
  static constexpr double kDesignHeightTwips = 3195;

  struct ColourCall {
    int item;
    quint32 colour;  // 0x00BBGGRR, 0xFFFFFFFF for no colour
  };
  struct FontStyleCall {
    int item;
    quint32 style;
  };
  // The colour scheme and the font styles, in the order initColor gives them to the editor;
  // a later call for an item overrides an earlier one.
  static const std::array<ColourCall, 31> kColourScheme;
  static const std::array<FontStyleCall, 13> kFontStyles;

  explicit EditorWindow(QWidget* parent = nullptr);
  ~EditorWindow() override;

  platform::WindowKind kind() const override { return platform::WindowKind::Editor; }
  QString identity() const override { return page_.name(); }
  QWidget* widget() override { return this; }
  // The design size: what a new window opens with.
  QSize sizeHint() const override;

  EditorComponent& editor() { return *editor_; }
  Page& page() { return page_; }
  const Page& page() const { return page_; }
  // True when the text changed since the window was created, loaded or saved.
  bool needSaved() const { return page_.isModified(); }
  QTimer& settleTimer() { return page_.settleTimer(); }
  // After a load or a save: one tick later the window counts as not modified, after whatever
  // change notifications the load or save raised.
  void startSettleTimer() { page_.startSettleTimer(); }
  // Counts the page as modified whatever its text says: its file is gone from disk.
  void markModified() { page_.markModified(); }
  // Gives the editor the program's colour scheme and font styles.
  void initColor();

  // Asked when the window is about to close; false keeps it open. Without one it always closes.
  using ClosePrompt = std::function<bool(EditorWindow&)>;
  void setClosePrompt(ClosePrompt prompt) { closePrompt_ = std::move(prompt); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void placeControls();
  // The one place the caption is set: it is the page's name.
  void showName(const QString& name);

  Page page_;
  EditorComponent* editor_;
  ClosePrompt closePrompt_;
};

// The number of untitled pages made in this run. Numbers are never given twice, also past the
// 32767th page.
qint64 newPageCount();
// Numbering goes on after this count; for tests that need high page numbers.
void setNewPageCount(qint64 count);

// A new untitled page, shown as the active window with the keyboard focus in its editor.
EditorWindow* newPage(platform::ChildWindowRegistry& registry);

struct OpenEditorResult {
  EditorWindow* window = nullptr;                 // shown even when the file could not be read
  std::optional<platform::Error> error;      // why the file could not be read
};
// A new editor window for a file: captioned with the path, showing the file's text.
OpenEditorResult openEditor(platform::ChildWindowRegistry& registry, const QString& path);

}  // namespace tagwright::documents
