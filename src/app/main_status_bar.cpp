#include "app/main_status_bar.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QResizeEvent>

#include <functional>

#include "platform/keyboard_indicators.h"
#include "platform/twips.h"

namespace tagwright::app {
namespace {

constexpr double kDesignWidthsTwips[MainStatusBar::kPanelCount] = {2500, 950, 950, 950, 950, 950};
// What a screen reader calls each panel. An indicator that is off shows nothing and a clock
// panel only its value, so the state or value goes in the panel's description.
const char* const kPanelNames[MainStatusBar::kPanelCount] = {
    "Status", "Scroll Lock", "Caps Lock", "Insert mode", "Time", "Date"};

void setDescription(QLabel* panel, const QString& description) {
  if (panel->accessibleDescription() != description) panel->setAccessibleDescription(description);
}

void showIndicator(QLabel* panel, bool on, const char* text) {
  panel->setText(on ? QString::fromLatin1(text) : QString());
  setDescription(panel, on ? QStringLiteral("on") : QStringLiteral("off"));
}

QString timeFormat() { return QLocale::system().timeFormat(QLocale::ShortFormat); }

// The panel strip imposes no minimum width, so the main window can still be made narrow.
class PanelStrip final : public QWidget {
 public:
  PanelStrip(QWidget* parent, std::function<void()> onResize)
      : QWidget(parent), onResize_(std::move(onResize)) {}
  QSize minimumSizeHint() const override { return {0, minimumHeight()}; }
  QSize sizeHint() const override { return {0, minimumHeight()}; }

 protected:
  void resizeEvent(QResizeEvent*) override { onResize_(); }

 private:
  std::function<void()> onResize_;
};

}  // namespace

MainStatusBar::MainStatusBar(QWidget* parent)
    : QStatusBar(parent), strip_(new PanelStrip(this, [this] { layOutPanels(); })) {
  setObjectName(QStringLiteral("StatusBar1"));
  setAccessibleName(QStringLiteral("Status bar"));
  setSizeGripEnabled(true);
  for (int i = 0; i < kPanelCount; ++i) {
    auto* label = new QLabel(strip_);
    label->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
    label->setAccessibleName(QString::fromLatin1(kPanelNames[i]));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    label->setMinimumWidth(0);
    panels_.append(label);
    widths_.append(platform::twipsToPixelsX(kDesignWidthsTwips[i]));
  }
  strip_->setMinimumHeight(fontMetrics().height() + 6);
  addWidget(strip_, 1);

  auto& keyboard = platform::KeyboardIndicators::instance();
  connect(&keyboard, &platform::KeyboardIndicators::changed, this, &MainStatusBar::updateIndicators);
  updateIndicators();

  clock_.setSingleShot(true);
  clock_.setTimerType(Qt::CoarseTimer);
  connect(&clock_, &QTimer::timeout, this, &MainStatusBar::updateClock);
  updateClock();
  layOutPanels();
}

QLabel* MainStatusBar::panel(int index) const {
  return index >= 1 && index <= kPanelCount ? panels_[index - 1] : nullptr;
}

int MainStatusBar::panelWidthPixels(int index) const {
  return index >= 1 && index <= kPanelCount ? widths_[index - 1] : 0;
}

void MainStatusBar::setPanelWidthTwips(int index, double twips) {
  if (index < 1 || index > kPanelCount) return;
  const int pixels = twips > 0 ? platform::twipsToPixelsX(twips) : 0;
  if (widths_[index - 1] == pixels) return;
  widths_[index - 1] = pixels;
  layOutPanels();
}

void MainStatusBar::layOutPanels() {
  if (panels_.size() != kPanelCount) return;  // still being built
  const int height = strip_->height();
  // The first panel gives way, down to nothing, so that the others (the clock grown to its
  // text) are shown whole.
  int others = 0;
  for (int i = 1; i < kPanelCount; ++i) others += widths_[i];
  int x = 0;
  for (int i = 0; i < kPanelCount; ++i) {
    const int width = i == 0 ? qMin(widths_[0], qMax(0, strip_->width() - others)) : widths_[i];
    panels_[i]->setGeometry(x, 0, width, height);
    panels_[i]->setVisible(width > 0);
    x += width;
  }
}

void MainStatusBar::updateIndicators() {
  const auto& keyboard = platform::KeyboardIndicators::instance();
  showIndicator(panels_[1], keyboard.scrollLock(), "SCRL");
  showIndicator(panels_[2], keyboard.capsLock(), "CAPS");
  showIndicator(panels_[3], keyboard.insertMode(), "INS");
}

QString MainStatusBar::timeText() {
  return QLocale::system().toString(QTime::currentTime(), timeFormat());
}

QString MainStatusBar::dateText() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

void MainStatusBar::updateClock() {
  // The clock panels keep their design width but grow to show the whole text in any locale.
  for (int i : {4, 5}) {
    panels_[i]->setText(i == 4 ? timeText() : dateText());
    setDescription(panels_[i], panels_[i]->text());
    const int needed = panels_[i]->fontMetrics().horizontalAdvance(panels_[i]->text()) +
                       2 * panels_[i]->frameWidth() + 8;
    widths_[i] = qMax(platform::twipsToPixelsX(kDesignWidthsTwips[i]), needed);
  }
  layOutPanels();
  // Wake again when the shown text next changes: at the next second if the format shows
  // seconds, otherwise at the next minute.
  const QTime now = QTime::currentTime();
  const bool seconds = timeFormat().contains(QLatin1Char('s'));
  int msecs = 1000 - now.msec();
  if (!seconds) msecs += (59 - now.second()) * 1000;
  clock_.start(msecs + 20);
}

}  // namespace tagwright::app
