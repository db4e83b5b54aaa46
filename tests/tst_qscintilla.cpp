// Our build of QScintilla (third_party/qscintilla): the pinned version, linked into the program
// in place of Debian's shared library, with the lexers we compile, and with what our patches
// keep of its behaviour.
#include <QFile>
#include <QSignalSpy>

#include <Qsci/qsciglobal.h>
#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "support/editor_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;

class QScintillaBuildTest : public QObject {
  Q_OBJECT

 private slots:
  void thePinnedVersionIsLinkedInAndNoSharedLibraryLoaded() {
    QCOMPARE(QStringLiteral(QSCINTILLA_VERSION_STR), QStringLiteral("2.13.3"));
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("libqscintilla2"), "a shared QScintilla library is loaded");
  }

  void theLexersWeUseAreBuiltAndOtherLanguagesFallBackToNone() {
    EditorComponent editor;
    QCOMPARE(editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETLEXER),
             long(QsciScintillaBase::SCLEX_HTML));
    QsciScintilla other;
    const struct {
      const char* name;
      long lexer;
    } languages[] = {{"hypertext", QsciScintillaBase::SCLEX_HTML},
                     {"xml", QsciScintillaBase::SCLEX_XML},
                     {"phpscript", QsciScintillaBase::SCLEX_PHPSCRIPT},
                     {"css", QsciScintillaBase::SCLEX_CSS},
                     // QScintilla's JavaScript lexer.
                     {"cpp", QsciScintillaBase::SCLEX_CPP},
                     // Left out of the build: Scintilla's fallback, which colours nothing.
                     {"python", QsciScintillaBase::SCLEX_NULL},
                     {"ruby", QsciScintillaBase::SCLEX_NULL}};
    for (const auto& language : languages) {
      other.SendScintilla(QsciScintillaBase::SCI_SETLEXERLANGUAGE, 0UL, language.name);
      QCOMPARE(other.SendScintilla(QsciScintillaBase::SCI_GETLEXER), language.lexer);
    }
  }

  // Patch 0003 counts the caret's column only for a listener: one connected at any time gets
  // the line and the column (tabs expanded) of every move from then on.
  void aListenerHearsEveryCaretMove() {
    std::unique_ptr<EditorComponent> editor = testing::shownEditor();
    QVERIFY(editor);
    editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_SETTABWIDTH, 4UL);
    testing::setText(*editor, QStringLiteral("a\tb\n\tx\ty\n"));
    editor->scintillaForTests().setCursorPosition(1, 1);  // nobody listens yet
    QCoreApplication::processEvents();

    QSignalSpy moves(&editor->scintillaForTests(), &QsciScintilla::cursorPositionChanged);
    editor->scintillaForTests().setCursorPosition(0, 3);
    QTRY_COMPARE(moves.count(), 1);
    QCOMPARE(moves.takeFirst(), (QVariantList{0, 5}));
    editor->scintillaForTests().setCursorPosition(1, 3);
    QTRY_COMPARE(moves.count(), 1);
    QCOMPARE(moves.takeFirst(), (QVariantList{1, 8}));
    // The keys move the caret as well.
    QTest::keyClick(editor->focusProxy(), Qt::Key_Left);
    QTRY_COMPARE(moves.count(), 1);
    QCOMPARE(moves.takeFirst(), (QVariantList{1, 5}));
  }
};

TAGWRIGHT_TEST_MAIN(QScintillaBuildTest)
#include "tst_qscintilla.moc"
