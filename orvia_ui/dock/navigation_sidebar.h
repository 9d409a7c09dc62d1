#pragma once
// The vertical navigation of wide windows: a toggle at the top and a column of destination
// rows (glyph and label) with a thin selection indicator that slides between rows. Collapsed it
// is a rail of 48 showing glyphs; expanded a pane of 220 that also shows labels. The owner
// either drives the expansion itself (`setOnExpandedChanged`: the toggle only reports) or lets
// the sidebar open its expanded form as an overlay that floats above the page and closes on an
// outside tap, on Escape or after a choice. The sidebar never changes its selection itself.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "lifetime/lifetime.h"

namespace orvia {

struct SidebarDestination {
  const Glyph* glyph = nullptr;
  QString label;
  // What the row is known by across changes of its label (none: the label).
  QString id;
  QString key() const { return id.isEmpty() ? label : id; }
};

struct SidebarPaneGeometry {
  double collapsedWidth = 48;
  double inset = 4;        // row padding on either side
  double paneWidth = 48;   // at the expansion
  double rowWidth = 212;   // rows are laid out at this width and clipped
  double leadGap = 8;      // before the glyph
  double labelLimit = 156; // the widest label that fits one line
};
SidebarPaneGeometry sidebarPaneGeometry(double railWidth, double expansion);
// 40 plus what the text scale adds to the subheadline size.
double sidebarRowHeight(double textScale);
// Labels are invisible until 40 % of the expansion and fade in over the rest.
double sidebarLabelOpacity(double expansion);
struct SidebarIndicatorSpan {
  double top = 0;
  double height = 16;
};
// The indicator moving from row `from` to row `to` at controller value v: the leading edge runs
// ahead, the trailing edge follows.
SidebarIndicatorSpan sidebarIndicatorAt(int from, int to, double v, double itemExtent);

class SidebarPane;
class SidebarOverlay;
class RovingFocusGroup;
class Tooltip;

class NavigationSidebar : public QWidget {
 public:
  static constexpr Duration kExpandDuration = milliseconds(250);
  NavigationSidebar(std::vector<SidebarDestination> destinations, int selectedIndex, bool expanded,
                    QWidget* parent = nullptr);
  ~NavigationSidebar() override;

  // New destinations in place: rows keep their widgets (and the keyboard) by id.
  void setDestinations(std::vector<SidebarDestination> destinations);
  const std::vector<SidebarDestination>& destinations() const { return destinations_; }
  void setSelectedIndex(int index);
  int selectedIndex() const { return selectedIndex_; }
  // Animated over 250 ms, or at once (a first state that is no change to show).
  void setExpanded(bool expanded, bool animate = true);
  bool expanded() const { return expanded_; }
  void setOnDestinationSelected(std::function<void(int)> onSelected) { onSelected_ = std::move(onSelected); }
  // With a callback the toggle only reports; without one (or with none again) it opens the
  // overlay.
  void setOnExpandedChanged(std::function<void()> onExpandedChanged);
  void setRailWidth(double width);
  void setTextScale(double scale);

  double expansion() const { return expansion_->value(); }
  bool overlayShown() const { return overlay_ != nullptr; }
  double overlayProgress() const;
  SidebarPane* pane() const { return pane_; }
  SidebarPane* overlayPane() const;
  void toggle();
  void closeOverlay();
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildPane();
  void hideIfDismissed();
  double paneWidth() const;

  std::vector<SidebarDestination> destinations_;
  int selectedIndex_;
  bool expanded_;
  std::function<void(int)> onSelected_;
  std::function<void()> onExpandedChanged_;
  double railWidth_ = 0;
  double textScale_ = 1;
  std::unique_ptr<AnimationController> expansion_;
  std::unique_ptr<AnimationController> overlayExpansion_;
  SidebarPane* pane_ = nullptr;
  QPointer<QWidget> overlay_;  // a SidebarOverlay
  Lifetime subscriptions_;
};

// One pane of the sidebar at an expansion value: the toggle, the rows and the indicator.
class SidebarPane : public QWidget {
 public:
  struct Config {
    std::vector<SidebarDestination> destinations;
    int selectedIndex = 0;
    bool expanded = false;
    double expansion = 0;
    double railWidth = 0;
    double textScale = 1;
    std::function<void(int)> onSelected;
    std::function<void()> onToggle;
  };
  explicit SidebarPane(Config config, QWidget* parent = nullptr);
  void setConfig(Config config);
  const Config& config() const { return config_; }
  SidebarPaneGeometry geometryNow() const { return sidebarPaneGeometry(config_.railWidth, config_.expansion); }
  double rowHeight() const { return sidebarRowHeight(config_.textScale); }
  QWidget* toggleButton() const { return toggle_; }
  QWidget* row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
  // The row of the destination with `key` (its id, else its label); none when absent.
  QWidget* rowOf(const QString& key) const;
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The indicator's rectangle in the rows' coordinates; empty when none is shown.
  QRectF indicatorRect() const;
  // Tooltip of a destination row (empty: none).
  QString rowTooltip(int index) const;
  // The kit's tooltip of the toggle or a row, and whether a row shows its focus ring.
  static Tooltip* tooltipOf(const QWidget* button);
  bool rowRingShown(int index) const;
  // The rows as one Tab stop (arrows, Home and End between them).
  RovingFocusGroup* focusGroup() const { return focusGroup_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Indicator;
  void build();
  // Rows for the destinations now: kept by id, made for new ones, dropped for gone ones.
  void reconcileRows();
  void place();
  Config config_;
  QWidget* toggle_ = nullptr;
  QWidget* rowsHost_ = nullptr;
  std::vector<QWidget*> rows_;
  Indicator* indicator_ = nullptr;
  RovingFocusGroup* focusGroup_ = nullptr;
};

}  // namespace orvia
