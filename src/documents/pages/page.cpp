/*
 * Keeps a page's name, format, disk record and modified state while the text itself stays in the
 * view. Text changes raise the modified flag at once, whereas load and save only clear
 * unsavedEdits_; the caller starts the settle timer, whose tick then brings the flag into line.
 */
#include "documents/pages/page.h"

#include <utility>

#include "documents/pages/page_file.h"

namespace tagwright::documents {

QString untitledPageName(qint64 number) {
  return QStringLiteral("Web Page ") + QString::number(number);
}

// A full path starts with a slash, so it cannot match.
bool isUntitledName(const QString& name) {
  return name.left(8).toUpper() == QLatin1String("WEB PAGE");
}

Page::Page(QObject* parent) : QObject(parent), format_(newPageFormat()) {
  settleTimer_.setObjectName(QStringLiteral("timNeedSaved"));
  settleTimer_.setInterval(kSettleIntervalMs);
  connect(&settleTimer_, &QTimer::timeout, this, &Page::settle);
}

Page::~Page() = default;

void Page::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  emit nameChanged(name_);
}

void Page::setFormat(const TextFormat& format) {
  if (format == format_) return;
  format_ = format;
  emit formatChanged();
}

std::optional<platform::Error> Page::load(
    const QString& path, const std::function<void(const QByteArray& utf8)>& showText) {
  LoadedPage loaded;
  if (std::optional<platform::Error> error = loadPage(path, &loaded)) return error;
  disk_ = std::move(loaded.disk);
  showText(loaded.utf8);
  loaded.utf8 = QByteArray();
  setFormat(loaded.format);
  // Cleared after showText, because the view's change notifications during it set the flag.
  unsavedEdits_ = false;
  return std::nullopt;
}

std::optional<platform::Error> Page::save(const QString& path, QByteArray utf8) {
  DiskRecord written;
  if (std::optional<platform::Error> error = savePage(path, std::move(utf8), format_, &written))
    return error;
  disk_ = std::move(written);
  unsavedEdits_ = false;
  return std::nullopt;
}

void Page::startSettleTimer() { settleTimer_.start(); }

void Page::markModified() {
  // A pending tick would clear the flag again when there are no unsaved edits.
  settleTimer_.stop();
  setModified(true);
}

void Page::noteTextChanged() {
  unsavedEdits_ = true;
  setModified(true);
  emit textChanged();
}

void Page::settle() {
  // An edit that came between the load or save and this tick keeps the page modified.
  setModified(unsavedEdits_);
  // The timer repeats by default, so it is stopped after one tick.
  settleTimer_.stop();
}

void Page::setModified(bool modified) {
  if (modified == modified_) return;
  // Set before the signal, so that receivers asking isModified() get the new state.
  modified_ = modified;
  emit modifiedChanged(modified_);
}

}  // namespace tagwright::documents
