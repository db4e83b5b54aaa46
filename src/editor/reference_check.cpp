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
    : QObject(&editor),
      editor_(editor),
      checker_(checker),
      checkerAlive_(&checker),
      pageFile_(std::move(pageFile)) {
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicator,
                        long(QsciScintillaBase::INDIC_HIDDEN));
  checker_.setExtension(this);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, &checker_, &HtmlChecker::recheck);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, &checker_, &HtmlChecker::recheck);
  // After the checker's, so that the hover over a reference is answered here first.
  editor_.viewport()->installEventFilter(this);
  editor_.installEventFilter(this);
}

ReferenceCheck::~ReferenceCheck() {
  if (checkerAlive_) checker_.setExtension(nullptr);
}

// The check of a page's references, on the check's thread.
class ReferenceCheck::Checking {
 public:
  QString ownPath;
  std::string pageUrl;
  QStringList openPages;
  std::map<QString, QByteArray> texts;  // of open pages, by path
  std::shared_ptr<Result> result;

  std::vector<markup::HtmlProblem> run(std::string_view utf8, const markup::Document& document) {
    page_ = markup::references(utf8, document);
    findBase();
    std::vector<markup::HtmlProblem> problems;
    for (const markup::Reference& reference : page_.references) check(reference, problems);
    result->watch = QStringList(folders_.begin(), folders_.end());
    return problems;
  }

 private:
  // The base URL: the first <base href> as the page's URL resolves it.
  void findBase() {
    base_ = pageUrl;
    if (!page_.base) return;
    const std::string scheme = schemeOf(*page_.base);
    if (!scheme.empty() && scheme != "file") {
      base_.clear();
      if (isWeb(scheme)) webBase_ = *page_.base;
    } else if (std::optional<markup::ResolvedUrl> resolved =
                   markup::resolveFileUrl(*page_.base, pageUrl)) {
      base_ = resolved->href;
    }
  }

  void check(const markup::Reference& reference, std::vector<markup::HtmlProblem>& problems) {
    const std::string scheme = schemeOf(reference.written);
    if (isWeb(scheme) || (scheme.empty() && !webBase_.empty())) {
      const QUrl target = QUrl(QString::fromStdString(webBase_))
                              .resolved(QUrl(QString::fromStdString(reference.written)));
      if (target.isValid()) add(reference, target, false);
      return;
    }
    std::optional<markup::ResolvedUrl> url;
    if (reference.written[0] == '#' && base_.empty())
      url = markup::ResolvedUrl{true, {}, {}, {}, reference.written.substr(1)};
    else
      url = markup::resolveFileUrl(reference.written, base_);
    if (!url || !url->local) return;
    const QString path = url->href.empty() ? ownPath : QString::fromUtf8(url->path);
    bool missing = false;
    const QString message = messageOf(reference, *url, path, missing);
    if (!message.isEmpty())
      problems.push_back({long(reference.span.begin),
                          long(std::max(reference.span.end, reference.span.begin + 1)), message});
    if (!path.isEmpty()) add(reference, QUrl::fromLocalFile(path), missing);
  }

  // What is wrong with a local reference, or nothing.
  QString messageOf(const markup::Reference& reference, const markup::ResolvedUrl& url,
                    const QString& path, bool& missing) {
    const QString written = quotedReference(reference.written);
    if (url.href.empty() || path == ownPath) {
      if (!url.fragment || hasPlace(page_.anchors, *url.fragment)) return {};
      return QStringLiteral("%1 was not found: no element of this page has the id or <a name> "
                            "\"%2\"")
          .arg(written, QString::fromStdString(markup::percentDecoded(*url.fragment)));
    }
    auto [known, added] = exists_.try_emplace(url.path, false);
    if (added) {
      known->second = QFileInfo::exists(path);
      const QString folder = folderToWatch(path);
      if (!folder.isEmpty()) folders_ << folder;
    }
    if (!known->second) {
      missing = true;
      return QStringLiteral("%1 (%2) was not found").arg(written, QDir::toNativeSeparators(path));
    }
    if (!url.fragment || url.fragment->empty() || !isPage(path)) return {};
    const std::optional<std::vector<std::string>>& places = placesIn(path);
    if (!places || hasPlace(*places, *url.fragment)) return {};
    return QStringLiteral("%1 was not found: no element of %2 has the id or <a name> \"%3\"")
        .arg(written, QDir::toNativeSeparators(path),
             QString::fromStdString(markup::percentDecoded(*url.fragment)));
  }

  // The ids and <a name>s of another page: of its text when it is open here, else of its file.
  const std::optional<std::vector<std::string>>& placesIn(const QString& path) {
    auto [at, added] = places_.try_emplace(path);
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
      folders_ << path;  // its ids change with its text
    }
    return at->second;
  }

  void add(const markup::Reference& reference, const QUrl& target, bool missing) {
    result->entries.push_back({target, missing});
    result->spans.push_back(reference.span);
  }

  markup::PageReferences page_;
  std::string base_;
  std::string webBase_;
  std::unordered_map<std::string, bool> exists_;
  std::map<QString, std::optional<std::vector<std::string>>> places_;
  QSet<QString> folders_;
};

HtmlChecker::Extension::Work ReferenceCheck::prepare() {
  pending_ = std::make_shared<Result>();
  auto checking = std::make_shared<Checking>();
  checking->result = pending_;
  const QString file = pageFile_ ? pageFile_() : QString();
  if (!file.isEmpty()) {
    checking->ownPath = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    checking->pageUrl = QUrl::fromLocalFile(checking->ownPath).toEncoded().toStdString();
  }
  if (site_ != nullptr) {
    checking->openPages = site_->openPages();
    // The pages this one looked into last time: what they say now.
    if (shown_)
      for (const QString& page : shown_->fragmentPages + shown_->wantedTexts)
        if (checking->openPages.contains(page) && page != checking->ownPath)
          if (std::optional<QByteArray> text = site_->openPageText(page)) {
            checking->texts[page] = *text;
            pending_->given << page;
          }
  }
  return [checking](std::string_view utf8, const markup::Document& document) {
    return checking->run(utf8, document);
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
  if (!checkerAlive_) return false;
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
