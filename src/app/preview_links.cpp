/*
 * Keeps editor windows and the browser windows that show the same file in step, in both
 * directions. A change in the window registry runs follow(), which hooks up windows it has not met
 * and then refreshes the browsers' linked state. After that, a resting caret outlines its element
 * in the matching browsers, and an element chosen in a browser moves the editor's caret. The sides
 * are matched by file path, looked up afresh each time, so no stored pairing can go stale.
 */
#include "app/preview_links.h"

#include "app/browser_loader.h"
#include "app/child_windows.h"
#include "browser/browser_module.h"
#include "documents/editor_window.h"
#include "editor/caret_pointer.h"
#include "editor/editor_component.h"

namespace tagwright::app {

using browser::PreviewView;
using documents::CaretPointer;
using documents::EditorWindow;

PreviewLinks::PreviewLinks(MdiChildWindows& windows, QObject* parent)
    : QObject(parent), windows_(windows) {
  // Windows already open at construction are hooked up at the next changed(), not here.
  connect(&windows_, &MdiChildWindows::changed, this, &PreviewLinks::follow);
}

void PreviewLinks::follow() {
  for (platform::ChildWindow* child : windows_.childWindows()) {
    QObject* window = child->widget();
    // Without this skip each changed() would connect the same window again, and one caret rest
    // would be handled several times.
    if (seen_.contains(window)) continue;
    seen_.insert(window);
    // The registry says changed() once the window is gone.
    connect(window, &QObject::destroyed, this, [this, window] { seen_.remove(window); });
    if (auto* editor = dynamic_cast<EditorWindow*>(child)) {
      // The caret moved to an element scrolls the browser there; typing leaves the browser
      // where the user scrolled it, as the save that shows the typing does.
      connect(&CaretPointer::of(editor->editor()), &CaretPointer::caretRested, this,
              [this, editor](bool afterEdit) { pointFrom(*editor, !afterEdit); });
      // Saved under another name, the page may be one a browser shows.
      connect(&editor->page(), &documents::Page::nameChanged, this, &PreviewLinks::relink);
    } else if (PreviewView* browser = previewViewOf(*child)) {
      browser->watch(
          this,
          [this, browser] {
            relink();
            pointIn(*browser);
          },
          [this, browser](int ordinal, const QByteArray& name) { goTo(*browser, ordinal, name); });
    }
  }
  // Runs even when no window was new, since a closed editor also changes which browsers are
  // linked.
  relink();
}

PreviewView* PreviewLinks::previewViewOf(platform::ChildWindow& child) {
  // A browser window is there only once the browser was loaded.
  if (child.kind() != platform::WindowKind::Browser) return nullptr;
  const browser::BrowserModule* module = browserModule();
  return module != nullptr ? module->previewViewOf(child) : nullptr;
}

// With two editors on the same file, the first in registry order is taken.
EditorWindow* PreviewLinks::editorOf(const PreviewView& browser) const {
  for (platform::ChildWindow* child : windows_.childWindows()) {
    auto* editor = dynamic_cast<EditorWindow*>(child);
    if (editor == nullptr) continue;
    const QString path = editor->page().filePath();
    if (!path.isEmpty() && browser.shows(path)) return editor;
  }
  return nullptr;
}

void PreviewLinks::relink() {
  for (platform::ChildWindow* child : windows_.childWindows())
    if (PreviewView* browser = previewViewOf(*child))
      browser->setLinked(editorOf(*browser) != nullptr);
}

void PreviewLinks::pointFrom(EditorWindow& editor, bool scroll) {
  const QString path = editor.page().filePath();
  if (path.isEmpty()) return;
  std::optional<CaretPointer::Element> element;
  // Kept apart from element because an empty element is an answer too: with none at the caret and
  // three browsers on the page, the editor is asked once and three outlines are cleared.
  bool asked = false;
  for (platform::ChildWindow* child : windows_.childWindows()) {
    PreviewView* browser = previewViewOf(*child);
    if (browser == nullptr || !browser->shows(path)) continue;
    // Asked once, and only when a browser shows the page.
    if (!asked) {
      element = CaretPointer::of(editor.editor()).elementAtCaret();
      asked = true;
    }
    if (element)
      browser->outline(element->ordinal, element->name, scroll);
    else
      browser->clearOutline();
  }
}

// Here one browser takes the outline from its editor, without scrolling; if no editor has the
// file, the outline stays as it is.
void PreviewLinks::pointIn(PreviewView& browser) {
  EditorWindow* editor = editorOf(browser);
  if (editor == nullptr) return;
  const std::optional<CaretPointer::Element> element =
      CaretPointer::of(editor->editor()).elementAtCaret();
  if (element)
    browser.outline(element->ordinal, element->name, false);
  else
    browser.clearOutline();
}

void PreviewLinks::goTo(PreviewView& browser, int ordinal, const QByteArray& name) {
  EditorWindow* editor = editorOf(browser);
  if (editor == nullptr) return;
  windows_.activate(editor);
  CaretPointer::of(editor->editor()).goToElement({ordinal, name});
  editor->editor().setFocus();
}

}  // namespace tagwright::app
