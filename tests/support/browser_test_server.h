#pragma once

#include <algorithm>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "support/event_loop_wait.h"
#include "support/fixtures.h"

namespace tagwright::testing {

// A tiny web server on 127.0.0.1 for the browser tests, so that nothing leaves the machine.
//   /page/<Title>      a page with that title
//   /slow/<Title>      the same, held until the test lets it through (releaseSlow)
//   /notitle           a page without a title
//   /attachment        a file the server asks the browser to download
//   /links             links to /page/Second, /page/Popup in a new window, and a fragment
//   /writes            a button that opens an empty window and writes a page into it
//   /remote.css, /remote.js, /remote.png   what a local page may use from the web
//   /report/<what>?<value>   where test pages report what they found (see reports())
//   /reaches-files?<path>    a web page that tries to show a local image (reported as above)
//   /served?<path>     the file at that path, as a web server serves the folder of a site
//   /redirect?<url>    "302 Found" to that address
//   /sandboxed-top?<url>   a sandboxed frame that may move its top frame, and moves it there
// Anything else is "404 Not Found".
class LocalHttpServer {
 public:
  LocalHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          pending_.remove(socket);
          socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket] { onReadyRead(socket); });
      }
    });
  }

  // A connection still open at the end (a slow answer whose load was stopped) closes with the
  // server, after pending_ is gone: it must not report its end to this object any more.
  ~LocalHttpServer() {
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) socket->disconnect();
  }

  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  bool isListening() const { return server_.isListening(); }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  // Paths asked for, favicons left out.
  QStringList requests;

  // Waits until the slow page at this path has been asked for, then answers it where the
  // browser still waits (every request for it held so far); false when it was not asked for in
  // time.
  [[nodiscard]] bool releaseSlow(const QString& path) {
    auto asked = [&] {
      return std::any_of(held_.begin(), held_.end(), [&](const Held& held) { return held.path == path; });
    };
    if (!waitUntil(asked, kLoadTimeoutMs)) return false;
    for (const Held& held : held_)
      if (held.path == path && held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
        answer(held.socket, 200, held.body);
    held_.removeIf([&](const Held& held) { return held.path == path; });
    return true;
  }
  // Whether a connection of a slow page is still open: held, or answered and not yet closed.
  bool slowConnectionOpen() const {
    for (const QPointer<QTcpSocket>& socket : slowSockets_)
      if (socket && socket->state() != QAbstractSocket::UnconnectedState) return true;
    return false;
  }

  // What test pages reported, by what they tried: /report/<what>?<value>.
  QMap<QString, QString> reports() const {
    QMap<QString, QString> found;
    for (const QString& request : requests) {
      if (!request.startsWith(QLatin1String("/report/"))) continue;
      const qsizetype query = request.indexOf(QLatin1Char('?'));
      found.insert(request.mid(8, query - 8), query < 0 ? QString() : request.mid(query + 1));
    }
    return found;
  }

  // A 4 x 4 red PNG.
  static QByteArray picture() {
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGP4z8AARwzEcQCukw/x0F8jngAAAABJRU5ErkJggg==");
  }

 private:
  void onReadyRead(QTcpSocket* socket) {
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    const QString path = QUrl::fromPercentEncoding(buffer.split(' ').value(1));
    pending_.remove(socket);
    if (path != QLatin1String("/favicon.ico")) requests << path;

    if (path.startsWith(QLatin1String("/page/"))) {
      answer(socket, 200, titledPage(path.mid(6)));
    } else if (path.startsWith(QLatin1String("/slow/"))) {
      held_.append(Held{path, socket, titledPage(path.mid(6))});
      slowSockets_.append(socket);
    } else if (path == QLatin1String("/notitle")) {
      answer(socket, 200, "<p>A page without a title.</p>");
    } else if (path == QLatin1String("/attachment")) {
      answer(socket, 200, "not a page",
             "Content-Type: application/octet-stream\r\n"
             "Content-Disposition: attachment; filename=\"data.bin\"\r\n");
    } else if (path == QLatin1String("/links")) {
      answer(socket, 200,
             "<title>Links</title>"
             "<p><a id=\"next\" href=\"/page/Second\">Second</a></p>"
             "<p><a id=\"blank\" href=\"/page/Popup\" target=\"_blank\">Popup</a></p>"
             "<p><a id=\"download\" href=\"/attachment\">Download</a></p>"
             "<p><a id=\"fragment\" href=\"#end\">End</a></p>"
             "<p style=\"margin-top: 3000px\" id=\"end\">End</p>");
    } else if (path == QLatin1String("/writes")) {
      answer(socket, 200,
             "<title>Writes</title><p><button id=\"empty\" onclick=\"var w = window.open(''); "
             "w.document.write('<title>Written</title>Written'); w.document.close()\">"
             "An empty window, written by this page</button></p>");
    } else if (path == QLatin1String("/remote.css")) {
      answer(socket, 200, "#styled { color: rgb(0, 0, 255); }", "Content-Type: text/css\r\n");
    } else if (path == QLatin1String("/remote.js")) {
      answer(socket, 200, "window.remoteScript = 1;", "Content-Type: text/javascript\r\n");
    } else if (path == QLatin1String("/remote.png") || path.startsWith(QLatin1String("/report/"))) {
      answer(socket, 200, picture(), "Content-Type: image/png\r\n");
    } else if (path.startsWith(QLatin1String("/reaches-files?"))) {
      // Every spelling of a local file a web page might try; each image reports whether it showed.
      const QByteArray file = path.mid(15).toUtf8();
      QByteArray page = "<title>Reaches</title><script>"
                        "function shown(way, ok) { new Image().src = '/report/' + way + '?' + ok; }"
                        "</script>";
      const QList<QPair<QByteArray, QByteArray>> ways = {
          {"file", "file://" + file}, {"local", "tagwright-file://a" + file}};
      for (const auto& [way, url] : ways) {
        page += "<img src=\"" + url + "\" onload=\"shown('" + way + "', 'shown')\" onerror=\"shown('" +
                way + "', 'refused')\">";
      }
      answer(socket, 200, page);
    } else if (path.startsWith(QLatin1String("/redirect?"))) {
      socket->write("HTTP/1.0 302 Found\r\nLocation: " + path.mid(10).toUtf8() +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      socket->disconnectFromHost();
    } else if (path.startsWith(QLatin1String("/sandboxed-top?"))) {
      answer(socket, 200,
             "<title>Sandboxed</title><iframe sandbox=\"allow-scripts allow-top-navigation\" "
             "srcdoc=\"<script>top.location = '" + path.mid(15).toHtmlEscaped().toUtf8() +
             "'</script>\"></iframe>");
    } else if (path.startsWith(QLatin1String("/served?"))) {
      QFile file(path.mid(8));
      if (file.open(QIODevice::ReadOnly))
        answer(socket, 200, file.readAll());
      else
        answer(socket, 404, "<title>Not Found</title>");
    } else {
      answer(socket, 404, "<title>Not Found</title>");
    }
  }

  static QByteArray titledPage(const QString& title) {
    const QByteArray t = title.toUtf8();
    return "<!DOCTYPE html><title>" + t + "</title><h1>" + t + "</h1>";
  }

  static void answer(QTcpSocket* socket, int status, const QByteArray& body,
                     const QByteArray& headers = "Content-Type: text/html; charset=utf-8\r\n") {
    const QByteArray reason = status == 200 ? "OK" : "Not Found";
    socket->write("HTTP/1.0 " + QByteArray::number(status) + ' ' + reason + "\r\n" + headers +
                  "Content-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  struct Held {
    QString path;
    QPointer<QTcpSocket> socket;
    QByteArray body;
  };

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
  QList<Held> held_;
  QList<QPointer<QTcpSocket>> slowSockets_;
};

}  // namespace tagwright::testing
