// A page's references checked against the files on disk and the places in pages, following
// what other programs do to the files; Ctrl+click and F12 opening what a reference names; the
// resolution held to the web engine's own. In the real main window, with real files.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWebEnginePage>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "browser/browser_window.h"
#include "documents/editor_window.h"
#include "documents/file_commands.h"
#include "editor/editor_component.h"
#include "editor/html_checker.h"
#include "editor/reference_check.h"
#include "markup/references.h"
#include "platform/settings_store.h"
#include "support/file_bytes.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorWindow;
using documents::HtmlChecker;
using documents::ReferenceCheck;
using platform::MessageAnswer;

namespace {

// Message arguments default to zero, so a query such as the text's length needs none. A pointer
// argument is passed as a long, as the insertion of text below does.
long send(QsciScintilla& text, unsigned int message, unsigned long w = 0, long l = 0) {
  return long(text.SendScintilla(message, w, l));
}

// The marks of the page's references: each marked text with its message.
QMap<QString, QString> marksOf(EditorWindow& window) {
  // Marks give byte offsets, so the marked text is cut from the UTF-8 bytes and converted
  // afterwards; offsets into a QString would drift after the first non-ASCII character.
  QsciScintilla& text = window.editor().scintillaForTests();
  const QByteArray bytes = window.editor().TextBytes();
  QMap<QString, QString> all;
  // The checker's list can hold marks that are not about references, such as one for a stray end
  // tag, so the message text picks out those wanted. The map is keyed by the marked text: two
  // marks on the same text count as one.
  for (const HtmlChecker::Mark& mark : text.findChild<HtmlChecker*>()->marks())
    if (mark.message.contains(QLatin1String(" was not found")))
      all.insert(QString::fromUtf8(bytes.mid(mark.start, mark.end - mark.start)), mark.message);
  return all;
}

// The keys of a QMap come sorted, so a list compared with this must be written in ascending order,
// not in the order of the page.
QStringList markedTexts(EditorWindow& window) { return marksOf(window).keys(); }

// Another program's work on the files.
bool shell(const QString& folder, const QString& command) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  // Waits without a time limit. The event loop of the test does not run meanwhile, so callers have
  // to wait afterwards for the marks to change. A shell that cannot start and a command that fails
  // both give false.
  return process.waitForFinished(-1) && process.exitCode() == 0;
}

}  // namespace

// Each test gets its own temporary folder and a new main window. Tests write their files first,
// open the page with openChecked(), and then compare marks, windows or questions. Marks are
// compared with a waiting macro wherever they are to change after that first check.
class ReferenceCheckTest : public QObject {
  Q_OBJECT
  platform::IniSettingsStore settings_;
  testing::ScriptedDialogs dialogs_;
  // Built with settings_ and dialogs_, so it is declared after them and is destroyed before them.
  std::unique_ptr<app::MainWindow> main_;
  std::unique_ptr<QTemporaryDir> dir_;

  QString path(const QString& name) const { return dir_->filePath(name); }
  void write(const QString& name, const QByteArray& bytes) {
    // Makes the parent folders too, so writing "img/.keep" is also the way to get a folder "img"
    // with no image in it. A failure ends the whole test program, as no test means anything
    // without its files.
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    if (!testing::writeFileBytes(path(name), bytes)) qFatal("no fixture");
  }
  app::MdiChildWindows& windows() { return main_->windows(); }
  EditorWindow* activeEditor() { return documents::asEditor(windows().activeChild()); }

  // The page opened in code view, its references checked once.
  EditorWindow* openChecked(const QString& name) {
    // Opens the page through the program's own command, then takes the window from the active
    // child; null means no editor came up or its check did not finish in time.
    main_->commands().fileCommands().openInCodeView(path(name));
    EditorWindow* window = activeEditor();
    if (window == nullptr) return nullptr;
    auto* check = window->editor().scintillaForTests().findChild<ReferenceCheck*>();
    // The spy hears what is emitted after it is made, so this counts on the check ending later
    // than the open command returns, once wait() runs the event loop.
    QSignalSpy checked(check, &ReferenceCheck::checked);
    if (!checked.wait(testing::kLoadTimeoutMs)) return nullptr;
    return window;
  }

  int count(platform::WindowKind kind) {
    int n = 0;
    // The comparison adds 1 for a window of this kind and 0 for another.
    for (platform::ChildWindow* w : windows().childWindows()) n += w->kind() == kind;
    return n;
  }

 private slots:
  void init() {
    // Cleared before the window is made, so that settings from an earlier test do not reach this
    // one. Assigning dir_ also deletes the folder of the test before.
    testing::clearIniSettings(testing::kApp);
    dialogs_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(testing::showMainWindow(main_, settings_, dialogs_));
  }
  void cleanup() {
    // The window goes first, so that a question asked while it is being destroyed still falls
    // under the check of the answers. The temporary folder is still there at this point.
    main_.reset();
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }

  void missingFilesAndPlacesAreMarked() {
    write("s.css", "");
    write("other.htm", "<h2 id=sec>S</h2>");
    write("img/.keep", "");
    // Not every reference here is missing: s.css exists and is named twice, "#here" finds the id
    // on its own link, and other.htm has "sec". The web address must stay unmarked as well. Of the
    // missing files, those in img have a folder that exists, while sub/deep has none.
    write("page.htm",
          "<!DOCTYPE html><title>T</title><link rel=stylesheet href=s.css>"
          "<img src=\"img/a.png\" srcset=\"img/b.png 2x, s.css 3x\"><a href=\"#here\" id=here>h</a>"
          "<a href=\"#nowhere\">n</a><a href=\"other.htm#sec\">o</a><a href=other.htm#none>x</a>"
          "<a href=\"https://127.0.0.1:9/gone.png\">w</a><a href=\"sub/deep/x.htm\">d</a>"
          "<p style=\"background:url(bg%20one.png)\">p</p>");
    EditorWindow* page = openChecked("page.htm");
    QVERIFY(page);
    const QMap<QString, QString> marks = marksOf(*page);
    const QString folder = QDir::toNativeSeparators(dir_->path());
    // Keys are the references as written, while the paths in the messages are decoded:
    // "bg%20one.png" is looked for as "bg one.png". A single arg() call replaces the lowest
    // numbered marker, here %1, and so leaves the "%20" of that text alone.
    const QMap<QString, QString> expected{
        {"img/a.png", QString("\"img/a.png\" (%1/img/a.png) was not found").arg(folder)},
        {"img/b.png", QString("\"img/b.png\" (%1/img/b.png) was not found").arg(folder)},
        {"#nowhere",
         "\"#nowhere\" was not found: no element of this page has the id or <a name> \"nowhere\""},
        {"other.htm#none", QString("\"other.htm#none\" was not found: no element of "
                                   "%1/other.htm has the id or <a name> \"none\"")
                               .arg(folder)},
        {"sub/deep/x.htm", QString("\"sub/deep/x.htm\" (%1/sub/deep/x.htm) was not found").arg(folder)},
        {"bg%20one.png", QString("\"bg%20one.png\" (%1/bg one.png) was not found").arg(folder)}};
    QCOMPARE(marks, expected);
  }

  // Another program creates, renames and deletes files, and changes a page that is referred
  // to: the marks follow, as soon as the folders' watch tells.
  void marksFollowTheDisk() {
    write("s.css", "");
    write("other.htm", "<h2 id=sec>S</h2>");
    write("img/.keep", "");
    write("page.htm",
          "<link rel=stylesheet href=s.css><img src=\"img/a.png\"><a href=\"sub/deep/x.htm\">d</a>"
          "<a href=other.htm#late>o</a>");
    EditorWindow* page = openChecked("page.htm");
    QVERIFY(page);
    QCOMPARE(markedTexts(*page), (QStringList{"img/a.png", "other.htm#late", "sub/deep/x.htm"}));
    const struct {
      const char* command;
      QStringList marked;
    } steps[] = {
        {"touch img/a.png", {"other.htm#late", "sub/deep/x.htm"}},
        {"mv s.css t.css", {"other.htm#late", "s.css", "sub/deep/x.htm"}},
        {"mv t.css s.css", {"other.htm#late", "sub/deep/x.htm"}},
        {"mkdir -p sub/deep && echo x > sub/deep/x.htm", {"other.htm#late"}},
        {"rm img/a.png", {"img/a.png", "other.htm#late"}},
        {"echo '<p id=late>' >> other.htm", {"img/a.png"}},
        {"rm -r sub", {"img/a.png", "sub/deep/x.htm"}},
    };
    // The steps build on each other: each list is the state after all the commands so far, in
    // sorted order. So img/a.png leaves the list with the first step, returns when it is removed,
    // and is still there at the end.
    for (const auto& step : steps) {
      QElapsedTimer took;
      took.start();
      QVERIFY2(shell(dir_->path(), step.command), step.command);
      QTRY_COMPARE(markedTexts(*page), step.marked);
      // The time is only logged. It includes running the shell command, since the timer starts
      // before it.
      qInfo("%s: marks followed in %lld ms", step.command, took.elapsed());
    }
  }

  // After edits before, inside, at the ends of and across marks, the marks are where a check
  // of the whole text afresh puts them.
  void marksMovedByEditsAreWhereAFreshCheckPutsThem() {
    write("there.png", "");
    write("page.htm", "<!DOCTYPE html><title>T</title><img src=a.png><img src=there.png>"
                      "<a href=\"#x\">x</a><p></div><img src=b.png><a href=\"#y\" id=y>y</a>");
    EditorWindow* page = openChecked("page.htm");
    QVERIFY(page);
    QsciScintilla& text = page->editor().scintillaForTests();
    auto* check = text.findChild<ReferenceCheck*>();
    // Takes all marks of the checker, not just those of references, and then the target at each
    // byte of the text. Start, end and message all enter the list, so a mark one byte too long
    // makes a difference, and so does a link target that has not moved with its text.
    auto marks = [&] {
      QList<QPair<long, QString>> all;
      for (const HtmlChecker::Mark& mark : text.findChild<HtmlChecker*>()->marks())
        all << qMakePair(mark.start, QString::number(mark.end) + mark.message);
      for (long at = 0; at < send(text, QsciScintillaBase::SCI_GETLENGTH); ++at)
        if (!check->targetAt(at).isEmpty())
          all << qMakePair(at, check->targetAt(at).toString());
      return all;
    };
    auto checked = [&](auto&& change) {
      // The spy is in place before the change is made, so a check that ends during the change is
      // recorded, though wait() still needs one emitted after it starts.
      QSignalSpy spy(check, &ReferenceCheck::checked);
      change();
      return spy.wait(testing::kLoadTimeoutMs);
    };
    const QByteArray original = page->editor().TextBytes();
    // Offsets into the original text, though the edits below add up and the text is not put back
    // between them. "a.png" starts at byte 40; after "<p>" goes in front it starts at 43, so the
    // edit at a + 3 lands exactly on its start, and the next, at 40, splits the word "src". The
    // first five edits add 6 bytes and remove 6, so b is right again for the sixth, which cuts
    // from the end of "</div>" into "b.png". The last goes in just before the final "</a>".
    const long a = long(original.indexOf("a.png"));
    const long b = long(original.indexOf("b.png"));
    const struct {
      long at;
      long removed;
      const char* inserted;
    } edits[] = {{0, 0, "<p>"},          {a + 3, 0, "x"},  {a, 0, "z"},     {a + 7, 0, "w"},
                 {a - 2, 6, ""},         {b - 10, 12, "q"}, {b, 0, "<img src=c.png>"},
                 {long(original.size()), 0, "<a href=\"#nope\">"}};
    for (const auto& edit : edits) {
      QVERIFY(checked([&] {
        // Deletion and insertion are sent together, before the event loop runs again, and the wait
        // that follows covers both.
        send(text, QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(edit.at),
             edit.removed);
        send(text, QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(edit.at),
             reinterpret_cast<long>(edit.inserted));
      }));
      // Must be taken before the text is set again: this is the state the edit left, and the next
      // line replaces it. Setting the same bytes makes the whole text be checked anew, which is
      // also where the next edit starts from.
      const auto moved = marks();
      QVERIFY(checked([&] { page->editor().SetTextBytes(page->editor().TextBytes()); }));
      QCOMPARE(moved, marks());
    }
  }

  // A #fragment into a page open here is looked up in what the page says now.
  void fragmentsOfOpenPagesAreReadFromTheirText() {
    write("other.htm", "<h2 id=old>S</h2>");
    write("page.htm", "<a href=\"other.htm#fresh\">o</a><a href=\"other.htm#old\">p</a>");
    EditorWindow* other = openChecked("other.htm");
    QVERIFY(other);
    // The file on disk still has the id "old" and the editor now has "fresh". Reading the disk
    // would mark the opposite link, so the one mark expected tells the two sources apart.
    other->editor().SetTextBytes("<h2 id=fresh>S</h2>");
    EditorWindow* page = openChecked("page.htm");
    QVERIFY(page);
    QTRY_COMPARE(markedTexts(*page), QStringList{"other.htm#old"});
  }

  // Ctrl+click on each kind of reference, or F12 in it, opens what it names, and the message
  // on hover says so.
  void ctrlClickAndF12OpenWhatAReferenceNames_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("opened");
    const int editor = int(platform::WindowKind::Editor);
    const int browser = int(platform::WindowKind::Browser);
    // Five references, each by key and by mouse. Pages, style sheets and scripts are to open in an
    // editor window, images and web addresses in a browser window.
    for (const bool byKey : {false, true}) {
      const char* how = byKey ? "F12" : "Ctrl+click";
      QTest::addRow("page, %s", how) << "other.htm" << byKey << editor << "other.htm";
      QTest::addRow("style sheet, %s", how) << "css/s.css" << byKey << editor << "css/s.css";
      QTest::addRow("script, %s", how) << "j.js" << byKey << editor << "j.js";
      QTest::addRow("image, %s", how) << "i.png" << byKey << browser << "i.png";
      QTest::addRow("web address, %s", how)
          << "http://127.0.0.1:9/x.htm" << byKey << browser << "http://127.0.0.1:9/x.htm";
    }
  }
  void ctrlClickAndF12OpenWhatAReferenceNames() {
    QFETCH(QString, reference);
    QFETCH(bool, byKey);
    QFETCH(int, kind);
    QFETCH(QString, opened);
    write("other.htm", "<p>o</p>");
    write("css/s.css", "p{}");
    write("j.js", "");
    write("i.png", "");
    const QByteArray before = "<p>x</p><a href=\"";
    write("page.htm", before + reference.toUtf8() + "\">r</a>");
    EditorWindow* page = openChecked("page.htm");
    QVERIFY(page);
    QsciScintilla& text = page->editor().scintillaForTests();
    // The text before the reference is 17 bytes long, so this is byte 19, two characters into the
    // reference, clear of the quote and the first letter.
    const long inside = long(before.size()) + 2;
    // Scintilla gives the top of the line as y; the 4 pixels more bring the point down into the
    // text. The same point serves the hover and the clicks.
    const QPoint at(int(send(text, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, inside)),
                    int(send(text, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, inside)) + 4);
    // The tooltip event is sent straight to the viewport, so the test does not depend on a resting
    // mouse or on the tooltip delay.
    QHelpEvent hover(QEvent::ToolTip, at, text.viewport()->mapToGlobal(at));
    QApplication::sendEvent(text.viewport(), &hover);
    QVERIFY2(QToolTip::text().contains("Ctrl+click or F12 opens"), qPrintable(QToolTip::text()));
    const int windowsBefore = count(platform::WindowKind(kind));
    if (byKey) {
      // F12 acts on the reference the caret is in, so the caret is moved there first; the click
      // brings its own position.
      send(text, QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(inside));
      QTest::keyClick(&text, Qt::Key_F12);
    } else {
      QTest::mouseClick(text.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    }
    QTRY_COMPARE(count(platform::WindowKind(kind)), windowsBefore + 1);
    platform::ChildWindow* shown = windows().activeChild();
    QVERIFY(shown);
    QCOMPARE(int(shown->kind()), kind);
    // A web address is compared as it stands, a file name as a path in the temporary folder. An
    // editor must show exactly that path; for a browser window it is enough that its identity
    // comes to contain the file name, "x.htm" for the web address.
    const QString expected = opened.startsWith("http") ? opened : QDir::cleanPath(path(opened));
    if (kind == int(platform::WindowKind::Editor))
      QCOMPARE(documents::asEditor(shown)->page().filePath(), expected);
    else
      QTRY_VERIFY2(shown->identity().contains(QFileInfo(expected).fileName()),
                   qPrintable(shown->identity()));
    // The page once more: the window that shows it comes to the front, no other opens.
    if (opened == "other.htm") {
      windows().activate(page);
      const int editors = count(platform::WindowKind::Editor);
      // Clicked with the mouse in the F12 row too. The window count and the active window are
      // compared without waiting, so the existing window has to come forward within the click.
      QTest::mouseClick(text.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
      QCOMPARE(count(platform::WindowKind::Editor), editors);
      QCOMPARE(windows().activeChild(), shown);
    }
  }

  // A reference to a file that is not there offers to make it, empty; No makes nothing.
  void aMissingFileIsMadeWhenTheUserSaysSo() {
    // The folder "new" does not exist either, so making the first file takes making its folder as
    // well.
    write("page.htm", "<link rel=stylesheet href=\"new/n.css\"><a href=\"p.htm\">p</a>");
    EditorWindow* page = openChecked("page.htm");
    QVERIFY(page);
    QsciScintilla& text = page->editor().scintillaForTests();
    const QByteArray bytes = page->editor().TextBytes();
    for (const QByteArray& name : {QByteArray("new/n.css"), QByteArray("p.htm")}) {
      const long inside = long(bytes.indexOf(name)) + 1;
      send(text, QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(inside));
      const int editors = count(platform::WindowKind::Editor);
      // The answer is queued before the key press that brings up the question. No comes first,
      // while the file is still missing, so that the same key can ask again for Yes.
      dialogs_.answerMessage(MessageAnswer::No);
      QTest::keyClick(&text, Qt::Key_F12);
      QCOMPARE(dialogs_.asked().constLast().text,
               QDir::toNativeSeparators(path(name)) +
                   " was not found.\r\nWould you like to create it, empty?");
      QVERIFY(!QFileInfo::exists(path(name)));
      dialogs_.answerMessage(MessageAnswer::Yes);
      QTest::keyClick(&text, Qt::Key_F12);
      QTRY_COMPARE(count(platform::WindowKind::Editor), editors + 1);
      QCOMPARE(QFileInfo(path(name)).size(), 0);
      QCOMPARE(activeEditor()->page().filePath(), path(name));
      // The file just made has the active window now; the page is brought back for the next
      // reference and for the marks below.
      windows().activate(page);
    }
    // Made, they are marked no more.
    QTRY_COMPARE(markedTexts(*page), QStringList());
  }

  // The web engine resolves the references of a page as the check does.
  void resolvedAsTheWebEngineResolves() {
    // A space and a non-ASCII letter in the folder's name put the encoding of the page's own
    // address to the test too. The page is not written to disk: resolving needs just its address.
    const QString folder = path("d ï/sub");
    QDir().mkpath(folder);
    const QString pageFile = folder + "/page.htm";
    const QStringList references{"a.htm", "../up/b.png", "/abs/c.js", "./x/../d.css?q=1#f",
                                 "%41%20e.png", "naïve ü.png", "日本.htm", "#frag", "?only",
                                 "a\\b.png", ".%2e/g.png"};
    for (const bool withBase : {false, true}) {
      // The base is relative itself, so it is resolved against the page first and the references
      // then against the result: "a.htm" names a file in "sub" without it and one in "other" with
      // it.
      QString html = withBase ? "<base href=\"../other/\">" : "";
      for (const QString& reference : references)
        html += QString("<a href=\"%1\">a</a>").arg(reference.toHtmlEscaped());
      html += "<div style=\"background-image:url('s p.png')\"></div>";
      const QByteArray utf8 = html.toUtf8();
      // A view of the bytes in utf8, which must stay unchanged as long as the text is in use.
      const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
      const markup::PageReferences page = markup::references(text, markup::parse(text));
      const std::string pageUrl = QUrl::fromLocalFile(pageFile).toEncoded().toStdString();
      std::string base = pageUrl;
      if (page.base) base = markup::resolveFileUrl(*page.base, pageUrl)->href;
      // The engine writes some characters plain that the URL standard leaves encoded
      // ("%41" as "A"): the files named are compared.
      QStringList ours;
      for (const markup::Reference& reference : page.references)
        ours << QString::fromStdString(
            markup::percentDecoded(markup::resolveFileUrl(reference.written, base)->href));

      QWebEnginePage engine;
      QSignalSpy loaded(&engine, &QWebEnginePage::loadFinished);
      engine.setHtml(html, QUrl::fromLocalFile(pageFile));
      QVERIFY(loaded.wait(testing::kLoadTimeoutMs));
      QVariant answer;
      // The script's result arrives later, through a callback that writes to these locals by
      // reference. The flag tells an answer that is empty from one that has not come yet.
      bool answered = false;
      // The href property and the computed style both give resolved addresses. The image is taken
      // out of its url("...") and put after the links, the order in which the page has them.
      engine.runJavaScript(
          "[...document.links].map(a => a.href).concat([getComputedStyle("
          "document.querySelector('div')).backgroundImage.replace(/^url\\(\"|\"\\)$/g, '')])",
          [&](const QVariant& result) {
            answer = result;
            answered = true;
          });
      QTRY_VERIFY(answered);
      QStringList theirs;
      for (const QString& href : answer.toStringList())
        theirs << QString::fromStdString(markup::percentDecoded(href.toStdString()));
      // Compared as lists, so a reference that is left out, found twice or out of order fails as
      // well as one resolved differently.
      QCOMPARE(ours, theirs);
    }
  }
};

TAGWRIGHT_TEST_MAIN(ReferenceCheckTest)
#include "tst_reference_check.moc"
