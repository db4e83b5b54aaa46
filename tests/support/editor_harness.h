#pragma once

#include <QString>
#include <QtTest>

#include <memory>

#include "editor/editor_component.h"

namespace tagwright::testing {

// A component in a window of its own, shown, with the keyboard focus; null, with a warning,
// when the window did not become active in time. The caller QVERIFYs it.
[[nodiscard]] inline std::unique_ptr<documents::EditorComponent> shownEditor() {
  auto editor = std::make_unique<documents::EditorComponent>();
  editor->resize(600, 400);
  editor->show();
  editor->activateWindow();
  if (!QTest::qWaitForWindowActive(editor.get())) {
    qWarning("editor window not active");
    return nullptr;
  }
  editor->setFocus();
  return editor;
}

// The component holds its text as UTF-8.
inline void setText(documents::EditorComponent& editor, const QString& text) {
  editor.SetTextBytes(text.toUtf8());
}

}  // namespace tagwright::testing
