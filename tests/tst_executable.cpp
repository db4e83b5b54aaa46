// The real program under the display: the splash, then the main window; closing the main
// window from the window system ends the process and leaves the settings behind.
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "support/test_main.h"

// After every Qt header: Xlib's macros collide with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Gives -1 when the property is absent, has another type or is empty, so such a window can never
// match a real process id.
qint64 windowPid(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  qint64 pid = -1;
  // Xlib hands back format 32 items as C longs, even where a long is 64 bits wide, hence the cast
  // to unsigned long below. The length of 1 asks for a single 32-bit unit.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && count == 1)
    pid = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return pid;
}

// The window of that process named exactly so, anywhere under parent.
Window findWindowNamed(Display* display, Window parent, const char* name, qint64 pid) {
  // Depth first: the window itself is tested before its children. A matching name alone is not
  // enough, since another process may show the same title.
  char* windowName = nullptr;
  if (XFetchName(display, parent, &windowName) && windowName) {
    const bool same = qstrcmp(windowName, name) == 0;
    XFree(windowName);
    if (same && windowPid(display, parent) == pid) return parent;
  }
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    // The first match ends the loop at every level of the recursion, and each level still frees
    // its own child list.
    for (unsigned int i = 0; i < count && !found; ++i)
      found = findWindowNamed(display, children[i], name, pid);
    if (children) XFree(children);
  }
  return found;
}

// IsViewable also requires every ancestor to be mapped, so a mapped window inside an unmapped
// parent does not count.
bool isMapped(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

void askToClose(Display* display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window.
  XSendEvent(display, window, False, NoEventMask, &event);
  // Xlib buffers requests, and the test makes no further X call before it blocks waiting for the
  // process to exit.
  XFlush(display);
}

}  // namespace

class ExecutableTest : public QObject {
  Q_OBJECT

 private slots:
  void startsShowsTheMainWindowAndShutsDown() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display");
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });

    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty configuration folder keeps the user's own settings out of the run, and the file
    // read at the end can only come from this process.
    env.insert("XDG_CONFIG_HOME", config.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(TAGWRIGHT_EXECUTABLE, {});
    QVERIFY(program.waitForStarted());
    // A failed QVERIFY returns from the test at once; this guard then ends the program before the
    // temporary folder is removed.
    auto stop = qScopeGuard([&program] {
      if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
      }
    });

    Window main = 0;
    // The macro evaluates its expression again on each poll, so main holds the latest window
    // found, and 0 until one appears.
    QTRY_VERIFY_WITH_TIMEOUT((main = findWindowNamed(display, DefaultRootWindow(display),
                                                     "Tagwright 4.3", program.processId())) != 0 &&
                                 isMapped(display, main),
                             20000);
    askToClose(display, main);
    QVERIFY(program.waitForFinished(10000));
    // Checked before the exit code, which is meaningful only after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QSettings written(config.filePath("Tagwright/Tagwright.ini"), QSettings::IniFormat);
    QCOMPARE(written.value("View/Toolbar").toString(), QString("True"));
    QCOMPARE(written.value("View/Statusbar").toString(), QString("True"));
    QCOMPARE(written.value("Main/WindowState").toString(), QString("0"));
    QCOMPARE(written.value("Main/Width").toString(), QString("7680"));
    QCOMPARE(written.value("Main/Height").toString(), QString("6045"));
  }
};

TAGWRIGHT_TEST_MAIN(ExecutableTest)
#include "tst_executable.moc"
