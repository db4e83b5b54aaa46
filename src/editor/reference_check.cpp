#include "editor/reference_check.h"

#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>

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
  std::vector<Target> entries;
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
      pageFile_(std::move(pageFile)),
      runs_(editor, kIndicator),
      cache_(std::make_shared<Cache>()) {
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicator,
                        long(QsciScintillaBase::INDIC_HIDDEN));
  checker_.setExtension(this);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &ReferenceCheck::diskChanged);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &ReferenceCheck::diskChanged);
  // After the checker's, so that the hover over a reference is answered here first.
  editor_.viewport()->installEventFilter(this);
  editor_.installEventFilter(this);
}

void ReferenceCheck::diskChanged() {
  // The check running has a cache of its own.
  cache_ = std::make_shared<Cache>();
  if (checkerAlive_) checker_.recheck();
}

ReferenceCheck::~ReferenceCheck() {
  if (checkerAlive_) checker_.setExtension(nullptr);
}

// What a reference written so comes to, kept from one check to the next until the disk, or
// the base the page resolves against, changes.
struct ReferenceCheck::Cache {
  struct Outcome {
    enum class Kind : std::uint8_t { None, Opens, Own } kind = Kind::None;
    QUrl target;
    bool missing = false;
    QString message;                      // what is wrong with it, if anything
    std::optional<std::string> fragment;  // of a reference to this page
    bool again = false;                   // read from an open page's text: asked each time
    QString key;                          // the target's, for the editor's numbering
  };
  std::string base;
  std::string webBase;
  std::unordered_map<std::string, Outcome> outcomes;
  QSet<QString> folders;
};

// The check of a page's references, on the check's thread.
class ReferenceCheck::Checking {
 public:
  using Outcome = Cache::Outcome;
  QString ownPath;
  std::string pageUrl;
  QStringList openPages;
  std::map<QString, QByteArray> texts;  // of open pages, by path
  std::shared_ptr<Result> result;
  std::shared_ptr<Cache> cache;

  std::vector<markup::HtmlProblem> run(std::string_view utf8, const markup::Document& document) {
    page_ = markup::references(utf8, document);
    findBase();
    if (cache->base != base_ || cache->webBase != webBase_) {
      cache->outcomes.clear();
      cache->base = base_;
      cache->webBase = webBase_;
    }
    anchors_.clear();
    anchors_.insert(page_.anchors.begin(), page_.anchors.end());
    std::vector<markup::HtmlProblem> problems;
    for (const markup::Reference& reference : page_.references) check(reference, problems);
    result->watch = QStringList(cache->folders.begin(), cache->folders.end());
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
    auto known = cache->outcomes.find(reference.written);
    if (known == cache->outcomes.end() || known->second.again)
      {
      Outcome outcome = outcomeOf(reference.written);
      outcome.key = outcome.target.toString() + (outcome.missing ? QStringLiteral("\n") : QString());
      known = cache->outcomes.insert_or_assign(reference.written, std::move(outcome)).first;
    }
    const Outcome& outcome = known->second;
    QString message = outcome.message;
    if (outcome.kind == Outcome::Kind::Own && outcome.fragment && !hasOwnPlace(*outcome.fragment))
      message = QStringLiteral("%1 was not found: no element of this page has the id or <a name> "
                               "\"%2\"")
                    .arg(quotedReference(reference.written),
                         QString::fromStdString(markup::percentDecoded(*outcome.fragment)));
    if (!message.isEmpty())
      problems.push_back({long(reference.span.begin),
                          long(std::max(reference.span.end, reference.span.begin + 1)), message});
    if (!outcome.target.isEmpty()) {
      result->entries.push_back({outcome.target, outcome.missing, outcome.key});
      result->spans.push_back(reference.span);
    }
  }

  bool hasOwnPlace(const std::string& fragment) const {
    if (fragment.empty() || fragment.rfind(":~:", 0) == 0) return true;
    const std::string decoded = markup::percentDecoded(fragment);
    if (anchors_.count(fragment) != 0 || anchors_.count(decoded) != 0) return true;
    return hasPlace({}, fragment);  // "top"
  }

  Outcome outcomeOf(const std::string& written) {
    Outcome outcome;
    const std::string scheme = schemeOf(written);
    if (isWeb(scheme) || (scheme.empty() && !webBase_.empty())) {
      const QUrl target = QUrl(QString::fromStdString(webBase_))
                              .resolved(QUrl(QString::fromStdString(written)));
      if (target.isValid()) outcome = {Outcome::Kind::Opens, target, false, {}, {}, false, {}};
      return outcome;
    }
    std::optional<markup::ResolvedUrl> url;
    if (written[0] == '#' && base_.empty())
      url = markup::ResolvedUrl{true, {}, {}, {}, written.substr(1)};
    else
      url = markup::resolveFileUrl(written, base_);
    if (!url || !url->local) return outcome;
    const QString path = url->href.empty() ? ownPath : QString::fromUtf8(url->path);
    if (!path.isEmpty()) outcome.target = QUrl::fromLocalFile(path);
    if (url->href.empty() || path == ownPath) {
      outcome.kind = Outcome::Kind::Own;
      outcome.fragment = url->fragment;
      return outcome;
    }
    outcome.kind = Outcome::Kind::Opens;
    const QString quoted = quotedReference(written);
    const QString folder = folderToWatch(path);
    if (!folder.isEmpty()) cache->folders << folder;
    if (!QFileInfo::exists(path)) {
      outcome.missing = true;
      outcome.message =
          QStringLiteral("%1 (%2) was not found").arg(quoted, QDir::toNativeSeparators(path));
      return outcome;
    }
    // "#top" and "#" are the top of any page.
    if (!url->fragment || hasPlace({}, *url->fragment) || !isPage(path)) return outcome;
    const std::optional<std::vector<std::string>> places = placesIn(path, outcome.again);
    if (places && !hasPlace(*places, *url->fragment))
      outcome.message =
          QStringLiteral("%1 was not found: no element of %2 has the id or <a name> \"%3\"")
              .arg(quoted, QDir::toNativeSeparators(path),
                   QString::fromStdString(markup::percentDecoded(*url->fragment)));
    return outcome;
  }

  // The ids and <a name>s of another page: of its text when it is open here (`again`: to be
  // asked each check), else of its file.
  std::optional<std::vector<std::string>> placesIn(const QString& path, bool& again) {
    result->fragmentPages << path;
    if (const auto text = texts.find(path); text != texts.end()) {
      again = true;
      const std::string_view other(text->second.constData(), std::size_t(text->second.size()));
      return markup::anchors(other, markup::parse(other));
    }
    if (openPages.contains(path)) {
      again = true;
      result->wantedTexts << path;  // looked up in its text, the next time
      return std::nullopt;
    }
    cache->folders << path;  // its ids change with its text
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    const std::string_view other(bytes.constData(), std::size_t(bytes.size()));
    return markup::anchors(other, markup::parse(other));
  }

  markup::PageReferences page_;
  std::string base_;
  std::string webBase_;
  std::unordered_set<std::string> anchors_;
};

HtmlChecker::Extension::Work ReferenceCheck::prepare(
    const std::optional<PendingEdit::Edit>& edit) {
  runs_.edited(edit);
  pending_ = std::make_shared<Result>();
  auto checking = std::make_shared<Checking>();
  checking->result = pending_;
  checking->cache = cache_;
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
  // Each target has a number of its own, kept from check to check, so that a reference that
  // stays is left alone.
  if (targets_.size() > 2 * shown_->entries.size() + 10000) {
    targets_.clear();
    targetNumbers_.clear();
    runs_.edited(std::nullopt);
  }
  std::vector<IndicatorRuns::Run> runs;
  runs.reserve(shown_->spans.size());
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  for (std::size_t i = 0; i < shown_->spans.size(); ++i) {
    const markup::Span span = shown_->spans[i];
    const Target& entry = shown_->entries[i];
    if (long(span.begin) >= length || (!runs.empty() && long(span.begin) < runs.back().end))
      continue;
    auto number = targetNumbers_.constFind(entry.key);
    if (number == targetNumbers_.constEnd()) {
      targets_.push_back(entry);
      number = targetNumbers_.insert(entry.key, long(targets_.size()));
    }
    runs.push_back({long(span.begin), std::max(long(span.begin) + 1, std::min(long(span.end), length)),
                    *number});
  }
  runs_.show(std::move(runs));
  const QStringList watching = watcher_.directories() + watcher_.files();
  const QSet<QString> now(watching.begin(), watching.end());
  const QSet<QString> wanted(shown_->watch.begin(), shown_->watch.end());
  QStringList gone;
  for (const QString& path : now)
    if (!wanted.contains(path)) gone << path;
  if (!gone.isEmpty()) watcher_.removePaths(gone);
  QStringList added;
  for (const QString& path : wanted)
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
  if (value <= 0 || std::size_t(value) > targets_.size()) return {};
  return targets_[std::size_t(value - 1)].target;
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
  const bool missing = targets_[std::size_t(value - 1)].missing;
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
  // Asked only of the events handled here: the others come while the editor is taken down too.
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::ToolTip) return false;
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
