// Start-up: the splash window, its timer, and the main window that follows it.
#include <QLabel>
#include <QScreen>

#include "app/main_window.h"
#include "app/splash_window.h"
#include "app/startup.h"
#include "platform/twips.h"
#include "support/test_main.h"

using namespace tagwright;
using platform::TwipsToPixelsRect;

class SplashTest : public QObject {
  Q_OBJECT

 private slots:
  void splashIsLaidOutAsDesigned() {
    app::frmSplash splash;
    QCOMPARE(splash.windowTitle(), QString());
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(splash.windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(splash.size(), platform::TwipsToPixels(7080, 4395));
    QCOMPARE(splash.minimumSize(), splash.maximumSize());
    QCOMPARE(splash.Image1()->geometry(), TwipsToPixelsRect(2400, 120, 1680, 1680));
    QVERIFY(!splash.Image1()->pixmap().isNull());
    QCOMPARE(splash.lblAppName()->geometry(), TwipsToPixelsRect(120, 2040, 6735, 855));
    QCOMPARE(splash.lblAppName()->text(), QString("Tagwright 4.3"));
    QCOMPARE(splash.lblAppName()->font().family(), QString("MS Sans Serif"));
    QCOMPARE(splash.lblAppName()->font().pointSizeF(), 24.0);
    QVERIFY(splash.lblAppName()->font().bold());
    QCOMPARE(splash.Label1()->geometry(), TwipsToPixelsRect(120, 3000, 6855, 375));
    QCOMPARE(splash.Label1()->text(), QString("Designed for Microsoft Windows 98 and higher"));
    QCOMPARE(splash.Label1()->font().pointSizeF(), 9.75);
    QVERIFY(splash.Label1()->font().bold());
    QVERIFY(splash.Label1()->alignment() & Qt::AlignHCenter);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(splash.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(splash.geometry().center().y() - screen.center().y()) <= 1);
    // The timer runs from load.
    QVERIFY(splash.timUnload().isActive());
    QCOMPARE(splash.timUnload().interval(), 4000);
  }

  void timerClosesTheSplashAndTheMainWindowComes() {
    app::Startup startup;
    startup.Begin();
    QVERIFY(QTest::qWaitForWindowExposed(startup.Splash()));
    QVERIFY(startup.MainWindow() == nullptr);
    startup.Splash()->timUnload_Timer();
    QVERIFY(!startup.Splash()->timUnload().isActive());
    QVERIFY(!startup.Splash()->isVisible());
    QVERIFY(startup.MainWindow() != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(startup.MainWindow()));
    QCOMPARE(startup.MainWindow()->windowTitle(), QString("Tagwright 4.3"));
  }

  void closingTheSplashAnyWayShowsTheMainWindowOnce() {
    app::Startup startup;
    startup.Begin();
    startup.Splash()->close();
    QVERIFY(startup.MainWindow() != nullptr);
    app::frmMain* first = startup.MainWindow();
    QVERIFY(first->isVisible());
    startup.Splash()->close();
    QCOMPARE(startup.MainWindow(), first);
  }
};

TAGWRIGHT_TEST_MAIN(SplashTest)
#include "tst_splash.moc"
