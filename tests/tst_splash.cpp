// Start-up: the splash window, its timer, and the main window that follows it.
#include <QLabel>
#include <QScreen>

#include "app/main_window.h"
#include "app/splash_window.h"
#include "app/startup.h"
#include "platform/twips.h"
#include "support/test_main.h"

using namespace tagwright;

class SplashTest : public QObject {
  Q_OBJECT

 private slots:
  void splashIsLaidOutAsDesigned() {
    // Never shown in this test, so the size, position and running timer checked below must all
    // come from construction.
    app::SplashWindow splash;
    QCOMPARE(splash.windowTitle(), QString());
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(splash.windowFlags() & Qt::WindowMinMaxButtonsHint));
    // The design is in twips, 1440 to the inch. At 96 dots per inch that is 15 to a pixel, which
    // makes 472 by 293.
    QCOMPARE(splash.size(), platform::twipsToPixels(7080, 4395));
    // Equal limits are what keep the window from being resized.
    QCOMPARE(splash.minimumSize(), splash.maximumSize());
    QVERIFY(!splash.image()->pixmap().isNull());
    QCOMPARE(splash.appName()->text(), QString("Tagwright 4.3"));
    QCOMPARE(splash.appName()->font().family(), QString("MS Sans Serif"));
    QCOMPARE(splash.appName()->font().pointSizeF(), 24.0);
    QVERIFY(splash.appName()->font().bold());
    QCOMPARE(splash.description()->text(), QString("Designed for Microsoft Windows 98 and higher"));
    QCOMPARE(splash.description()->font().pointSizeF(), 9.75);
    QVERIFY(splash.description()->font().bold());
    QVERIFY(splash.description()->alignment() & Qt::AlignHCenter);
    // Top to bottom: the picture, the name, the line under it; each inside the window, over
    // none of the others, its text whole.
    const QList<QWidget*> parts = {splash.image(), splash.appName(), splash.description()};
    for (QWidget* part : parts) {
      QVERIFY2(splash.rect().contains(part->geometry()), qPrintable(part->objectName()));
      for (QWidget* other : parts)
        QVERIFY(other == part || !part->geometry().intersects(other->geometry()));
    }
    QVERIFY(splash.image()->geometry().bottom() < splash.appName()->geometry().top());
    QVERIFY(splash.appName()->geometry().bottom() < splash.description()->geometry().top());
    for (QLabel* label : {splash.appName(), splash.description()}) {
      // Measured with the font the label really uses, so a wider substitute that cuts the text off
      // is caught.
      const QFontMetrics metrics(label->font());
      QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
               qPrintable(label->text()));
      QVERIFY2(metrics.height() <= label->height(), qPrintable(label->text()));
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center rounds to whole pixels, so centring an even width on an odd one can be off by
    // one.
    QVERIFY(qAbs(splash.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(splash.geometry().center().y() - screen.center().y()) <= 1);
    // The timer runs from load.
    QVERIFY(splash.closeTimer().isActive());
    QCOMPARE(splash.closeTimer().interval(), 4000);
  }

  void timerClosesTheSplashAndTheMainWindowComes() {
    app::Startup startup;
    startup.start();
    QVERIFY(QTest::qWaitForWindowExposed(startup.splashWindow()));
    QVERIFY(startup.mainWindow() == nullptr);
    // Calls the timer's slot directly instead of waiting out the four seconds.
    startup.splashWindow()->onCloseTimer();
    // The splash is still used after it has closed, so Startup must keep the object alive and only
    // hide it.
    QVERIFY(!startup.splashWindow()->closeTimer().isActive());
    QVERIFY(!startup.splashWindow()->isVisible());
    QVERIFY(startup.mainWindow() != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(startup.mainWindow()));
    QCOMPARE(startup.mainWindow()->windowTitle(), QString("Tagwright 4.3"));
  }

  void closingTheSplashAnyWayShowsTheMainWindowOnce() {
    app::Startup startup;
    startup.start();
    // Closes the window without the timer, as a user might, so the main window must follow from
    // the closing itself and not from onCloseTimer.
    startup.splashWindow()->close();
    QVERIFY(startup.mainWindow() != nullptr);
    app::MainWindow* first = startup.mainWindow();
    QVERIFY(first->isVisible());
    startup.splashWindow()->close();
    // The same pointer after a second close shows that no second main window took the place of the
    // first.
    QCOMPARE(startup.mainWindow(), first);
  }
};

TAGWRIGHT_TEST_MAIN(SplashTest)
#include "tst_splash.moc"
