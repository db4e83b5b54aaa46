// The enabling rules of the File and Edit menus and the toolbar, without any window.
#include <QtTest>

#include "app/command_rules.h"

using tagwright::app::ActiveWindowState;
using tagwright::app::commandRules;
using tagwright::app::CommandState;
using Kind = ActiveWindowState::Kind;

Q_DECLARE_METATYPE(ActiveWindowState)

namespace {

// The flags in this order, one letter each: 1 enabled, 0 not.
constexpr bool CommandState::*kFlags[] = {
    &CommandState::close,     &CommandState::save,     &CommandState::saveAs,
    &CommandState::print,     &CommandState::preview,  &CommandState::undo,
    &CommandState::redo,      &CommandState::cut,      &CommandState::copy,
    &CommandState::paste,     &CommandState::selectAll, &CommandState::find,
    &CommandState::findNext,  &CommandState::replace,  &CommandState::gotoLine};
constexpr const char* kHeading = "close save saveAs print preview undo redo cut copy paste "
                                 "selectAll find findNext replace gotoLine";

QString flags(const CommandState& state) {
  QString out;
  for (bool CommandState::*flag : kFlags) out += state.*flag ? QLatin1Char('1') : QLatin1Char('0');
  return out;
}

ActiveWindowState editorState(bool undo, bool redo, bool cut, bool copy, bool paste) {
  return {Kind::Editor, undo, redo, cut, copy, paste};
}

}  // namespace

class CommandRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void rules_data() {
    QTest::addColumn<ActiveWindowState>("active");
    QTest::addColumn<QString>("expected");  // see kHeading

    QTest::newRow("no window") << ActiveWindowState{} << "000000000000000";
    // A browser's own Can-answers never leak into the editing commands.
    QTest::newRow("browser") << ActiveWindowState{Kind::Browser, true, true, true, true, true}
                             << "100000000000000";
    QTest::newRow("new empty page") << editorState(false, false, false, false, false)
                                    << "111110000011111";
    QTest::newRow("selection") << editorState(false, false, true, true, false) << "111110011011111";
    QTest::newRow("after typing") << editorState(true, false, false, false, true)
                                  << "111111000111111";
    QTest::newRow("after undo") << editorState(false, true, false, false, false) << "111110100011111";
    QTest::newRow("everything") << editorState(true, true, true, true, true) << "111111111111111";
  }

  void rules() {
    QFETCH(ActiveWindowState, active);
    QFETCH(QString, expected);
    QVERIFY2(flags(commandRules(active)) == expected,
             qPrintable(QStringLiteral("%1\ngot      %2\nexpected %3")
                            .arg(QLatin1String(kHeading), flags(commandRules(active)), expected)));
  }
};

QTEST_APPLESS_MAIN(CommandRulesTest)
#include "tst_command_rules.moc"
