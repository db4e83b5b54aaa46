#include "editor/reference_check.h"

#include <cctype>
#include <map>
#include <unordered_map>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <Qsci/qsciscintilla.h>

#include "editor/reference_site.h"
#include "markup/references.h"

namespace tagwright::documents {

struct ReferenceCheck::Result {
  struct Entry {
    QUrl target;
    bool missing = false;
  };
  std::vector<Entry> entries;
  // Where each entry is, by its index.
  std::vector<markup::Span> spans;
  QStringList watch;
  // Pages open in the program whose ids were wanted but whose text the check did not have.
  QStringList wantedTexts;
  // The pages whose ids were looked up, and the open ones whose text the check was given.
  QStringList fragmentPages;
  QStringList given;
};

namespace {

QString quotedReference(const std::string& written) {
  return QLatin1Char('"') + QString::fromStdString(written) + QLatin1Char('"');
}

std::string schemeOf(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.'))
    ++i;
  if (i == 0 || i >= text.size() || text[i] != ':' ||
      !std::isalpha(static_cast<unsigned char>(text[0])))
    return {};
  std::string scheme = text.substr(0, i);
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool isWeb(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

bool isPage(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
         suffix == QLatin1String("xhtml");
}

// Whether a page with these names has the place the fragment names, as a browser looks for it.
bool hasPlace(const std::vector<std::string>& names, const std::string& fragment) {
  if (fragment.empty() || fragment.rfind(":~:", 0) == 0) return true;
  const std::string decoded = markup::percentDecoded(fragment);
  for (const std::string& name : names)
    if (name == fragment || name == decoded) return true;
  std::string lowered = decoded;
  for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lowered == "top";
}

// The folder whose listing changes when the file comes or goes: its own, or the nearest
// folder above it that there is.
QString folderToWatch(const QString& path) {
  QString folder = QFileInfo(path).absolutePath();
  while (!QFileInfo(folder).isDir()) {
    const QString up = QFileInfo(folder).absolutePath();
    if (up == folder) return {};
    folder = up;
  }
  return folder;
}

}  // namespace

ReferenceCheck::ReferenceCheck(QsciScintilla& editor, HtmlChecker& checker,
                               std::function<QString()> pageFile)
    : QObject(&editor), editor_(editor), checker_(checker), pageFile_(std::move(pageFile)) {
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicator,
                        long(QsciScintillaBase::INDIC_HIDDEN));
  checker_.setExtension(this);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, &checker_, &HtmlChecker::recheck);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, &checker_, &HtmlChecker::recheck);
  // After the checker's, so that the hover over a reference is answered here first.
  editor_.viewport()->installEventFilter(this);
  editor_.installEventFilter(this);
}

ReferenceCheck::~ReferenceCheck() { checker_.setExtension(nullptr); }

HtmlChecker::Extension::Work ReferenceCheck::prepare() {
  pending_ = std::make_shared<Result>();
  const QString file = pageFile_ ? pageFile_() : QString();
  const QString ownPath = file.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  const std::string pageUrl =
      ownPath.isEmpty() ? std::string() : QUrl::fromLocalFile(ownPath).toEncoded().toStdString();
  QStringList openPages;
  std::map<QString, QByteArray> texts;
  if (site_ != nullptr) {
    openPages = site_->openPages();
    // The pages this one looked into last time: what they say now.
    if (shown_)
      for (const QString& page : shown_->fragmentPages + shown_->wantedTexts)
        if (openPages.contains(page) && page != ownPath)
          if (std::optional<QByteArray> text = site_->openPageText(page)) {
            texts[page] = *text;
            pending_->given << page;
          }
  }
  return [result = pending_, ownPath, pageUrl, openPages, texts = std::move(texts)](
             std::string_view utf8, const markup::Document& document) {
    std::vector<markup::HtmlProblem> problems;
    markup::PageReferences page = markup::references(utf8, document);
    // The base URL: the first <base href> as the page's URL resolves it.
    std::string base = pageUrl;
    std::string webBase;
    if (page.base) {
      const std::string scheme = schemeOf(*page.base);
      if (!scheme.empty() && scheme != "file") {
        base.clear();
        if (isWeb(scheme)) webBase = *page.base;
      } else if (std::optional<markup::ResolvedUrl> resolved =
                     markup::resolveFileUrl(*page.base, pageUrl)) {
        base = resolved->href;
      }
    }
    std::unordered_map<std::string, bool> exists;
    std::map<QString, std::optional<std::vector<std::string>>> placesOf;
    QSet<QString> folders;
    auto placesIn = [&](const QString& path) -> const std::optional<std::vector<std::string>>& {
      auto [at, added] = placesOf.try_emplace(path);
      if (!added) return at->second;
      result->fragmentPages << path;
      if (const auto text = texts.find(path); text != texts.end()) {
        const std::string_view other(text->second.constData(), std::size_t(text->second.size()));
        at->second = markup::anchors(other, markup::parse(other));
      } else if (openPages.contains(path)) {
        result->wantedTexts << path;  // looked up in its text, the next time
      } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
          const QByteArray bytes = file.readAll();
          const std::string_view other(bytes.constData(), std::size_t(bytes.size()));
          at->second = markup::anchors(other, markup::parse(other));
        }
        folders << path;  // its ids change with its text
      }
      return at->second;
    };
    for (const markup::Reference& reference : page.references) {
      const std::string scheme = schemeOf(reference.written);
      if (isWeb(scheme) || (scheme.empty() && !webBase.empty())) {
        const QUrl target = QUrl(QString::fromStdString(webBase))
                                .resolved(QUrl(QString::fromStdString(reference.written)));
        if (!target.isValid()) continue;
        result->entries.push_back({target, false});
        result->spans.push_back(reference.span);
        continue;
      }
      const bool ownFragment = reference.written[0] == '#';
      std::optional<markup::ResolvedUrl> url;
      if (ownFragment && base.empty())
        url = markup::ResolvedUrl{true, {}, {}, {}, reference.written.substr(1)};
      else
        url = markup::resolveFileUrl(reference.written, base);
      if (!url || !url->local) continue;
      const QString path = url->href.empty() ? ownPath : QString::fromUtf8(url->path);
      const bool own = url->href.empty() || path == ownPath;
      QString message;
      bool missing = false;
      if (own) {
        if (url->fragment && !hasPlace(page.anchors, *url->fragment))
          message = QStringLiteral("%1 was not found: no element of this page has the id or "
                                   "<a name> \"%2\"")
                        .arg(quotedReference(reference.written),
                             QString::fromStdString(markup::percentDecoded(*url->fragment)));
      } else {
        auto [known, added] = exists.try_emplace(url->path, false);
        if (added) {
          known->second = QFileInfo::exists(path);
          const QString folder = folderToWatch(path);
          if (!folder.isEmpty()) folders << folder;
        }
        if (!known->second) {
          missing = true;
          message = QStringLiteral("%1 (%2) was not found")
                        .arg(quotedReference(reference.written), QDir::toNativeSeparators(path));
        } else if (url->fragment && !url->fragment->empty() && isPage(path)) {
          const std::optional<std::vector<std::string>>& places = placesIn(path);
          if (places && !hasPlace(*places, *url->fragment))
            message = QStringLiteral("%1 was not found: no element of %2 has the id or <a name> "
                                     "\"%3\"")
                          .arg(quotedReference(reference.written), QDir::toNativeSeparators(path),
                               QString::fromStdString(markup::percentDecoded(*url->fragment)));
        }
      }
      if (!message.isEmpty())
        problems.push_back({long(reference.span.begin),
                            long(std::max(reference.span.end, reference.span.begin + 1)), message});
      if (url->href.empty() && ownPath.isEmpty()) continue;  // nothing to open
      result->entries.push_back({QUrl::fromLocalFile(path), missing});
      result->spans.push_back(reference.span);
    }
    result->watch = QStringList(folders.begin(), folders.end());
    return problems;
  };
}

void ReferenceCheck::shown() {
  if (!pending_) return;
  shown_ = std::move(pending_);
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kIndicator);
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0L, length);
  for (std::size_t i = 0; i < shown_->spans.size(); ++i) {
    const markup::Span span = shown_->spans[i];
    if (long(span.begin) >= length) continue;
    editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE, long(i + 1));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, long(span.begin),
                          std::max(1L, std::min(long(span.end), length) - long(span.begin)));
  }
  const QStringList now = watcher_.directories() + watcher_.files();
  QStringList gone;
  for (const QString& path : now)
    if (!shown_->watch.contains(path)) gone << path;
  if (!gone.isEmpty()) watcher_.removePaths(gone);
  QStringList added;
  for (const QString& path : shown_->watch)
    if (!now.contains(path)) added << path;
  if (!added.isEmpty()) watcher_.addPaths(added);
  emit checked();
  // A page open here was looked into by its file: again, with what it says now.
  bool again = false;
  for (const QString& page : std::as_const(shown_->wantedTexts))
    again = again || !shown_->given.contains(page);
  if (again) checker_.recheck();
}

QStringList ReferenceCheck::watched() const { return watcher_.directories() + watcher_.files(); }

QUrl ReferenceCheck::targetAt(long position) const {
  if (!shown_ || position < 0) return {};
  const long value =
      long(editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, kIndicator, position));
  if (value <= 0 || std::size_t(value) > shown_->entries.size()) return {};
  return shown_->entries[std::size_t(value - 1)].target;
}

bool ReferenceCheck::openAt(long position) {
  const QUrl target = targetAt(position);
  if (target.isEmpty() || site_ == nullptr) return false;
  site_->openReference(target);
  return true;
}

QString ReferenceCheck::hoverText(long position) const {
  const QUrl target = targetAt(position);
  if (target.isEmpty()) return {};
  const long value =
      long(editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, kIndicator, position));
  const bool missing = shown_->entries[std::size_t(value - 1)].missing;
  const QString problem = checker_.messageAt(position);
  const QString named = target.isLocalFile() ? QDir::toNativeSeparators(target.toLocalFile())
                                             : target.toDisplayString();
  if (missing) return problem + QStringLiteral(" (Ctrl+click or F12 offers to create it)");
  if (!problem.isEmpty()) return problem + QStringLiteral(" (Ctrl+click or F12 opens %1)").arg(named);
  return QStringLiteral("Ctrl+click or F12 opens %1").arg(named);
}

bool ReferenceCheck::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &editor_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods =
        key->modifiers() &
        (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() != Qt::Key_F12 || mods != Qt::NoModifier) return false;
    const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    // Right after a reference counts as in it.
    if (!openAt(caret) && !(caret > 0 && openAt(caret - 1))) QApplication::beep();
    return true;
  }
  if (watched != editor_.viewport()) return false;
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton ||
        (mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) !=
            Qt::ControlModifier)
      return false;
    const QPoint at = mouse->position().toPoint();
    const long position = long(editor_.SendScintilla(
        QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(at.x()), long(at.y())));
    return position >= 0 && openAt(position);
  }
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const long position = long(editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                                     static_cast<unsigned long>(help->pos().x()),
                                                     long(help->pos().y())));
    const QString text = position >= 0 ? hoverText(position) : QString();
    if (text.isEmpty()) return false;  // the checker's own message, if any
    checker_.showTip(help->globalPos(), text);
    return true;
  }
  return false;
}

}  // namespace tagwright::documents
