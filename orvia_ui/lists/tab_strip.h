#pragma once
// A strip of pill tabs over a `TabController`: one card per label, as wide as its label, the
// controller's tab highlighted (following a swipe in progress: the highlight moves once the
// page passes the middle), scrolled so that the highlighted tab stays in view. While the tabs
// are wider than the strip, the end fades out and a more button after the strip lists every
// tab in a menu. Only the tabs on screen are built; their extents are measured once per set of
// labels and text style, each text once. UI thread only.

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "lifetime/lifetime.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class Card;
class ScrollPosition;
class TabController;
class WheelScrollInput;

// The tabs' widths and starts along the strip (without its start padding).
struct TabStripExtents {
  std::vector<double> widths;
  std::vector<double> starts;
  // The end of the last tab; 0 without tabs.
  double total() const { return widths.empty() ? 0 : starts.back() + widths.back(); }
  // Each width is max(minWidth, ⌈label width⌉ + horizontalPadding); tabs are `gap` apart.
  static TabStripExtents of(const QStringList& labels, const QFont& font, double minWidth, double horizontalPadding,
                            double gap);
  static TabStripExtents of(const QStringList& labels, const std::function<double(const QString&)>& labelWidth,
                            double minWidth, double horizontalPadding, double gap);
};

struct TabStripConfig {
  QStringList labels;
  // The more button's tooltip and accessible name.
  QString moreLabel;
  // Menu rows shown at once; the menu scrolls beyond.
  int menuRows = 7;
};

class TabStrip : public QWidget {
 public:
  static constexpr double kEdge = 16;        // padding before the first tab and after the last
  static constexpr double kGap = 8;          // between tabs
  static constexpr double kPadding = 16;     // a tab's own horizontal padding
  static constexpr double kFadeExtent = 24;  // the faded end while more tabs lie beyond

  explicit TabStrip(TabStripConfig config, QWidget* parent = nullptr);
  ~TabStrip() override;

  // Follows `controller` (none: nothing is highlighted); the caller keeps it alive or calls
  // this again before it goes.
  void setController(TabController* controller);
  void setLabels(QStringList labels);
  const QStringList& labels() const { return config_.labels; }

  int selected() const { return selected_; }
  bool overflowing() const { return overflowing_; }
  // 1 while at least kFadeExtent of tabs lie beyond the end, 0 at the end.
  double fade() const;
  ScrollPosition& position() { return *position_; }
  const TabStripExtents& extents() const { return extents_; }
  // Tab `index` in this widget's coordinates, as placed now.
  QRectF tabRect(int index) const;
  // The card of tab `index` when it is built (on screen), else nullptr.
  Card* tabCard(int index) const;
  // The more button (hidden unless overflowing).
  QWidget* moreButton() const;
  // Called with the tapped or chosen tab; by default the controller animates to it.
  std::function<void(int)> onSelect;

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Tab;
  class Viewport;
  void measure();
  void layoutStrip();
  void placeTabs();
  void follow();
  void handleAnimation();
  void reveal(bool animate);
  void revealAfterFrame();
  void select(int index);
  void setSelected(int index);
  void updateFade();
  double viewportWidth() const;

  TabStripConfig config_;
  WidgetThemeContext theme_;
  TabController* controller_ = nullptr;
  Lifetime controllerWatch_;
  Viewport* viewport_ = nullptr;
  QWidget* more_ = nullptr;
  std::unique_ptr<ScrollPosition> position_;
  std::unique_ptr<WheelScrollInput> wheel_;
  Subscription positionWatch_;
  TabStripExtents extents_;
  QString extentsKey_;
  QString labelWidthsKey_;
  QHash<QString, double> labelWidths_;  // the current labels' text widths in the tab style
  std::map<int, Tab*> tabs_;
  int selected_ = -1;
  bool overflowing_ = false;
  double appliedFade_ = -1;
  Lifetime lifetime_;
};

}  // namespace orvia
