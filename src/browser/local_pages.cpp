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

// Images and media of local pages come from a server on the loopback address, one address
// for each load, made of a random token that works once. The engine marks what a page loads
// from another origin of the web as unreadable (a canvas that draws it is tainted), but not
// what comes from a scheme of the program's own. Nothing else on the machine can name an
// address the server answers.
class LocalMediaServer final : public QObject {
 public:
  explicit LocalMediaServer(QObject* parent) : QObject(parent) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
      }
    });
  }

  bool listening() const { return server_.isListening(); }

  // An address that serves the file once, within a minute.
  QUrl address(const QString& path) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = issued_.begin(); it != issued_.end();)
      it = it->expires < now ? issued_.erase(it) : std::next(it);
    const QString token = randomHex(16);
    issued_.insert(token, {path, now.addSecs(60)});
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server_.serverPort());
    url.setPath(QLatin1Char('/') + token + QLatin1Char('/') + QFileInfo(path).fileName());
    return url;
  }

 private:
  struct Issued {
    QString path;
    QDateTime expires;
  };
  static constexpr qint64 kChunk = 256 * 1024;

  void onReadyRead(QTcpSocket* socket) {
    if (socket->property("answered").toBool()) return;
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (!head.contains("\r\n\r\n")) {
      if (head.size() > 16384) socket->abort();
      else socket->setProperty("head", head);
      return;
    }
    socket->setProperty("answered", true);
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = words.value(1);
    const QString token = QString::fromLatin1(target.mid(1, target.indexOf('/', 1) - 1));
    const auto found = issued_.constFind(token);
    if (words.value(0) != "GET" || found == issued_.constEnd() ||
        found->expires < QDateTime::currentDateTimeUtc()) {
      return answer(socket, "404 Not Found", "text/plain", 0);
    }
    const QString path = found->path;
    issued_.erase(found);
    auto* file = new QFile(path, socket);
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly))
      return answer(socket, "404 Not Found", "text/plain", 0);
    static const QMimeDatabase mimes;
    answer(socket, "200 OK", mimes.mimeTypeForFile(path).name().toUtf8(), file->size());
    // Sent a piece at a time, so that a large video never sits in memory whole.
    auto sendMore = [socket, file] {
      while (socket->bytesToWrite() < kChunk && !file->atEnd()) socket->write(file->read(kChunk));
      if (file->atEnd() && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, file, sendMore);
    sendMore();
  }

  static void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& type,
                     qint64 length) {
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                  "\r\nContent-Length: " + QByteArray::number(length) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
    if (length == 0) socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QString, Issued> issued_;
};

class LocalPageGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  // One for each page; what they issue is shared by all, as a page's loads may be followed
  // in another (a window it opened).
  LocalPageGuard(QWebEnginePage* page, LocalMediaServer& media, QSet<QString>& issued,
                 LocalFileLoaded loaded)
      : QWebEngineUrlRequestInterceptor(page),
        media_(media),
        issued_(issued),
        loaded_(std::move(loaded)) {
    setObjectName(QLatin1String(kObjectName));
  }

  static constexpr const char* kObjectName = "localPageGuard";

  // The user asked for this address in the top frame; only such an address, or one a local
  // page leads to, shows a local file there.
  void asked(const QUrl& url) { asked_ = isLocalTarget(url) ? pathOf(url) : QString(); }
  // The local page last kept from the top frame.
  const QUrl& refused() const { return refused_; }

  void interceptRequest(Info& info) override {
    const QUrl url = info.requestUrl();
    const Info::ResourceType type = info.resourceType();
    const bool mainFrame = type == Info::ResourceTypeMainFrame;
    const bool asked = mainFrame && !asked_.isEmpty() && pathOf(url) == asked_;
    // Anything else shown in the top frame ends what the user asked for: what comes there
    // afterwards is the page's doing.
    if (mainFrame && !asked) asked_.clear();
    if (!isLocalTarget(url)) return;
    if (mainFrame) {
      // A local page leads to another by its links; nothing else does, the web least of all
      // (a frame without an origin, a redirect). The engine names no initiator for the
      // user's own navigations, nor for a sandboxed frame's.
      const QUrl initiator = info.initiator();
      const bool byLocalPage =
          isLocalPageUrl(initiator) || initiator.scheme() == QLatin1String("qrc");
      if (!asked && !byLocalPage) {
        refused_ = url;
        return info.block(true);
      }
      if (loaded_) loaded_(pathOf(url), pathOf(url));
      const QString host = pageHost(pathOf(url));
      if (!isLocalPageUrl(url) || url.host() != host) info.redirect(withHost(url, host));
      return;
    }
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
    // The top frame's document, for its frames' loads too.
    if (loaded_ && isLocalTarget(info.firstPartyUrl()))
      loaded_(pathOf(info.firstPartyUrl()), pathOf(url));
    switch (type) {
      case Info::ResourceTypeScript:
      case Info::ResourceTypeFontResource:
      case Info::ResourceTypeWorker:
      case Info::ResourceTypeSharedWorker:
      case Info::ResourceTypeServiceWorker: {
        // From the origin of the document that asked, like a page's own scripts.
        const QUrl initiator = info.initiator();
        const QString host = isLocalPageUrl(initiator) ? initiator.host() : randomHex(16);
        if (!isLocalPageUrl(url) || url.host() != host) info.redirect(withHost(url, host));
        return;
      }
      case Info::ResourceTypeImage:
      case Info::ResourceTypeFavicon:
      case Info::ResourceTypeMedia:
        if (media_.listening()) {
          const QString path = pathOf(url);
          // A folder or a missing file fails as it would have.
          if (QFileInfo(path).isFile()) return info.redirect(media_.address(path));
        }
        [[fallthrough]];
      default: {
        // A fresh origin, good for this one load: what it holds cannot be read by the page.
        const QString key = url.host() + QLatin1Char('/') + pathOf(url);
        if (isLocalPageUrl(url) && issued_.remove(key)) return;
        if (issued_.size() > 100000) issued_.clear();  // redirects never followed
        const QString host = randomHex(16);
        issued_.insert(host + QLatin1Char('/') + pathOf(url));
        info.redirect(withHost(url, host));
        return;
      }
    }
  }

 private:
  LocalMediaServer& media_;
  QSet<QString>& issued_;
  LocalFileLoaded loaded_;
  QString asked_;
  QUrl refused_;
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
  static LocalMediaServer* media = new LocalMediaServer(profile);
  static QSet<QString> issued;
  page->setUrlRequestInterceptor(new LocalPageGuard(page, *media, issued, std::move(loaded)));
}

void userAsksFor(QWebEnginePage* page, const QUrl& url) {
  if (LocalPageGuard* guard = guardOf(page)) guard->asked(url);
}

bool wasRefused(const QWebEnginePage* page, const QUrl& url) {
  const LocalPageGuard* guard = guardOf(page);
  return guard != nullptr && isLocalPageUrl(url) && guard->refused() == url;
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
