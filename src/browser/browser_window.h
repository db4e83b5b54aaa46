#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/child_window.h"
#include "platform/image_list.h"

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class QWebEngineNewWindowRequest;

namespace tagwright::platform {
class SettingsStore;
}

namespace tagwright::browser {

class BrowserComponent;

// What a browser window needs of the program: the main window's registry of child windows
// (to show itself and to open the windows its pages ask for) and the settings store (the
// home and search pages). Both outlive every browser window.
struct BrowserServices {
  platform::ChildWindowRegistry& children;
  platform::SettingsStore& settings;
};

// A browser window: a navigation toolbar, an address box and a web view. Its address box
// text is what the program finds it by; navigation never changes that text, only the caption
// follows the page. All measures are twips.
class BrowserWindow final : public QWidget, public platform::ChildWindow {
  Q_OBJECT

 public:
  // The window's design.
  static constexpr double kDesignWidth = 6540;
  static constexpr double kDesignHeight = 5130;
  static constexpr double kToolBarHeight = 540;
  static constexpr double kAddressPanelTop = 540;
  static constexpr double kAddressPanelHeight = 675;
  static constexpr double kLabelLeft = 45, kLabelTop = 60, kLabelWidth = 3075, kLabelHeight = 255;
  static constexpr double kAddressLeft = 45, kAddressTop = 300, kAddressWidth = 3795,
                          kAddressHeight = 315;
  static constexpr double kBrowserLeft = 50, kBrowserTop = 1215, kBrowserWidth = 5393,
                          kBrowserHeight = 3734;
  // Where Load moves the address box.
  static constexpr double kAddressLoadedLeft = 50;
  static constexpr double kAddressGapBelowLabel = 15;
  // Margins that Resize keeps around the address box and the web view.
  static constexpr double kSideMargins = 100;
  static constexpr double kBottomMargin = 100;
  static constexpr int kPollIntervalMs = 5;
  static constexpr int kImageSize = 24;
  static inline const char* const kWorkingCaption = "Working...";

  explicit BrowserWindow(const BrowserServices& services, QWidget* parent = nullptr);
  ~BrowserWindow() override;

  platform::WindowKind kind() const override { return platform::WindowKind::Browser; }
  // The address box text.
  QString identity() const override;
  QWidget* widget() override { return this; }
  QSize sizeHint() const override;

  QToolBar* toolBar() const { return toolBar_; }
  // Toolbar buttons by one-based index: Back, Forward, Stop, Refresh, Home, Search.
  QAction* toolbarButton(int index) const;
  QWidget* addressPanel() const { return addressPanel_; }
  QLabel* addressLabel() const { return addressLabel_; }
  QComboBox* addressBox() const { return addressBox_; }
  BrowserComponent& webView() const { return *webView_; }
  QTimer& busyPoll() { return busyPoll_; }
  const platform::ImageList& icons() const { return icons_; }

  // Shows the window as the main window's active child, its controls in place.
  void showAsChild();
  void placeControls();
  void onToolbarAction(const QString& key);
  void navigateToAddress();
  void pollBusy();
  void onDownloadComplete();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildImageList();
  void buildToolBar();
  void buildKeys();
  void onNewWindow(QWebEngineNewWindowRequest& request);
  static void place(QWidget* control, double left, double top, double width, double height);
  void placeAddressBox();

  BrowserServices services_;
  platform::ImageList icons_;
  QToolBar* toolBar_;
  QList<QAction*> buttons_;
  QWidget* addressPanel_;
  QLabel* addressLabel_;
  QComboBox* addressBox_;
  BrowserComponent* webView_;
  QTimer busyPoll_;
  bool loaded_ = false;

  // The address box's place and width in twips, kept so that pixel rounding never adds up.
  double addressLeft_ = kAddressLeft, addressTop_ = kAddressTop, addressWidth_ = kAddressWidth;
};

// Opens a new browser window on an address, which becomes the active child. The window's
// address list holds that address and nothing else for its whole life.
BrowserWindow* openBrowser(const BrowserServices& services, const QString& address);

}  // namespace tagwright::browser
