// Style sheets and scripts as the program's files, in the real main window: saved byte for byte
// as pages are and shown at once by the browser windows of the pages that use them, followed on
// disk, previewed, and recovered after the program ended without saving them.
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include "app/commands.h"
#include "app/recovery.h"
#include "documents/editor_window.h"
#include "documents/file_commands.h"
#include "documents/pages/journal_folder.h"
#include "editor/editor_component.h"
#include "support/browser_window_harness.h"
#include "support/file_bytes.h"
#include "support/journal_check.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorLanguage;
using documents::EditorWindow;
using platform::MessageAnswer;
using testing::kLoadTimeoutMs;
using testing::waitUntil;

namespace {

// With a byte-order mark and Windows line ends, which a save must keep.
const QByteArray kStyle = "\xEF\xBB\xBF" "body { color: rgb(0, 128, 0); }\r\n";
const QByteArray kScript = "document.title = 'Run';\n";

QString colourOf(const QString& rgb) {
  // The title comes before the body.
  return QStringLiteral("!!document.body && getComputedStyle(document.body).color === '%1'")
      .arg(rgb);
}

}  // namespace

class StyleSheetFilesTest : public testing::BrowserWindowHarness {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;

  QString path(const QString& name) const { return dir_->filePath(name); }

  // Opened as a drop or a reference opens it, and settled; null when it did not settle in time.
  [[nodiscard]] EditorWindow* openSource(const QString& name) {
    main_->commands().fileCommands().openSourceFile(path(name));
    EditorWindow* window = documents::asEditor(windows().activeChild());
    if (window == nullptr || !waitUntil([&] { return !window->needSaved(); }, kLoadTimeoutMs))
      return nullptr;
    return window;
  }

  // Replaces the first `old` in the window's text with `now`, as keys would.
  static bool retype(EditorWindow& window, const QString& old, const QString& now) {
    QsciScintilla& text = window.editor().scintillaForTests();
    const qsizetype at = QString::fromUtf8(window.editor().TextBytes()).indexOf(old);
    if (at < 0) return false;
    int line = 0, index = 0;
    text.lineIndexFromPosition(int(at), &line, &index);
    text.setSelection(line, index, line, index + int(old.size()));
    QTest::keyClicks(&text, now);
    return true;
  }

 private slots:
  void initTestCase() { QVERIFY(server_.isListening()); }

  void init() {
    QDir(documents::JournalFolder::standardRoot()).removeRecursively();
    startUp();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(testing::writeFileBytes(
        path("index.htm"), "<!DOCTYPE html><title>Site</title>"
                           "<link rel=\"stylesheet\" href=\"style.css\"><p>text</p>"));
    QVERIFY(testing::writeFileBytes(path("style.css"), kStyle));
    QVERIFY(testing::writeFileBytes(path("app.js"), kScript));
  }

  void cleanup() { tearDown(); }

  // Saved from its editor window, a style sheet keeps its byte-order mark and line ends, and
  // the browser window of the page that uses it shows the change by itself.
  void aSavedStyleSheetShowsInThePageThatUsesIt() {
    BrowserWindow* site = openLoaded(path("index.htm"), "Site");
    QVERIFY(site);
    QVERIFY(waitUntil([&] { return scriptText(site, colourOf("rgb(0, 128, 0)")) == "true"; },
                      kLoadTimeoutMs));
    EditorWindow* sheet = openSource("style.css");
    QVERIFY(sheet);
    QCOMPARE(sheet->editor().Language(), EditorLanguage::Css);
    QVERIFY(retype(*sheet, "0, 128, 0", "255, 0, 0"));
    QVERIFY(sheet->needSaved());
    QVERIFY(main_->commands().save(sheet));
    QCOMPARE(testing::fileBytes(path("style.css")),
             QByteArray("\xEF\xBB\xBF" "body { color: rgb(255, 0, 0); }\r\n"));
    QTRY_VERIFY(!sheet->needSaved());
    QVERIFY2(waitUntil([&] { return scriptText(site, colourOf("rgb(255, 0, 0)")) == "true"; },
                       kLoadTimeoutMs),
             "the page did not show the saved style sheet");
  }

  // Another program rewrites a script that is open without edits: the window follows it, and
  // stays a script's.
  void aScriptFollowsItsFileOnDisk() {
    EditorWindow* script = openSource("app.js");
    QVERIFY(script);
    QCOMPARE(script->editor().Language(), EditorLanguage::JavaScript);
    QSaveFile file(path("app.js"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("let changed = true;\n");
    QVERIFY(file.commit());
    QTRY_COMPARE_WITH_TIMEOUT(script->editor().TextBytes(), QByteArray("let changed = true;\n"),
                              kLoadTimeoutMs);
    QVERIFY(!script->needSaved());
    QCOMPARE(script->editor().Language(), EditorLanguage::JavaScript);
  }

  // View > In Browser saves the style sheet and shows the file, as it shows a page.
  void aStyleSheetIsPreviewedAsAPageIs() {
    EditorWindow* sheet = openSource("style.css");
    QVERIFY(sheet);
    QVERIFY(retype(*sheet, "body", "main"));
    main_->menuItem("mnuView_cmdIB")->trigger();
    QCOMPARE(testing::fileBytes(path("style.css")),
             QByteArray("\xEF\xBB\xBF" "main { color: rgb(0, 128, 0); }\r\n"));
    auto* shown = dynamic_cast<BrowserWindow*>(windows().findBrowser(path("style.css")));
    QVERIFY(shown);
    QVERIFY2(waitUntil([&] {
               return scriptText(shown, "document.body.innerText").startsWith("main { color");
             }, kLoadTimeoutMs),
             qPrintable(scriptText(shown, "document.body.innerText")));
  }

  // A style sheet with edits is in a journal; the next start recovers it as a style sheet, and
  // Save writes it in its own format.
  void aStyleSheetIsRecovered() {
    EditorWindow* sheet = openSource("style.css");
    QVERIFY(sheet);
    QVERIFY(retype(*sheet, "body", "html"));
    main_->journals()->flushAll();
    QCOMPARE(testing::journalFiles().size(), 1);
    main_.reset();

    startUp();
    dialogs_.answerMessage(MessageAnswer::Yes);
    app::offerRecovery(*main_);
    QCOMPARE(dialogs_.asked().size(), 1);
    QVERIFY(dialogs_.asked()[0].text.contains(path("style.css")));
    dialogs_.reset();
    auto* recovered = documents::asEditor(windows().findEditor(path("style.css")));
    QVERIFY(recovered);
    QCOMPARE(recovered->editor().Language(), EditorLanguage::Css);
    QCOMPARE(recovered->editor().TextBytes(), QByteArray("html { color: rgb(0, 128, 0); }\r\n"));
    QVERIFY(recovered->needSaved());
    QVERIFY(main_->commands().save(recovered));
    QCOMPARE(testing::fileBytes(path("style.css")),
             QByteArray("\xEF\xBB\xBF" "html { color: rgb(0, 128, 0); }\r\n"));
    QTRY_VERIFY(!recovered->needSaved());
    QTRY_VERIFY(testing::journalFiles().isEmpty());
  }
};

TAGWRIGHT_TEST_MAIN(StyleSheetFilesTest)
#include "tst_browser_style_sheet_files.moc"
