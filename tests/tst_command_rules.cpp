// The enabling rules of the File and Edit menus and the toolbar, without any window.
#include <QtTest>

#include "app/command_rules.h"

using tagwright::app::ActiveWindowState;
using tagwright::app::CommandRules;
using tagwright::app::CommandState;
using Kind = ActiveWindowState::Kind;

Q_DECLARE_METATYPE(ActiveWindowState)
Q_DECLARE_METATYPE(CommandState)

namespace {

ActiveWindowState Editor(bool undo, bool redo, bool cut, bool copy, bool paste) {
  return {Kind::Editor, undo, redo, cut, copy, paste};
}

CommandState EditorCommands(bool undo, bool redo, bool cut, bool copy, bool paste) {
  CommandState s;
  s.close = s.save = s.saveAs = s.print = s.preview = true;
  s.selectAll = s.find = s.findNext = s.replace = s.gotoLine = true;
  s.undo = undo;
  s.redo = redo;
  s.cut = cut;
  s.copy = copy;
  s.paste = paste;
  return s;
}

}  // namespace

class CommandRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void rules_data() {
    QTest::addColumn<ActiveWindowState>("active");
    QTest::addColumn<CommandState>("expected");

    CommandState onlyClose;
    onlyClose.close = true;
    QTest::newRow("no window") << ActiveWindowState{} << CommandState{};
    // A browser's own Can-answers never leak into the editing commands.
    QTest::newRow("browser") << ActiveWindowState{Kind::Browser, true, true, true, true, true}
                             << onlyClose;
    QTest::newRow("new empty page") << Editor(false, false, false, false, false)
                                    << EditorCommands(false, false, false, false, false);
    QTest::newRow("selection") << Editor(false, false, true, true, false)
                               << EditorCommands(false, false, true, true, false);
    QTest::newRow("after typing") << Editor(true, false, false, false, true)
                                  << EditorCommands(true, false, false, false, true);
    QTest::newRow("after undo") << Editor(false, true, false, false, false)
                                << EditorCommands(false, true, false, false, false);
    QTest::newRow("everything") << Editor(true, true, true, true, true)
                                << EditorCommands(true, true, true, true, true);
  }

  void rules() {
    QFETCH(ActiveWindowState, active);
    QFETCH(CommandState, expected);
    QVERIFY(CommandRules(active) == expected);
  }
};

QTEST_APPLESS_MAIN(CommandRulesTest)
#include "tst_command_rules.moc"
