// The HTML editing component's files: read and written byte for byte in their encodings and
// line endings, new lines typed as the file has them, and opens and saves that fail.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

#include <sys/stat.h>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "documents/pages/text_codec.h"
#include "platform/keyboard_indicators.h"
#include "support/as_nobody.h"
#include "support/editor_harness.h"
#include "support/file_bytes.h"
#include "support/test_main.h"
#include "support/fixtures.h"

using namespace tagwright;
using documents::EditorComponent;
using documents::LineEnding;
using testing::setText;
using testing::shownEditor;

// Follows bytes from disk through decoding into the editor, which hands its text out as UTF-8, and
// back through encoding to disk, and compares the two ends byte for byte. The page's format
// carries encoding, byte order mark and line ending from the open to the save, so it has to
// survive in between. Opens and saves return an optional error, where nullopt is success; after a
// failure the tests check that the old file or the old text is still there. Fixtures that get
// saved are first copied to a temporary folder.
class EditorFilesTest : public QObject {
  Q_OBJECT

 private slots:
  // Tests here type at the start or in the middle of text and expect it to be pushed along. With
  // overwrite on, the typed characters would replace it.
  void init() { platform::KeyboardIndicators::instance().setInsertMode(true); }

  // Only the labels of the web's encoding table count: the converter library knows encodings
  // (EBCDIC, UTF-7, SCSU) in which markup is not ASCII, and a page declaring one is read as a
  // browser reads it. Bytes in are bytes out either way.
  void pageLabelsAreThoseOfTheWeb_data() {
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("text");  // not UTF-8, so that the label decides
    QTest::addColumn<QByteArray>("encoding");
    // The byte E9 followed by "<" is not valid UTF-8, so the page cannot pass as that. With a
    // label that does not count, what remains is windows-1252.
    for (const char* label : {"cp037", "ibm500", "ibm-1047", "ebcdic-cp-us", "scsu", "utf-7",
                              "utf-32", "x-no-such-thing"})
      QTest::newRow(label) << QByteArray(label) << QByteArray("caf\xE9") << QByteArray("windows-1252");
    QTest::newRow("koi8-r") << QByteArray("koi8-r") << QByteArray("\xE9") << QByteArray("KOI8-R");
    // The label is matched whatever its case, and the format gets the encoding's main name instead
    // of the alias in the page.
    QTest::newRow("latin2") << QByteArray("Latin2") << QByteArray("\xE9") << QByteArray("ISO-8859-2");
    QTest::newRow("cp1251") << QByteArray("cp1251") << QByteArray("\xE9") << QByteArray("windows-1251");
    // This row needs a complete two-byte character, as a single E9 before "<" would not be valid
    // in EUC-JP.
    QTest::newRow("x-euc-jp") << QByteArray("x-euc-jp") << QByteArray("\xB0\xA1") << QByteArray("EUC-JP");
  }
  void pageLabelsAreThoseOfTheWeb() {
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoding);
    const QByteArray page = "<html><head><meta charset=\"" + label + "\"></head><p>" + text + "</p>\n";
    const documents::DecodedText decoded = documents::decodeText(page);
    QCOMPARE(decoded.format.encoding, encoding);
    // The markup must still be readable as ASCII after decoding, which it would not be if an
    // EBCDIC label had been followed.
    QVERIFY(decoded.utf8.contains("<p>"));
    QByteArray back;
    // encodeText returns an error or nothing and puts the bytes into its last argument, hence the
    // negation for success.
    QVERIFY(!documents::encodeText(decoded.utf8, decoded.format, &back));
    QCOMPARE(back, page);
    // A label from a meta that names UTF-16 means UTF-8.
    QCOMPARE(documents::encodingForLabel("UTF-16LE"), std::optional<QByteArray>("UTF-8"));
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<int>("lineEnding");
    QTest::addColumn<QString>("contains");  // a piece of the text as it must be shown

    const int crlf = int(LineEnding::CRLF), lf = int(LineEnding::LF), cr = int(LineEnding::CR);
    // The sample has characters of two, three and four bytes in UTF-8.
    QTest::newRow("utf-8") << "utf8.htm" << QByteArray("UTF-8") << QByteArray() << lf
                           << QString::fromUtf8("caf\u00e9 \u2014 \u5b57 \U0001F600");
    // The mark is kept in the format, apart from the text, and has to be written back on saving.
    QTest::newRow("utf-8 with bom") << "utf8-bom.htm" << QByteArray("UTF-8")
                                    << QByteArray("\xEF\xBB\xBF") << crlf
                                    << QString::fromUtf8("Na\u00efve");
    // The last character lies outside the basic plane, so in UTF-16 it is a surrogate pair that
    // must be joined on reading and split again on writing.
    QTest::newRow("utf-16le with bom") << "utf16le-bom.htm" << QByteArray("UTF-16LE")
                                       << QByteArray("\xFF\xFE") << crlf
                                       << QString::fromUtf8("\u5b57 \U0001F600");
    QTest::newRow("utf-16be with bom") << "utf16be-bom.htm" << QByteArray("UTF-16BE")
                                       << QByteArray("\xFE\xFF") << lf
                                       << QString::fromUtf8("\u5b57 \U0001F600");
    // The euro sign, the dash and the curly quotes have bytes between 80 and 9F, where ISO-8859-1
    // has control characters. They show that it is windows-1252 that was used.
    QTest::newRow("windows-1252") << "windows-1252.htm" << QByteArray("windows-1252")
                                  << QByteArray() << crlf
                                  << QString::fromUtf8("\u20ac5 \u2013 caf\u00e9 \u201cquoted\u201d");
    QTest::newRow("meta charset shift_jis") << "meta-shift_jis.htm" << QByteArray("Shift_JIS")
                                            << QByteArray() << lf
                                            << QString::fromUtf8("\u3053\u3093\u306b\u3061\u306f");
    QTest::newRow("http-equiv euc-jp") << "meta-euc-jp.htm" << QByteArray("EUC-JP")
                                       << QByteArray() << crlf
                                       << QString::fromUtf8("\u6771\u4eac\u3068\u5927\u962a");
    QTest::newRow("meta charset iso-8859-15") << "meta-iso-8859-15.htm"
                                              << QByteArray("ISO-8859-15") << QByteArray() << lf
                                              << QString::fromUtf8("\u20ac \u0160\u0161");
    QTest::newRow("crlf") << "crlf.htm" << QByteArray("UTF-8") << QByteArray() << crlf
                          << "<p>one</p>\r\n";
    QTest::newRow("lf") << "lf.htm" << QByteArray("UTF-8") << QByteArray() << lf
                        << "<p>one</p>\n";
    QTest::newRow("cr") << "cr.htm" << QByteArray("UTF-8") << QByteArray() << cr
                        << "<p>one</p>\r<p>";
    // The format names one line ending, but the text keeps its own: the lone carriage return must
    // still be there, or the save could not give back the same bytes.
    QTest::newRow("mixed") << "mixed.htm" << QByteArray("UTF-8") << QByteArray() << crlf
                           << "<p>two</p>\r<p>three";
    // The length is given because the string would otherwise end at the zero byte: 6 + 1 + 5 = 12.
    QTest::newRow("nul bytes") << "nul.htm" << QByteArray("UTF-8") << QByteArray() << lf
                               << QString::fromUtf8("before\0after", 12);
    // Bytes invalid in the encoding they claim are kept all the same.
    QTest::newRow("meta utf-8, invalid bytes") << "meta-utf8-invalid.htm"
                                               << QByteArray("windows-1252") << QByteArray() << lf
                                               << QString::fromUtf8("caf\u00e9 \u00ff\u00fe");
    // A byte order mark that the rest of the file contradicts is treated as text. Its bytes EF BB
    // BF show as three characters, and the mark in the format stays empty.
    QTest::newRow("utf-8 bom, invalid bytes") << "bom-utf8-invalid.htm"
                                              << QByteArray("windows-1252") << QByteArray() << lf
                                              << QString::fromUtf8("\u00ef\u00bb\u00bf<p>caf\u00e9");
    // The bytes 82 A0 would be one Japanese character in Shift_JIS. Since the page as a whole does
    // not decode, they show as two characters of windows-1252.
    QTest::newRow("meta shift_jis, invalid bytes") << "meta-shift_jis-invalid.htm"
                                                   << QByteArray("windows-1252") << QByteArray()
                                                   << lf << QString::fromUtf8("<p>\u201a\u00a0");
    // Bytes that decode but would be written back as other bytes are kept the same way: the
    // converters map some characters from two places (NEC and IBM duplicates in the Japanese
    // encodings, a few in Big5) and write them back to one, a lone surrogate cannot pass
    // through UTF-8, and a last odd byte of UTF-16 decodes to nothing.
    const QByteArray cp1252("windows-1252");
    QTest::newRow("meta shift_jis, a NEC duplicate")
        << "meta-shift_jis-nec.htm" << cp1252 << QByteArray() << lf
        << QString::fromUtf8("<p>\u201a\u00a0 \u2021\u0161");
    QTest::newRow("meta euc-jp, a NEC duplicate")
        << "meta-euc-jp-nec.htm" << cp1252 << QByteArray() << lf
        << QString::fromUtf8("<p>\u00a4\u00a2 \u00ad\u00fa");
    QTest::newRow("meta big5, a duplicate")
        << "meta-big5-duplicate.htm" << cp1252 << QByteArray() << lf
        << QString::fromUtf8("<p>\u00a4Q \u00a2\u00cc");
    // The length counts UTF-8 bytes, not characters: the three accented letters take two each, and
    // with the eight ASCII and zero bytes that makes 14. In the file, 00 D8 is the first half of a
    // surrogate pair with no second half after it.
    QTest::newRow("utf-16le bom, a lone surrogate")
        << "utf16le-bom-lone-surrogate.htm" << cp1252 << QByteArray() << lf
        << QString::fromUtf8("\u00ff\u00fe<\0p\0>\0\0\u00d8<", 14);
    // Here DC 00 is a second half with no first. Again 13 is the length in UTF-8 bytes: three
    // letters of two bytes and seven single ones.
    QTest::newRow("utf-16be bom, a lone surrogate")
        << "utf16be-bom-lone-surrogate.htm" << cp1252 << QByteArray() << lf
        << QString::fromUtf8("\u00fe\u00ff\0<\0p\0>\u00dc\0", 13);
    // The final "!" is half of a UTF-16 unit. Decoded as UTF-16 it would vanish, and the saved
    // file would be a byte short.
    QTest::newRow("utf-16le bom, an odd byte at the end")
        << "utf16le-bom-odd-length.htm" << cp1252 << QByteArray() << lf
        << QString::fromUtf8(">\0\n\0!", 5);
  }

  void roundTrip() {
    QFETCH(QString, file);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bom);
    QFETCH(int, lineEnding);
    QFETCH(QString, contains);
    QTemporaryDir dir;
    const QByteArray original = testing::fileBytes(testing::fixture("editor", file));
    const QString path = dir.filePath(file);
    // The save below goes to the same path it was opened from, so it must be a copy and not the
    // fixture.
    QVERIFY(testing::writeFileBytes(path, original));

    EditorComponent editor;
    QSignalSpy changes(&editor, &EditorComponent::Change);
    QCOMPARE(editor.OpenFile(path), std::nullopt);
    QVERIFY(changes.count() > 0);
    QCOMPARE(editor.page().format().encoding, encoding);
    QCOMPARE(editor.page().format().bom, bom);
    QCOMPARE(int(editor.page().format().lineEnding), lineEnding);
    // On failure the whole text is printed, as the comparison alone would only say false.
    QVERIFY2(QString::fromUtf8(editor.TextBytes()).contains(contains),
             qPrintable(QString::fromUtf8(editor.TextBytes())));
    QVERIFY(!editor.CanUndo());

    // Saved without an edit, to the same file and to another: the same bytes.
    QCOMPARE(editor.SaveFile(path), std::nullopt);
    // Compared as hex so that a difference in invisible or invalid bytes can be read in the
    // failure message.
    QCOMPARE(testing::fileBytes(path).toHex(' '), original.toHex(' '));
    const QString copy = dir.filePath(QStringLiteral("copy.htm"));
    QCOMPARE(editor.SaveFile(copy), std::nullopt);
    // Saving once must not change the format held by the page, or this second save would differ
    // from the first.
    QCOMPARE(testing::fileBytes(copy).toHex(' '), original.toHex(' '));

    // The same text comes back when the saved file is opened again.
    EditorComponent again;
    QCOMPARE(again.OpenFile(copy), std::nullopt);
    QCOMPARE(again.TextBytes(), editor.TextBytes());
    // Comparing text alone would miss a lost byte order mark or another encoding that happens to
    // show the same characters.
    QCOMPARE(again.page().format(), editor.page().format());
  }

  void newLinesTypedUseTheFilesEnding_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("newLine");
    QTest::newRow("crlf") << "crlf.htm" << QByteArray("\r\n");
    QTest::newRow("lf") << "lf.htm" << QByteArray("\n");
    QTest::newRow("cr") << "cr.htm" << QByteArray("\r");
    // The most frequent ending in the file is the one used for new lines, though the file also has
    // others.
    QTest::newRow("mixed, mostly crlf") << "mixed.htm" << QByteArray("\r\n");
  }

  void newLinesTypedUseTheFilesEnding() {
    QFETCH(QString, file);
    QFETCH(QByteArray, newLine);
    auto editor = shownEditor();
    QVERIFY(editor);
    QCOMPARE(editor->OpenFile(testing::fixture("editor", file)), std::nullopt);
    const QByteArray before = editor->TextBytes();
    // At the very start there is no indent to copy, so the text must grow by the line ending and
    // nothing else.
    editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    QTest::keyClick(editor->focusProxy(), Qt::Key_Return);
    QCOMPARE(editor->TextBytes(), newLine + before);
  }

  void newPageIsUtf8WithLf() {
    QTemporaryDir dir;
    auto editor = shownEditor();
    QVERIFY(editor);
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("<p>"));
    // keyClicks works with ASCII characters, so the accented letter is sent as the text of a key
    // event without a key code.
    QTest::sendKeyEvent(QTest::Click, editor->focusProxy(), Qt::Key_unknown, QString::fromUtf8("\u00e9"),
                        Qt::NoModifier);
    QTest::keyClick(editor->focusProxy(), Qt::Key_Return);
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("x"));
    const QString path = dir.filePath(QStringLiteral("new.htm"));
    QCOMPARE(editor->SaveFile(path), std::nullopt);
    // Only "<p>" was typed: the editor added "</p>" itself and left the caret between the two. The
    // page gets no byte order mark, and no line break is added at its end.
    QCOMPARE(testing::fileBytes(path), QByteArray("<p>\xC3\xA9\nx</p>"));
  }

  void characterTheEncodingCannotHold() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    const QByteArray original = testing::fileBytes(testing::fixture("editor", QStringLiteral("windows-1252.htm")));
    QVERIFY(testing::writeFileBytes(path, original));
    EditorComponent editor;
    QCOMPARE(editor.OpenFile(path), std::nullopt);
    // Line 2 is "<body>": the character goes in at its fourth column.
    editor.scintillaForTests().setCursorPosition(1, 3);
    // The line becomes "<bo", the new character, then "dy>". Windows-1252 has no byte for it.
    editor.scintillaForTests().insert(QString::fromUtf8("\u5b57"));
    const std::optional<platform::Error> error = editor.SaveFile(path);
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EILSEQ);
    QVERIFY2(error->description.contains(QStringLiteral("U+5B57")), qPrintable(error->description));
    QVERIFY(error->description.contains(QStringLiteral("line 2, column 4")));
    QVERIFY(error->description.contains(QStringLiteral("windows-1252")));
    // The text must be encoded in full before the file is opened for writing; otherwise the
    // failure would leave it cut short.
    QCOMPARE(testing::fileBytes(path), original);
    // Nothing was written anywhere else either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.htm"});
    // A character the encoding holds saves.
    editor.Undo();
    editor.scintillaForTests().insert(QString::fromUtf8("\u00e9\u20ac"));
    QCOMPARE(editor.SaveFile(path), std::nullopt);
    // The two characters are the single bytes E9 and 80. The literal is split because "d" is a hex
    // digit and would be read as part of the escape before it.
    QVERIFY(testing::fileBytes(path).contains("<bo\xE9\x80" "dy>"));
  }

  void saveFailuresLeaveTheOldFile() {
    QTemporaryDir dir;
    // The folder must be reachable by the user the save runs as.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/page.htm");
    QVERIFY(testing::writeFileBytes(path, "old content"));
    // Anyone may write the file itself, so in the first part the refusal can only come from the
    // folder.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    // The folder can be entered and listed, but no entry can be added to it or removed.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);

    EditorComponent editor;
    setText(editor, QStringLiteral("new content"));
    std::optional<platform::Error> error;
    {
      // The other user is in force only within this block; the checks after it run as the user who
      // started the test.
      testing::AsNobody nobody;
      // The folder may not be written, but the file may: no new file can be made, and none is.
      error = editor.SaveFile(dir.filePath(QStringLiteral("locked/other.htm")));
    }
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EACCES);
    QCOMPARE(error->description, platform::Error::fromErrno(EACCES).description);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"page.htm"});
    QCOMPARE(testing::fileBytes(path), QByteArray("old content"));

    // A read-only file is refused.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    // The folder is now open to all. Replacing a file by renaming needs only the folder's
    // permission, so a save done that way would succeed unless the file's own mode is looked at as
    // well.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    {
      testing::AsNobody nobody;
      error = editor.SaveFile(path);
    }
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EACCES);
    QCOMPARE(testing::fileBytes(path), QByteArray("old content"));

    // A folder that is not there, and a path that is a folder.
    error = editor.SaveFile(dir.filePath(QStringLiteral("missing/page.htm")));
    QVERIFY(error.has_value());
    // A save does not create missing folders on the way.
    QCOMPARE(error->number, ENOENT);
    error = editor.SaveFile(folder);
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EISDIR);
  }

  void openFailures() {
    QTemporaryDir dir;
    EditorComponent editor;
    // Text to lose: a failed open must not empty the editor before it knows that it has something
    // to put in.
    setText(editor, QStringLiteral("kept"));
    std::optional<platform::Error> error = editor.OpenFile(dir.filePath(QStringLiteral("no.htm")));
    QVERIFY(error.has_value());
    QCOMPARE(error->number, ENOENT);
    QCOMPARE(error->description, platform::Error::fromErrno(ENOENT).description);
    // On POSIX systems a folder can be opened for reading and fails only when it is read, so this
    // failure may come later than that of a missing file.
    error = editor.OpenFile(dir.path());
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EISDIR);
    QCOMPARE(editor.TextBytes(), QByteArray("kept"));
  }

  void saveKeepsPermissionsAndLinks() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.htm"));
    const QString link = dir.filePath(QStringLiteral("link.htm"));
    QVERIFY(testing::writeFileBytes(target, "<p>old</p>\r\n"));
    // A mode that differs from the usual ones of new files, 0644 and 0600, so that a file made
    // afresh would be noticed.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    // The link names its target relative to its own folder.
    QVERIFY(QFile::link(QStringLiteral("real.htm"), link));

    EditorComponent editor;
    QCOMPARE(editor.OpenFile(link), std::nullopt);
    editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    editor.scintillaForTests().insert(QStringLiteral("<p>new</p>\r\n"));
    QCOMPARE(editor.SaveFile(link), std::nullopt);

    // Renaming a new file onto the link's path would have replaced the link with an ordinary file
    // and left the target with its old text.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(testing::fileBytes(target), QByteArray("<p>old</p>\r\n<p>new</p>\r\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    QCOMPARE(st.st_mode & 07777, 0640u);
    // Just the file and the link: no backup and no temporary file stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
  }
};

TAGWRIGHT_TEST_MAIN(EditorFilesTest)
#include "tst_editor_files.moc"
