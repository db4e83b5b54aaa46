// A page without its view: its name and the untitled rule, its file loaded into a text and
// saved from one in the format it came in, and the modified flag that a change raises and the
// settle tick after a load or a save clears.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "documents/pages/page.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

using namespace tagwright;
using documents::LineEnding;
using documents::Page;

namespace {

// The text as a view holds it: the page loads into it and is told of its changes.
struct ShownText {
  QByteArray utf8;
  int shown = 0;

  std::function<void(const QByteArray&)> sink(Page& page) {
    return [this, &page](const QByteArray& text) {
      utf8 = text;
      ++shown;
      // A view reports the text it is given as a change, as an editor does.
      page.noteTextChanged();
    };
  }
  void type(Page& page, const QByteArray& more) {
    utf8 += more;
    page.noteTextChanged();
  }
};

// Waits for the settle tick; a tick that does not come fails the test.
bool settled(Page& page) {
  return QTest::qWaitFor([&page] { return !page.settleTimer().isActive(); }, testing::kLoadTimeoutMs);
}

}  // namespace

class PageTest : public QObject {
  Q_OBJECT

 private slots:
  void untitledNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("untitled");
    QTest::newRow("a new page") << documents::untitledPageName(1) << true;
    QTest::newRow("a high number") << documents::untitledPageName(40000) << true;
    QTest::newRow("any case") << QStringLiteral("wEB pAGE") << true;
    QTest::newRow("anything after the 8 characters") << QStringLiteral("Web Pagesmith") << true;
    QTest::newRow("too short") << QStringLiteral("Web Pag") << false;
    QTest::newRow("a path") << QStringLiteral("/home/ann/Web Page 1.htm") << false;
    QTest::newRow("nothing") << QString() << false;
  }

  void untitledNames() {
    QFETCH(QString, name);
    QFETCH(bool, untitled);
    QCOMPARE(documents::isUntitledName(name), untitled);
    Page page;
    page.setName(name);
    QCOMPARE(page.isUntitled(), untitled);
    QCOMPARE(page.filePath(), untitled ? QString() : name);
  }

  void theNameIsAnnouncedWhenItChanges() {
    Page page;
    QCOMPARE(documents::untitledPageName(3), QStringLiteral("Web Page 3"));
    QSignalSpy names(&page, &Page::nameChanged);
    page.setName(documents::untitledPageName(3));
    page.setName(documents::untitledPageName(3));
    page.setName(QStringLiteral("/tmp/a.htm"));
    QCOMPARE(names.size(), 2);
    QCOMPARE(names.at(1).at(0).toString(), QStringLiteral("/tmp/a.htm"));
  }

  void aNewPageIsNotModified() {
    Page page;
    QVERIFY(!page.isModified());
    QVERIFY(!page.hasUnsavedEdits());
    QVERIFY(!page.settleTimer().isActive());
    QCOMPARE(page.settleTimer().objectName(), QStringLiteral("timNeedSaved"));
    QCOMPARE(page.format(), documents::newPageFormat());
    QVERIFY(page.disk().path.isEmpty());
  }

  // Loading raises the flag, as every change does; one tick later the page is not modified,
  // unless the text was changed again in between.
  void aLoadSettlesOneTickLater_data() {
    QTest::addColumn<bool>("editBeforeTheTick");
    QTest::newRow("left alone") << false;
    QTest::newRow("typed into before the tick") << true;
  }

  void aLoadSettlesOneTickLater() {
    QFETCH(bool, editBeforeTheTick);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.htm"));
    const QByteArray bytes("\xEF\xBB\xBF<p>caf\xC3\xA9</p>\r\n");
    QVERIFY(testing::writeFileBytes(path, bytes));
    Page page;
    ShownText text;
    QSignalSpy modified(&page, &Page::modifiedChanged);
    QSignalSpy formats(&page, &Page::formatChanged);
    QCOMPARE(page.load(path, text.sink(page)), std::nullopt);
    QCOMPARE(text.utf8, QByteArray("<p>caf\xC3\xA9</p>\r\n"));
    QCOMPARE(page.format().bom, QByteArray("\xEF\xBB\xBF"));
    QCOMPARE(page.format().lineEnding, LineEnding::CRLF);
    QCOMPARE(formats.size(), 1);
    QCOMPARE(page.disk().path, path);
    QCOMPARE(page.disk().digest, documents::contentDigest(bytes));
    QVERIFY(page.isModified());
    QVERIFY(!page.hasUnsavedEdits());

    page.startSettleTimer();
    QCOMPARE(page.settleTimer().interval(), 1);
    if (editBeforeTheTick) text.type(page, "x");
    QVERIFY(settled(page));
    QCOMPARE(page.isModified(), editBeforeTheTick);
    QCOMPARE(page.hasUnsavedEdits(), editBeforeTheTick);
    QCOMPARE(modified.size(), editBeforeTheTick ? 1 : 2);

    // The timer ticks once: an edit afterwards stays.
    text.type(page, "y");
    QTest::qWait(20);
    QVERIFY(page.isModified());
  }

  void aSaveWritesTheFormatAndSettles() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.htm"));
    QVERIFY(testing::writeFileBytes(path, "caf\xE9\r\nb"));  // windows-1252
    Page page;
    ShownText text;
    QCOMPARE(page.load(path, text.sink(page)), std::nullopt);
    text.type(page, "\r\n\xC3\xA0");
    QVERIFY(page.isModified());

    const QString copy = dir.filePath(QStringLiteral("copy.htm"));
    QCOMPARE(page.save(copy, text.utf8), std::nullopt);
    QCOMPARE(testing::fileBytes(copy), QByteArray("caf\xE9\r\nb\r\n\xE0"));
    QCOMPARE(page.disk().path, copy);
    QVERIFY(!page.hasUnsavedEdits());
    // Saved, but counted as modified until the tick.
    QVERIFY(page.isModified());
    page.startSettleTimer();
    QVERIFY(settled(page));
    QVERIFY(!page.isModified());
  }

  // A failed load or save changes nothing of the page; a failed save leaves it modified.
  void failuresChangeNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.htm"));
    QVERIFY(testing::writeFileBytes(path, "<p>kept</p>"));
    Page page;
    page.setName(path);
    ShownText text;
    QCOMPARE(page.load(path, text.sink(page)), std::nullopt);
    page.startSettleTimer();
    QVERIFY(settled(page));
    const documents::DiskRecord before = page.disk();

    QVERIFY(page.load(dir.filePath(QStringLiteral("missing.htm")), text.sink(page)));
    QVERIFY(page.load(dir.path(), text.sink(page)));
    QCOMPARE(text.shown, 1);
    QCOMPARE(text.utf8, QByteArray("<p>kept</p>"));
    QVERIFY(!page.isModified());

    text.type(page, "<p>more</p>");
    QVERIFY(page.save(dir.filePath(QStringLiteral("no/such/folder.htm")), text.utf8));
    QCOMPARE(page.name(), path);
    QCOMPARE(page.disk().path, before.path);
    QCOMPARE(page.disk().digest, before.digest);
    QCOMPARE(page.disk().stamp, before.stamp);
    QVERIFY(page.isModified());
    QVERIFY(page.hasUnsavedEdits());
    QCOMPARE(testing::fileBytes(path), QByteArray("<p>kept</p>"));
  }

  // A file gone from disk leaves the page modified whatever its text says, and no tick that
  // was due clears it.
  void markedModifiedStaysModified() {
    Page page;
    page.startSettleTimer();
    page.markModified();
    QVERIFY(page.isModified());
    QVERIFY(!page.hasUnsavedEdits());
    QVERIFY(!page.settleTimer().isActive());
    QTest::qWait(20);
    QVERIFY(page.isModified());
  }

  void changesAreAnnounced() {
    Page page;
    QSignalSpy changes(&page, &Page::textChanged);
    QSignalSpy modified(&page, &Page::modifiedChanged);
    page.noteTextChanged();
    page.noteTextChanged();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.at(0).at(0).toBool(), true);
  }
};

// No application object with a display: a page needs no widgets.
QTEST_GUILESS_MAIN(PageTest)
#include "tst_page.moc"
