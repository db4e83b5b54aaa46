// The pieces a page's decoding is made of, each against the cases that tell a careful reading
// from a careless one: UTF-8 validity at its edges, the HTML prescan of <meta> declarations,
// and which line ending a file uses most.
#include <QTest>

#include "documents/pages/text_codec.h"

using tagwright::documents::dominantLineEnding;
using tagwright::documents::isValidUtf8;
using tagwright::documents::LineEnding;
using tagwright::documents::prescanMetaCharset;

// Lets LineEnding travel through QVariant, which addColumn and QFETCH use. The macro must stand
// outside any namespace and before the first such use.
Q_DECLARE_METATYPE(tagwright::documents::LineEnding)

class TextCodecTest : public QObject {
  Q_OBJECT

 private slots:
  void utf8Validity_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii, longer than a word") << QByteArray("<p>plain text here</p>") << true;
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << true;
    // F4 8F BF BF is U+10FFFF; the next row, F4 90 80 80, is U+110000, so the limit depends on the
    // second byte.
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    // C0 AF spells '/' (0x2F) in two bytes. The next two rows spell it in three and four, and only
    // the shortest form is valid.
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false;
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF") << false;
    // ED A0 80 would be U+D800, while ED 9F BF in the next row is U+D7FF and still allowed.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("last before the surrogates") << QByteArray("\xED\x9F\xBF") << true;
    // E2 announces three bytes and the text ends after two, so the check must not read past the
    // end.
    QTest::newRow("cut off at the end") << QByteArray("abc\xE2\x82") << false;
    QTest::newRow("lone continuation byte") << QByteArray("abc\x80") << false;
    // E9 announces a three-byte character, but a blank follows it.
    QTest::newRow("windows-1252 text") << QByteArray("caf\xE9 au lait") << false;
    // The bad byte comes right after eight good ones, so a scan that takes eight bytes at a time
    // must still look at the rest.
    QTest::newRow("bad byte after eight ascii") << QByteArray("12345678\xFF") << false;
  }
  void utf8Validity() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isValidUtf8(bytes), valid);
  }

  void metaPrescan_data() {
    // The expected value is the encoding's standard name and not the label as written, so "koi8-r"
    // gives "KOI8-R".
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("encoding");  // empty: none declared
    QTest::newRow("charset attribute") << QByteArray("<meta charset=\"ISO-8859-2\">")
                                       << QByteArray("ISO-8859-2");
    QTest::newRow("label case and blanks") << QByteArray("<META CHARSET=' Shift_JIS '>")
                                           << QByteArray("Shift_JIS");
    QTest::newRow("http-equiv with content")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">")
        << QByteArray("KOI8-R");
    // A charset inside content counts only when http-equiv is there too.
    QTest::newRow("content without http-equiv")
        << QByteArray("<meta content=\"text/html; charset=koi8-r\">") << QByteArray();
    QTest::newRow("inside a comment")
        << QByteArray("<!-- <meta charset=\"koi8-r\"> --><p>") << QByteArray();
    QTest::newRow("after a comment")
        << QByteArray("<!-- x --><meta charset=\"koi8-r\">") << QByteArray("KOI8-R");
    // The scan must step over quoted attribute values as a whole, or it would find a tag inside
    // this title.
    QTest::newRow("inside another tag's attribute")
        << QByteArray("<div title=\"<meta charset=koi8-r>\"></div>") << QByteArray();
    QTest::newRow("first of two") << QByteArray("<meta charset=gbk><meta charset=koi8-r>")
                                  << QByteArray("GBK");
    QTest::newRow("unknown label") << QByteArray("<meta charset=\"klingon\">") << QByteArray();
    // A tag that could be read as plain ASCII bytes cannot stand in a UTF-16 page, so the HTML
    // rules take UTF-8 instead.
    QTest::newRow("utf-16 read as utf-8") << QByteArray("<meta charset=\"utf-16le\">")
                                          << QByteArray("UTF-8");
    // The blanks fill offsets 0 to 1023, so the tag starts at the first byte that is not scanned.
    QTest::newRow("beyond the first 1024 bytes")
        << QByteArray(1024, ' ') + "<meta charset=\"koi8-r\">" << QByteArray();
    QTest::newRow("metadata is not meta") << QByteArray("<metadata charset=koi8-r>")
                                          << QByteArray();
  }
  void metaPrescan() {
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, encoding);
    const std::optional<QByteArray> found = prescanMetaCharset(page);
    // Turns "nothing found" into an empty array, which is how the table writes it.
    QCOMPARE(found.value_or(QByteArray()), encoding);
  }

  void dominantLineEnding_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<LineEnding>("ending");
    QTest::newRow("none: the default") << QByteArray("one line") << LineEnding::CR;
    QTest::newRow("lf") << QByteArray("a\nb\n") << LineEnding::LF;
    // Each pair counts once as CRLF and adds nothing to the CR or LF counts.
    QTest::newRow("crlf is not cr and lf") << QByteArray("a\r\nb\r\n") << LineEnding::CRLF;
    QTest::newRow("cr") << QByteArray("a\rb\r") << LineEnding::CR;
    // One CRLF, two LF and one CR, so LF wins without having more than half.
    QTest::newRow("most are lf") << QByteArray("a\r\nb\nc\nd\r") << LineEnding::LF;
    QTest::newRow("a tie with lf goes to crlf") << QByteArray("a\r\nb\n") << LineEnding::CRLF;
    QTest::newRow("a tie with cr goes to crlf") << QByteArray("a\r\nb\r") << LineEnding::CRLF;
  }
  void dominantLineEnding() {
    QFETCH(QByteArray, text);
    QFETCH(LineEnding, ending);
    // The full name is needed because the slot of the same name hides the function inside this
    // class. CR is the fallback, returned when the text has no line ending.
    QCOMPARE(tagwright::documents::dominantLineEnding(text, LineEnding::CR), ending);
  }
};

// No application object with a display: a page's text and files need no widgets.
QTEST_GUILESS_MAIN(TextCodecTest)
#include "tst_text_codec.moc"
