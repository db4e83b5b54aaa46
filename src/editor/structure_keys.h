#pragma once

class QKeyEvent;
class QsciScintilla;

namespace tagwright::documents {

// The keys of folding and of selecting by structure:
//   Ctrl+Shift+[ / Ctrl+Shift+]  fold / unfold the element at the caret
//   Ctrl+Alt+[ / Ctrl+Alt+]      fold / unfold all
//   Shift+Alt+Right / Left       select the element around the selection / back one step
//   Ctrl+Alt+J                   go to the partner of the tag at the caret
bool isStructureKey(const QKeyEvent* event);
// Runs the key on the editor's folding and structure selection; false for another key.
bool runStructureKey(QsciScintilla& editor, QKeyEvent* event);

}  // namespace tagwright::documents
