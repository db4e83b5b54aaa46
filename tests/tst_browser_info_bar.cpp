// The strip a page's questions are asked in, from the keyboard: Enter presses the button that
// has the focus, else the default one, as in a dialog; Escape dismisses.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "browser/info_bar.h"
#include "support/test_main.h"

using namespace tagwright;
using browser::InfoBar;

// The kind column in the data table passes through Qt's meta-type system, in addColumn and again
// in QFETCH, so the enum is declared to it here.
Q_DECLARE_METATYPE(InfoBar::Kind)

class BrowserInfoBarTest : public QObject {
  Q_OBJECT

 private slots:
  // An empty focus leaves the focus where the bar itself puts it; otherwise it is the object name
  // of a child of the bar. The key is held as an int and cast back to Qt::Key when pressed.
  void enterAnswers_data() {
    QTest::addColumn<InfoBar::Kind>("kind");
    QTest::addColumn<QString>("focus");  // what the user tabbed to, if anything
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("answers");
    using K = InfoBar::Kind;
    QTest::newRow("alert") << K::Alert << "" << int(Qt::Key_Return) << "alert accepted";
    QTest::newRow("confirm") << K::Confirm << "" << int(Qt::Key_Return) << "confirm accepted";
    QTest::newRow("confirm, keypad Enter") << K::Confirm << "" << int(Qt::Key_Enter)
                                           << "confirm accepted";
    QTest::newRow("confirm, on Cancel") << K::Confirm << "infoReject" << int(Qt::Key_Return)
                                        << "confirm rejected";
    QTest::newRow("confirm, on the stop box") << K::Confirm << "infoStop" << int(Qt::Key_Return)
                                              << "confirm accepted";
    QTest::newRow("prompt, in its line") << K::Prompt << "" << int(Qt::Key_Return)
                                         << "prompt accepted";
    QTest::newRow("not responding") << K::Unresponsive << "" << int(Qt::Key_Return)
                                    << "unresponsive accepted";
    QTest::newRow("not responding, on Wait") << K::Unresponsive << "infoReject"
                                             << int(Qt::Key_Enter) << "unresponsive rejected";
    QTest::newRow("notice, on Close") << K::Notice << "infoReject" << int(Qt::Key_Return)
                                      << "notice rejected";
    QTest::newRow("Escape") << K::Confirm << "" << int(Qt::Key_Escape) << "confirm rejected";
  }

  void enterAnswers() {
    QFETCH(InfoBar::Kind, kind);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, answers);
    QWidget page;
    page.resize(500, 300);
    InfoBar bar(&page);
    page.show();
    page.activateWindow();
    // focusWidget() below is null until a window of the program is active, so the key would have
    // nowhere to go.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QStringList answered;
    connect(&bar, &InfoBar::answered, this, [&](InfoBar::Kind kind, bool accepted) {
      // Indexed by the enum's value, so the order here must follow InfoBar::Kind. The kind is the
      // signal's own, not the row's: Confirm with false gives "confirm rejected".
      const char* names[] = {"none", "alert", "confirm", "prompt", "unresponsive", "notice"};
      answered << QStringLiteral("%1 %2").arg(names[int(kind)],
                                             accepted ? "accepted" : "rejected");
    });
    if (kind == InfoBar::Kind::Unresponsive)
      bar.askUnresponsive();
    else if (kind == InfoBar::Kind::Notice)
      bar.showNotice(QStringLiteral("Downloads are not allowed."));
    else
      bar.askPage(kind, QStringLiteral("Continue?"), QString(), true);
    // Done after the question is put, so that it overrides any focus the bar took when it opened.
    if (!focus.isEmpty()) bar.findChild<QWidget*>(focus)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // The key is delivered before keyClick returns, so no wait is needed. Comparing with a list of
    // one also fails if the bar answers twice.
    QCOMPARE(answered, QStringList{answers});
    QVERIFY(bar.isHidden());
  }
};

TAGWRIGHT_TEST_MAIN(BrowserInfoBarTest)
#include "tst_browser_info_bar.moc"
