#pragma once

#include <functional>

#include <QString>
#include <QUrl>

class QWebEnginePage;

namespace tagwright::browser {

// Local files are shown through a scheme of our own rather than file:, because the engine lets
// a file: page either read every other file (and send it out) or use nothing from the web.
// Under this scheme every document gets an origin of its own, as browsers give local files:
// a page's own document is at an origin made from its path; each frame and object it loads
// from a file comes from a fresh origin that is used once. Images, and the style sheets and
// scripts of other folders, come from a loopback web server, where the engine keeps their
// contents from the page (a tainted canvas, hidden rules, "Script error."). The scripts, fonts
// and style sheets of the page's own folder come from its own origin. Only .js and .mjs files
// run as scripts, so JSON and CSS modules of files fail; fetch and XHR of local files are
// refused, as in browsers. Only the user, or a local page, shows a local file in a top frame.
inline constexpr const char* kLocalScheme = "tagwright-file";

// Makes the scheme known to the engine; must run before the first web engine object is made.
// Later calls do nothing.
void registerLocalScheme();

// Told of each file a page loads, as it asks for it: the path of the document in its top frame
// and the path of the file (that document itself, a frame's, a style sheet, script, image...).
using LocalFileLoaded = std::function<void(const QString& document, const QString& file)>;

// Installs the handler that serves local files (on the page's profile) and the guard that gives
// their documents their origins (on the page).
void serveLocalPages(QWebEnginePage* page, LocalFileLoaded loaded = {});

// The user asks for the address in the page's top frame (typing it, opening or previewing a
// file, dropping it, going back or forward to it, reloading it). A local file is shown there
// only when the user asked for it, or a local page leads to it.
void userAsksFor(QWebEnginePage* page, const QUrl& url);

// True when the local page at the URL was kept from the page's top frame (the engine then
// shows that it was blocked, under its address), and the user has not asked for it since.
bool wasRefused(const QWebEnginePage* page, const QUrl& url);

// True for a URL of the scheme above.
bool isLocalPageUrl(const QUrl& url);

// The URL under which a file: URL's page is shown; other URLs are returned as they are.
QUrl localPageUrl(const QUrl& url);

// The file: URL of a page shown under the scheme; other URLs are returned as they are.
QUrl fileUrlOf(const QUrl& url);

// The loopback server of local pages' images keeps at most this many connections open.
inline constexpr int kLocalMediaConnections = 64;

// For tests: the loopback server's port (0 before the first page is made), and how long it
// waits for a connection's request and for a reader that takes nothing (for the connections
// that come later).
quint16 localMediaPortForTests();
// For tests: an address of that server for a file, as an image of a page gets.
QUrl localMediaAddressForTests(const QString& path);
void setLocalMediaTimeoutsForTests(int requestMs, int stallMs);

}  // namespace tagwright::browser
