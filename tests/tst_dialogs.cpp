// The real dialogs behind the dialogs seam: what the message box and file dialog show and
// what they answer, driven from inside their own event loops.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "platform/dialogs.h"
#include "support/test_main.h"

using namespace tagwright::platform;

namespace {

// Runs once the modal dialog of the given type is up, inside its event loop.
template <typename Dialog>
void whenShown(std::function<void(Dialog*)> act) {
  // A modal dialog blocks its caller, so the hook is armed before the dialog is opened. The timer
  // has no parent and frees itself once it has found its dialog.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // With no modal widget, or one of another type, the cast gives null and the timer simply tries
    // again at the next tick.
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, so one call serves one dialog and a second dialog needs a second
      // call. deleteLater, because this is still inside the timer's own signal.
      timer->stop();
      timer->deleteLater();
      act(dialog);
    }
  });
  timer->start(20);
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void filtersBecomeNameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("web page") << "Web page (*.htm)|*.htm" << QStringList{"Web page (*.htm)"};
    // The label lacks its pattern, so the pattern is added in parentheses, with the semicolon
    // turned into the space Qt expects between patterns.
    QTest::newRow("pattern not shown") << "Pages|*.htm;*.html" << QStringList{"Pages (*.htm *.html)"};
    // Four parts between the bars make two label and pattern pairs. The first label already names
    // its pattern and stays as it is; the second gains "(*.*)".
    QTest::newRow("two entries") << "Web page (*.htm)|*.htm|All files|*.*"
                                 << QStringList{"Web page (*.htm)", "All files (*.*)"};
    // No filter gives an empty list, not a list with one blank entry.
    QTest::newRow("empty") << "" << QStringList{};
  }

  void filtersBecomeNameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(filterToNameFilters(filter), expected);
  }

  void messageBoxShowsWhatWasAskedAndAnswers_data() {
    // The enums travel as ints, which also lets the test use them as array indexes below.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("click");  // the standard button clicked
    QTest::addColumn<int>("answer");
    QTest::newRow("ok, information") << int(MessageButtons::OK) << int(MessageIcon::Information)
                                     << int(QMessageBox::Ok) << int(MessageAnswer::OK);
    QTest::newRow("yes/no, question, No") << int(MessageButtons::YesNo) << int(MessageIcon::Question)
                                          << int(QMessageBox::No) << int(MessageAnswer::No);
    QTest::newRow("yes/no/cancel, Cancel") << int(MessageButtons::YesNoCancel)
                                           << int(MessageIcon::Question) << int(QMessageBox::Cancel)
                                           << int(MessageAnswer::Cancel);
    QTest::newRow("ok, no icon") << int(MessageButtons::OK) << int(MessageIcon::None)
                                 << int(QMessageBox::Ok) << int(MessageAnswer::OK);
  }

  void messageBoxShowsWhatWasAskedAndAnswers() {
    QFETCH(int, buttons);
    QFETCH(int, icon);
    QFETCH(int, click);
    QFETCH(int, answer);
    QString title, text;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons shownButtons;
    // Everything is read before the click, since the click ends the box. Capturing locals by
    // reference works because showMessage does not return until then.
    whenShown<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      shownIcon = box->icon();
      shownButtons = box->standardButtons();
      box->button(QMessageBox::StandardButton(click))->click();
    });
    QtDialogs dialogs;
    const MessageAnswer got = showMessage(dialogs, "Line one\r\nLine two", MessageButtons(buttons),
                                          MessageIcon(icon));
    QCOMPARE(int(got), answer);
    QCOMPARE(title, QString("Tagwright"));
    QCOMPARE(text, QString("Line one\r\nLine two"));
    // Indexed by the value of MessageIcon, so the order here must follow that enum, starting with
    // None at 0. A row with a further icon needs an entry here too.
    const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                       QMessageBox::Question};
    QCOMPARE(shownIcon, icons[icon]);
    // Likewise indexed by MessageButtons: OK, YesNo, YesNoCancel.
    const QMessageBox::StandardButtons sets[] = {
        QMessageBox::Ok, QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel};
    QCOMPARE(shownButtons, sets[buttons]);
  }

  // A message shows its text as it is, however much of it looks like markup.
  void messageBoxShowsMarkupAsText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << "Cannot find <b>x</b>";
    QTest::newRow("list item") << "/tmp/<li>(.*)</li>.htm was changed by another program.";
    QTest::newRow("entity") << "Tom &amp; Jerry<br>";
  }

  void messageBoxShowsMarkupAsText() {
    QFETCH(QString, text);
    // Both start as AutoText, so a box that never came up or a label that was not found fails the
    // comparisons below.
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString shown;
    whenShown<QMessageBox>([&](QMessageBox* box) {
      format = box->textFormat();
      // The name Qt itself gives the label inside a message box; the text format is checked there
      // as well as on the box.
      auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      if (label != nullptr) {
        labelFormat = label->textFormat();
        // What a screen reader reads is what the label shows.
        shown = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
      }
      box->button(QMessageBox::Ok)->click();
    });
    QtDialogs dialogs;
    showMessage(dialogs, text, MessageButtons::OK, MessageIcon::Information);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(labelFormat, Qt::PlainText);
    QCOMPARE(shown, text);
  }

  // Right after a file dialog closes no window of the program is active: the box still
  // belongs to the main window, so it appears over it and not in the middle of the screen.
  void aMessageWithNoActiveWindowBelongsToTheOwner() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Done only after the window is exposed. With no active window to find, the owner set below is
    // the one source left for the box's parent.
    QApplication::setActiveWindow(nullptr);
    QVERIFY(QApplication::activeWindow() == nullptr);
    QWidget* parent = nullptr;
    whenShown<QMessageBox>([&](QMessageBox* box) {
      parent = box->parentWidget();
      box->button(QMessageBox::Ok)->click();
    });
    QtDialogs dialogs;
    dialogs.setOwner(&owner);
    showMessage(dialogs, "Over the program", MessageButtons::OK, MessageIcon::Information);
    QCOMPARE(parent, &owner);
  }

  void saveDialogAddsTheFiltersExtensionAndCancelIsNothing() {
    QTemporaryDir dir;
    QtDialogs dialogs;
    FileDialogRequest request{FileDialogKind::Save, {"Web page (*.htm)|*.htm"},
                              dir.filePath("first.htm"), QString()};
    // The folder is new and holds no index.htm, so no overwrite question interrupts the save.
    request.options.confirmOverwrite = true;
    QString title;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
      title = dialog->windowTitle();
      // The name of the line edit in Qt's own file dialog, so this step depends on that dialog and
      // not a native one being shown.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      // Typed without an extension: the chosen filter, *.htm, turns "index" into "index.htm".
      name->setText("index");
      QTest::keyClick(name, Qt::Key_Return);
    });
    std::optional<QString> chosen = dialogs.chooseFile(request);
    QCOMPARE(title, QString("Save As"));
    QVERIFY(chosen);
    QCOMPARE(*chosen, dir.filePath("index.htm"));

    // The first hook was used up by the save dialog, so the Open dialog gets its own. Rejecting it
    // must give an empty optional.
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    request.kind = FileDialogKind::Open;
    request.options.fileMustExist = request.options.pathMustExist = true;
    QVERIFY(!dialogs.chooseFile(request));
  }

  void commonDialogKeepsTheLastNameAndReportsCancel() {
    // Stands in for the user without any window: it records the request it is given and returns
    // the prepared answer, where an empty one means cancel.
    struct Fake final : Dialogs {
      std::optional<QString> answer;
      FileDialogRequest seen;
      MessageAnswer message(const MessageRequest&) override { return MessageAnswer::OK; }
      std::optional<QString> chooseFile(const FileDialogRequest& r) override {
        seen = r;
        return answer;
      }
      bool choosePrinter(QPrinter&) override { return false; }
    } fake;
    CommonDialog dialog(fake);
    dialog.setCancelIsError(true);
    FileDialogOptions options{"Web page (*.htm)|*.htm", true, true, false};
    fake.answer = "/srv/a.htm";
    QVERIFY(!dialog.showOpen(options));
    QCOMPARE(dialog.fileName(), QString("/srv/a.htm"));
    // 6144 is 4096 + 2048, two bits for the two options set to true; the false one adds nothing.
    QCOMPARE(fake.seen.options.flags(), 6144);
    fake.answer.reset();
    // The name from the earlier Open is offered again as the starting name. As cancel counts as an
    // error here, it comes back as an Error and not as silence.
    std::optional<Error> cancelled = dialog.showSave(options);
    QVERIFY(cancelled && cancelled->number == 32755);
    QCOMPARE(fake.seen.fileName, QString("/srv/a.htm"));
    QCOMPARE(fake.seen.kind, FileDialogKind::Save);
    // A cancel leaves the remembered name as it was.
    QCOMPARE(dialog.fileName(), QString("/srv/a.htm"));
  }
};

// The moc output is included after the class because a Q_OBJECT class defined in a source file
// must be visible to its generated code.
TAGWRIGHT_TEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
