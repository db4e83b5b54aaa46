#pragma once

namespace tagwright::app {

class MainWindow;

// At start, once the main window shows: the pages that an instance which ended without saving
// them left journals of (no running instance owns them) are offered, in one question. Yes
// reopens each as an editor window with its text, modified; No discards them. Journals that
// cannot be read are put aside, and said so, never deleted.
void offerRecovery(MainWindow& main);

}  // namespace tagwright::app
