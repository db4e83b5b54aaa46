// The enabling rules of the menus and the toolbar, without any window: for each state of the
// active window, the rules that hold (the command table names one per menu item and button).
#include <QtTest>

#include "app/command_rules.h"

using tagwright::app::ActiveWindowState;
using tagwright::app::Rule;
using tagwright::app::ruleHolds;
using Kind = ActiveWindowState::Kind;

// Checks as a table which commands are enabled for no window, a browser and several editor states.
// Each row pairs an ActiveWindowState with 15 digits; rules passes the state to commandRules and
// flattens the answer into digits through kFlags. kFlags, kHeading and the expected strings share
// one order, so a new command must go into the same place in all three. The metatype declaration
// lets the state travel through a QTest data column.
Q_DECLARE_METATYPE(ActiveWindowState)

namespace {

const std::pair<Rule, const char*> kRules[] = {
    {Rule::Always, "Always"},
    {Rule::AnyWindow, "AnyWindow"},
    {Rule::Editor, "Editor"},
    {Rule::EditorCanUndo, "EditorCanUndo"},
    {Rule::EditorCanRedo, "EditorCanRedo"},
    {Rule::EditorCanCut, "EditorCanCut"},
    {Rule::EditorCanCopy, "EditorCanCopy"},
    {Rule::EditorCanPaste, "EditorCanPaste"},
};

QStringList rulesHolding(const ActiveWindowState& active) {
  QStringList names;
  for (const auto& [rule, name] : kRules)
    if (ruleHolds(rule, active)) names << name;
  return names;
}

struct Can {
  bool undo = false, redo = false, cut = false, copy = false, paste = false;
};

ActiveWindowState editor(Can can) {
  return {Kind::Editor, can.undo, can.redo, can.cut, can.copy, can.paste};
}

}  // namespace

class CommandRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void rules_data() {
    QTest::addColumn<ActiveWindowState>("active");
    QTest::addColumn<QStringList>("holding");
    const QStringList page = {"Always", "AnyWindow", "Editor"};

    QTest::newRow("no window") << ActiveWindowState{} << QStringList{"Always"};
    // A browser's own Can-answers never reach the editing commands.
    QTest::newRow("browser") << ActiveWindowState{Kind::Browser, true, true, true, true, true}
                             << QStringList{"Always", "AnyWindow"};
    QTest::newRow("new empty page") << editor({}) << page;
    QTest::newRow("selection") << editor({.cut = true, .copy = true})
                               << page + QStringList{"EditorCanCut", "EditorCanCopy"};
    // A text that cannot be changed is copied, never cut.
    QTest::newRow("selection, read-only")
        << editor({.copy = true}) << page + QStringList{"EditorCanCopy"};
    QTest::newRow("after typing, text on the clipboard")
        << editor({.undo = true, .paste = true})
        << page + QStringList{"EditorCanUndo", "EditorCanPaste"};
    QTest::newRow("after undo") << editor({.redo = true}) << page + QStringList{"EditorCanRedo"};
    QTest::newRow("everything") << editor({true, true, true, true, true})
                                << page + QStringList{"EditorCanUndo", "EditorCanRedo",
                                                      "EditorCanCut", "EditorCanCopy",
                                                      "EditorCanPaste"};
  }

  void rules() {
    QFETCH(ActiveWindowState, active);
    QFETCH(QStringList, holding);
    QCOMPARE(rulesHolding(active), holding);
  }
};

// No application object is created, so nothing reached from these tests may need one, as a widget
// would.
QTEST_APPLESS_MAIN(CommandRulesTest)
#include "tst_command_rules.moc"
