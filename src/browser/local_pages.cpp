#include "browser/local_pages.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <utility>

namespace tagwright::browser {
namespace {

using Info = QWebEngineUrlRequestInfo;

const QString& schemeName() {
  static const QString name = QString::fromLatin1(kLocalScheme);
  return name;
}

QString randomHex(int bytes) {
  QByteArray data(bytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(data.begin(), data.end());
  return QString::fromLatin1(data.toHex());
}

// The origin of a page's own document, made from its path with a key of this process, so that
// no page can name the origin of another file's document.
QString pageHost(const QString& path) {
  static const QByteArray key = randomHex(16).toLatin1();
  return QString::fromLatin1(
      QCryptographicHash::hash(key + path.toUtf8(), QCryptographicHash::Sha256).left(16).toHex());
}

QString pathOf(const QUrl& url) { return url.path(QUrl::FullyDecoded); }

// Where a request for a local file may come from: a local page, or a document whose origin
// is opaque (the engine names none). Never the web.
bool isLocalRequester(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isEmpty() || scheme.isEmpty() || scheme == schemeName() ||
         scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
}

bool isLocalTarget(const QUrl& url) { return url.isLocalFile() || isLocalPageUrl(url); }

QUrl withHost(const QUrl& url, const QString& host) {
  QUrl result(url);
  result.setScheme(schemeName());
  result.setHost(host);
  return result;
}

// What a local page loads of another file without reading it comes from a server on the
// loopback address: images and media, and the scripts and style sheets of other folders. The
// engine marks what a page loads from another origin of the web as unreadable (a canvas that
// draws it is tainted, a style sheet's rules and a script's errors are hidden), but not what
// comes from a scheme of the program's own. Each address is made of a random token: nothing
// else on the machine can name an address the server answers.
class LocalMediaServer final : public QObject {
 public:
  // What an address is for. An image or a script's works once; a style sheet's also serves
  // what the sheet itself uses (images, fonts, imported sheets), wherever they are.
  enum class Use { Media, Script, StyleSheet };

  explicit LocalMediaServer(QObject* parent) : QObject(parent) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
    });
  }

  bool listening() const { return server_.isListening(); }
  quint16 port() const { return server_.serverPort(); }
  static inline int headTimeoutMs = 10000;
  static inline int stallTimeoutMs = 60000;

  // An address that serves the file for its use, within a minute (a style sheet's, an hour).
  QUrl address(const QString& path, Use use) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = issued_.begin(); it != issued_.end();)
      it = it->expires < now ? issued_.erase(it) : std::next(it);
    if (issued_.size() > 100000) issued_.clear();  // never asked for
    const QString token = randomHex(16);
    issued_.insert(token, {path, use, now.addSecs(use == Use::StyleSheet ? 3600 : 60)});
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server_.serverPort());
    // A style sheet's whole path, so that what it names beside it is found from its address.
    url.setPath(QLatin1Char('/') + token +
                (use == Use::StyleSheet ? path : QLatin1Char('/') + QFileInfo(path).fileName()));
    return url;
  }

 private:
  struct Issued {
    QString path;
    Use use;
    QDateTime expires;
  };
  static constexpr qint64 kChunk = 256 * 1024;

  // Every connection has a time to send its request and, once answered, to read on; a
  // connection past the bound closes the one that has waited longest without a request, so
  // that whoever holds connections open never keeps the engine's own out.
  void accept(QTcpSocket* socket) {
    connections_.append(socket);
    waiting_.append(socket);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      forget(socket);
      socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    auto* deadline = new QTimer(socket);
    deadline->setObjectName(QStringLiteral("deadline"));
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] { close(socket); });
    deadline->start(headTimeoutMs);
    // The newest, when all the others are being answered.
    if (connections_.size() > kLocalMediaConnections) close(waiting_.first());
  }

  void close(QTcpSocket* socket) {
    forget(socket);
    socket->abort();
    socket->deleteLater();
  }

  void forget(QTcpSocket* socket) {
    connections_.removeOne(socket);
    waiting_.removeOne(socket);
  }

  void onReadyRead(QTcpSocket* socket) {
    if (!waiting_.contains(socket)) {
      socket->readAll();  // nothing more is asked on a connection
      return;
    }
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (!head.contains("\r\n\r\n")) {
      if (head.size() > 16384) socket->abort();
      else socket->setProperty("head", head);
      return;
    }
    waiting_.removeOne(socket);
    auto* deadline = socket->findChild<QTimer*>(QStringLiteral("deadline"));
    deadline->start(stallTimeoutMs);
    // A reader that takes nothing for that long is given up.
    connect(socket, &QTcpSocket::bytesWritten, deadline, [deadline] { deadline->start(); });
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    QByteArray destination;
    for (const QByteArray& line : lines) {
      if (line.toLower().startsWith("sec-fetch-dest:"))
        destination = line.mid(15).trimmed().toLower();
    }
    const QByteArray target = words.value(1);
    const QString token = QString::fromLatin1(target.mid(1, target.indexOf('/', 1) - 1));
    const auto found = issued_.find(token);
    if (words.value(0) != "GET" || found == issued_.end() ||
        found->expires < QDateTime::currentDateTimeUtc()) {
      return answer(socket, "404 Not Found", "text/plain", 0);
    }
    QString path = found->path;
    QByteArray extra;
    switch (found->use) {
      case Use::Media:
        issued_.erase(found);
        break;
      case Use::Script:
        issued_.erase(found);
        if (!destination.isEmpty() && destination != "script")
          return answer(socket, "404 Not Found", "text/plain", 0);
        break;
      case Use::StyleSheet: {
        // The sheet, then what it uses, as the engine loads them for it.
        const QString asked = QDir::cleanPath(QUrl::fromPercentEncoding(
            target.mid(target.indexOf('/', 1)).split('?').value(0)));
        const bool used = destination == "image" || destination == "font" ||
                          destination == "style";
        if (asked != path && !used) return answer(socket, "404 Not Found", "text/plain", 0);
        if (asked == path && destination != "style" && !destination.isEmpty())
          return answer(socket, "404 Not Found", "text/plain", 0);
        path = asked;
        // A font from another origin needs leave to be used; no script can read one.
        if (destination == "font") extra = "Access-Control-Allow-Origin: *\r\n";
        break;
      }
    }
    auto* file = new QFile(path, socket);
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly))
      return answer(socket, "404 Not Found", "text/plain", 0);
    static const QMimeDatabase mimes;
    answer(socket, "200 OK", mimes.mimeTypeForFile(path).name().toUtf8(), file->size(), extra);
    // Sent a piece at a time, so that a large video never sits in memory whole.
    auto sendMore = [socket, file] {
      while (socket->bytesToWrite() < kChunk && !file->atEnd()) socket->write(file->read(kChunk));
      if (file->atEnd() && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, file, sendMore);
    sendMore();
  }

  static void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& type,
                     qint64 length, const QByteArray& extra = {}) {
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                  "\r\nContent-Length: " + QByteArray::number(length) + "\r\n" + extra +
                  "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
    if (length == 0) socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QString, Issued> issued_;
  QList<QTcpSocket*> connections_;
  // Connections without a request yet, the oldest first.
  QList<QTcpSocket*> waiting_;
};

// What runs as a script: a file named as one. Anything else (a text file, JSON, a style
// sheet) would give away what it holds through what it defines or the errors it raises.
bool isScriptFile(const QString& path) {
  return path.endsWith(QLatin1String(".js"), Qt::CaseInsensitive) ||
         path.endsWith(QLatin1String(".mjs"), Qt::CaseInsensitive);
}

// True for a file of the document's folder or below it.
bool inFolderOf(const QString& document, const QString& path) {
  if (document.isEmpty()) return false;
  const QString folder = QFileInfo(document).path();
  return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

class LocalPageGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  // What all the guards share, as a page's loads may be followed in another (a window it
  // opened): the one-time origins issued, and the document each origin was made for.
  struct Shared {
    QSet<QString> issued;
    QHash<QString, QString> documents;
  };

  LocalPageGuard(QWebEnginePage* page, LocalMediaServer& media, Shared& shared,
                 LocalFileLoaded loaded)
      : QWebEngineUrlRequestInterceptor(page),
        media_(media),
        shared_(shared),
        loaded_(std::move(loaded)) {
    setObjectName(QLatin1String(kObjectName));
  }

  static constexpr const char* kObjectName = "localPageGuard";

  // The user asked for this address in the top frame; only such an address, or one a local
  // page leads to, shows a local file there.
  void asked(const QUrl& url) {
    asked_ = isLocalTarget(url) ? pathOf(url) : QString();
    refused_.remove(url);
  }
  // Whether the local page was kept from the top frame (and not asked for since).
  bool refused(const QUrl& url) const { return refused_.contains(url); }

  void interceptRequest(Info& info) override {
    const QUrl url = info.requestUrl();
    const Info::ResourceType type = info.resourceType();
    const bool mainFrame = type == Info::ResourceTypeMainFrame;
    const bool asked = mainFrame && !asked_.isEmpty() && pathOf(url) == asked_;
    // Anything else shown in the top frame ends what the user asked for: what comes there
    // afterwards is the page's doing.
    if (mainFrame && !asked) asked_.clear();
    if (!isLocalTarget(url)) return;
    if (mainFrame) return interceptTopFrame(info, url, asked);
    if (!isLocalRequester(info.initiator()) || !isLocalRequester(info.firstPartyUrl()))
      return info.block(true);
    switch (type) {
      case Info::ResourceTypeXhr:  // fetch too
      case Info::ResourceTypePing:
      case Info::ResourceTypeCspReport:
      case Info::ResourceTypePrefetch:
        return info.block(true);
      default:
        break;
    }
    const QString path = pathOf(url);
    const QUrl initiator = info.initiator();
    const QString document =
        isLocalPageUrl(initiator) ? shared_.documents.value(initiator.host()) : QString();
    const bool own = inFolderOf(document, path);
    const bool script = type == Info::ResourceTypeScript;
    const bool worker = type == Info::ResourceTypeWorker ||
                        type == Info::ResourceTypeSharedWorker ||
                        type == Info::ResourceTypeServiceWorker;
    // A worker runs only from its page's origin, where its errors are the page's to read.
    if ((script || worker) && !isScriptFile(path)) return info.block(true);
    if (worker && !own) return info.block(true);
    // The top frame's document, for its frames' loads too.
    if (loaded_ && isLocalTarget(info.firstPartyUrl()))
      loaded_(pathOf(info.firstPartyUrl()), path);
    switch (type) {
      case Info::ResourceTypeScript:
        // The page's own scripts from its origin, modules among them; another folder's run
        // from the web's loopback, so that their errors say nothing (and modules fail).
        if (own) return toOrigin(info, url, initiator.host());
        return toLoopback(info, path, LocalMediaServer::Use::Script);
      case Info::ResourceTypeWorker:
      case Info::ResourceTypeSharedWorker:
      case Info::ResourceTypeServiceWorker:
        return toOrigin(info, url, initiator.host());
      case Info::ResourceTypeFontResource:
        // Fonts from another origin would need CORS; no script reads a font.
        return toOrigin(info, url, isLocalPageUrl(initiator) ? initiator.host() : randomHex(16));
      case Info::ResourceTypeStylesheet:
        // The page's own are its to read; another folder's are shown, never read.
        if (own) return toOrigin(info, url, initiator.host());
        return toLoopback(info, path, LocalMediaServer::Use::StyleSheet);
      case Info::ResourceTypeImage:
      case Info::ResourceTypeFavicon:
      case Info::ResourceTypeMedia:
        if (media_.listening()) {
          // A folder or a missing file fails as it would have.
          if (QFileInfo(path).isFile())
            return info.redirect(media_.address(path, LocalMediaServer::Use::Media));
        }
        [[fallthrough]];
      default: {
        const QString host = toFreshOrigin(info, url);
        if (type == Info::ResourceTypeSubFrame || type == Info::ResourceTypeObject)
          shared_.documents.insert(host, path);
        return;
      }
    }
  }

 private:
  // A local page in the top frame, asked for by the user (asked) or not.
  void interceptTopFrame(Info& info, const QUrl& url, bool asked) {
    // A local page leads to another by its links; nothing else does, the web least of all
    // (a frame without an origin, a redirect). The engine names no initiator for the user's
    // own navigations, nor for a sandboxed frame's.
    const QUrl initiator = info.initiator();
    const bool byLocalPage =
        isLocalPageUrl(initiator) || initiator.scheme() == QLatin1String("qrc");
    if (!asked && !byLocalPage) {
      if (refused_.size() > 1000) refused_.clear();
      refused_.insert(url);
      return info.block(true);
    }
    if (loaded_) loaded_(pathOf(url), pathOf(url));
    const QString host = pageHost(pathOf(url));
    shared_.documents.insert(host, pathOf(url));
    if (!isLocalPageUrl(url) || url.host() != host) info.redirect(withHost(url, host));
  }

  void toLoopback(Info& info, const QString& path, LocalMediaServer::Use use) {
    if (!media_.listening() || !QFileInfo(path).isFile()) return info.block(true);
    info.redirect(media_.address(path, use));
  }

  static void toOrigin(Info& info, const QUrl& url, const QString& host) {
    if (!isLocalPageUrl(url) || url.host() != host) info.redirect(withHost(url, host));
  }

  // A fresh origin, good for this one load: what it holds cannot be read by the page.
  QString toFreshOrigin(Info& info, const QUrl& url) {
    const QString key = url.host() + QLatin1Char('/') + pathOf(url);
    if (isLocalPageUrl(url) && shared_.issued.remove(key)) return url.host();
    // Redirects never followed, documents long gone.
    if (shared_.issued.size() > 100000) shared_.issued.clear();
    if (shared_.documents.size() > 100000) shared_.documents.clear();
    const QString host = randomHex(16);
    shared_.issued.insert(host + QLatin1Char('/') + pathOf(url));
    info.redirect(withHost(url, host));
    return host;
  }

  LocalMediaServer& media_;
  Shared& shared_;
  LocalFileLoaded loaded_;
  QString asked_;
  QSet<QUrl> refused_;
};

QByteArray listing(const QDir& dir) {
  QString html =
      QStringLiteral("<!DOCTYPE html><meta charset=\"utf-8\"><title>%1</title><h1>%1</h1><ul>")
          .arg(dir.absolutePath().toHtmlEscaped());
  html += QStringLiteral("<li><a href=\"../\">..</a></li>");
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name)) {
    const QString name = entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString());
    html += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(name, "/")), name.toHtmlEscaped());
  }
  html += QStringLiteral("</ul>");
  return html.toUtf8();
}

class LocalPageHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (!isLocalRequester(job->initiator()))
      return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    const QString path = pathOf(job->requestUrl());
    const QFileInfo info(path);
    if (info.isDir()) {
      auto* buffer = new QBuffer(job);
      buffer->setData(listing(QDir(path)));
      buffer->open(QIODevice::ReadOnly);
      return job->reply("text/html", buffer);
    }
    if (!info.exists()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    auto* file = new QFile(path, job);
    if (!info.isFile() || !file->open(QIODevice::ReadOnly))
      return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    static const QMimeDatabase mimes;
    job->reply(mimes.mimeTypeForFile(info).name().toUtf8(), file);
  }
};

// One for the program, made with the first page's profile.
LocalMediaServer* mediaServer(QWebEngineProfile* profile) {
  static LocalMediaServer* media = nullptr;
  if (media == nullptr && profile != nullptr) media = new LocalMediaServer(profile);
  return media;
}

LocalPageGuard* guardOf(const QWebEnginePage* page) {
  return static_cast<LocalPageGuard*>(page->findChild<QWebEngineUrlRequestInterceptor*>(
      QLatin1String(LocalPageGuard::kObjectName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void registerLocalScheme() {
  static const bool registered = [] {
    QWebEngineUrlScheme scheme(kLocalScheme);
    // A host, so that each document has an origin of its own; no flags: like the web, these
    // pages may use the web, and none of the engine's rules for local content apply to them.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
  }();
  (void)registered;
}

void serveLocalPages(QWebEnginePage* page, LocalFileLoaded loaded) {
  QWebEngineProfile* profile = page->profile();
  if (profile->urlSchemeHandler(kLocalScheme) == nullptr)
    profile->installUrlSchemeHandler(kLocalScheme, new LocalPageHandler(profile));
  // A guard on each page rather than one on the profile: with one on the profile the engine
  // crashed far more often on the empty windows pages open (which are no longer its own).
  LocalMediaServer* media = mediaServer(profile);
  static LocalPageGuard::Shared shared;
  page->setUrlRequestInterceptor(new LocalPageGuard(page, *media, shared, std::move(loaded)));
}

quint16 localMediaPortForTests() { return mediaServer(nullptr) ? mediaServer(nullptr)->port() : 0; }

QUrl localMediaAddressForTests(const QString& path) {
  LocalMediaServer* media = mediaServer(nullptr);
  return media ? media->address(path, LocalMediaServer::Use::Media) : QUrl();
}

void setLocalMediaTimeoutsForTests(int requestMs, int stallMs) {
  LocalMediaServer::headTimeoutMs = requestMs;
  LocalMediaServer::stallTimeoutMs = stallMs;
}

void userAsksFor(QWebEnginePage* page, const QUrl& url) {
  if (LocalPageGuard* guard = guardOf(page)) guard->asked(url);
}

bool wasRefused(const QWebEnginePage* page, const QUrl& url) {
  const LocalPageGuard* guard = guardOf(page);
  return guard != nullptr && isLocalPageUrl(url) && guard->refused(url);
}

bool isLocalPageUrl(const QUrl& url) { return url.scheme() == schemeName(); }

QUrl localPageUrl(const QUrl& url) {
  if (!url.isLocalFile()) return url;
  return withHost(url, pageHost(pathOf(url)));
}

QUrl fileUrlOf(const QUrl& url) {
  if (!isLocalPageUrl(url)) return url;
  QUrl result(url);
  result.setScheme(QStringLiteral("file"));
  result.setHost(QString());
  return result;
}

}  // namespace tagwright::browser
