#pragma once
// The proxies page's list layout: every group a block of a pinned header and, when unfolded,
// rows of proxy cards; up to three block columns on wide windows. Blocks, rows and cards are
// painted cells placed by ProxiesMetrics, so scroll targets are arithmetic and only what is on
// screen is painted or watched. The same widget shows a single group's grid without headers
// for the tab layout (`singleGroup`).

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lifetime/lifetime.h"
#include "enum/delay_test_phase.h"
#include "enum/proxies_icon_style.h"
#include "enum/proxies_layout.h"
#include "enum/view_mode.h"
#include "models/proxies_view_state.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/runtime/accessible_items.h"
#include "state/container/provider.h"
#include "views/proxies/proxies_metrics.h"
#include "views/proxies/proxies_paint.h"

namespace orvia {
class AnimationController;
class FocusRingRule;
class Tooltip;
class FrameLoop;
class ScrubbableScrollPosition;
class ScrollBehaviorBar;
class WheelScrollInput;
class WidgetThemeContext;
}  // namespace orvia

namespace veldra {

class TargetIconSource;

// Assistive technology reads the headers and the cards on screen as children of the list: a
// header presses to fold, its "Delay test" tests the group, a card presses to choose and
// describes its delay. For the keyboard the list is one stop of the page: arrows move between
// headers and cards, Tab through the focused item's parts and then on out of the list.
class ProxiesListView : public QWidget,
                        public orvia::AccessibleSource,
                        public orvia::AccessibleItemSource,
                        public orvia::TabStops {
 public:
  struct Options {
    std::optional<QString> groupName;        // brought into view after the first frame
    std::optional<QString> singleGroup;      // the tab layout's page of one group
    std::optional<double> topPadding;        // default: the scaffold's content top padding
    // The scroll offset is kept in the page's storage under this key, so that the view built
    // again within the same page starts where this one was.
    std::optional<QString> storageKey;
  };
  ProxiesListView(state::Container& container, Options options, QWidget* parent = nullptr);
  ~ProxiesListView() override;

  orvia::ScrubbableScrollPosition& position() { return *position_; }
  const ProxiesListColumns& columns() const { return columns_; }
  const ProxiesMetrics& metrics() const { return metrics_; }
  ProxyCardType cardType() const { return state_.proxyCardType; }
  const Groups& groups() const { return state_.groups; }
  const std::optional<QString>& storageKey() const { return options_.storageKey; }
  // What is kept per group and per icon: only for the groups shown.
  qsizetype unfoldMotionCount() const { return controllers_.size(); }
  qsizetype iconSourceCount() const { return icons_.size(); }

  // The header's toggle: keeps the header in view, then stores the new unfold set.
  void toggleGroup(const QString& name);
  // Scrolls so that the group's selected proxy's row lies just below its pinned header.
  void scrollToGroupSelected(const QString& name);
  // Where the group's block starts (0 when the list cannot scroll), by the stored unfold set.
  double groupOffset(const QString& name) const;
  // A card's rectangle in widget coordinates as laid out now; none when its group is folded.
  std::optional<QRectF> cardRect(const QString& group, int proxyIndex);
  // The header's rectangle as painted (pinned) now.
  std::optional<QRectF> headerRect(const QString& group);
  // The header's floating value as last painted.
  double headerFloating(const QString& group) const { return floating_.value(group, 0); }
  // Cards painted by the last frame.
  int paintedCards() const { return paintedCards_; }
  // Asked for the items of a card's menu before a secondary click opens it.
  std::function<void(std::vector<orvia::PopupMenuItemPtr>)> onContextItems;
  orvia::AccessibleNode accessibleNode() const override;
  std::vector<orvia::AccessibleItem> accessibleItems() const override;
  void accessibleItemAction(const QString& key, const QString& action) override;
  // Tab walks the focused item's parts (a card's delay face, a header's buttons); past the last
  // (or before the first) it leaves the list.
  bool moveTabStop(QWidget* focused, bool forward) override;

  // The group whose card was last focused by the keyboard (the tab layout's page).
  std::optional<std::pair<QString, int>> focusedCard() const;
  // The stop inside the focused item that Tab moved to: 0 the item itself; on a card 1 is its
  // delay face; on an unfolded header 1 is "Scroll to selected" and 2 is "Delay test".
  int focusPart() const { return focusPart_; }
  // The bubble of the painted part under the mouse (fold, header buttons, untested delay, a cut
  // type text), or none.
  orvia::Tooltip* hoverTooltip() const { return tip_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  struct Block {
    int index = 0;
    int column = 0;
    double top = 0;         // within its column, by the running animations
    double rowsExtent = 0;  // the rows as drawn now (animated)
    int rows = 0;
    double unfold = 0;  // the curved animation value
  };
  enum class HitKind { none, header, fold, scrollToSelected, delayTest, card, cardDelay };
  struct Hit {
    HitKind kind = HitKind::none;
    int group = -1;
    int proxy = -1;
    bool operator==(const Hit&) const = default;
  };
  struct CardWatch {
    Subscription delay;
    Subscription phase;
    Subscription real;
    std::optional<qint64> delayValue;
    std::optional<DelayTestPhase> phaseValue;
    // The face before the last change and when that change came (frame time), while it fades.
    std::optional<DelayFace> previousFace;
    orvia::Duration changedAt{};
    QString desc;
    bool seen = false;
  };
  struct GroupWatch {
    Subscription selected;
    Subscription stored;
    QString selectedName;
    std::optional<QString> storedPick;
    bool seen = false;
  };

  void applyState(const ProxiesListState& state);
  // The index of the group called `name`, looked for first at and beside `hint`; −1 when absent.
  static qsizetype indexOfGroup(const Groups& groups, const QString& name, qsizetype hint);
  void relayout();
  // Lays out only when something changed since the last layout.
  void ensureLayout();
  // The rectangles of a laid-out block (no layout of their own).
  std::optional<QRectF> cardRectOf(const Block& block, int proxyIndex) const;
  QRectF headerRectOf(const Block& block) const;
  double topPadding() const;
  double columnX(int column) const;
  double columnWidth() const;
  orvia::AnimationController& controllerOf(const QString& name);
  // Drops the unfold motions and icon sources of groups and icons no longer in the state.
  void pruneGroupState();
  void handleUnfold(const QSet<QString>& previous, const QSet<QString>& next);
  Hit hitAt(QPointF point);
  void activate(const Hit& hit);
  void testDelay(int group, int proxy);
  void select(int group, int proxy);
  CardWatch& cardWatch(const Group& group, const Proxy& proxy);
  // A delay or phase change that shows another face fades it in (none without animations).
  void noteFaceChange(CardWatch& watch, const DelayFace& before);
  GroupWatch& groupWatch(const Group& group);
  void dropUnseenWatches();
  std::vector<orvia::PopupMenuItemPtr> menuItemsFor(int group, int proxy);
  void repaintSoon();
  // Shows the tooltip of the part under `point` (hit there as `hit`), hides it when none.
  void updateTooltip(const Hit& hit, QPointF point);
  void hideTooltip();
  int focusPartCount() const;
  void moveFocus(int dx, int dy);
  void revealFocus();
  void animateScrollTo(double offset);
  void restoreOffset();
  double headerHeight() const { return options_.singleGroup ? 0 : metrics_.listHeaderHeight(); }

  state::Container& container_;
  Options options_;
  ProxiesListState state_;
  ProxiesLayout layout_ = ProxiesLayout::standard;
  ProxiesIconStyle iconStyle_ = ProxiesIconStyle::filled;
  ViewMode viewMode_ = ViewMode::desktop;
  QSet<QString> testingGroups_;
  ProxiesMetrics metrics_;
  ProxiesListColumns columns_;
  std::unique_ptr<ProxiesPaintStyle> style_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  std::unique_ptr<orvia::ScrubbableScrollPosition> position_;
  std::unique_ptr<orvia::WheelScrollInput> wheel_;
  std::unique_ptr<orvia::ScrollBehaviorBar> bar_;
  std::unique_ptr<orvia::FrameLoop> spinner_;
  std::vector<Block> blocks_;
  bool layoutStale_ = true;
  double contentHeight_ = 0;
  // A group's unfold motion with its repaint subscription; dropped with the group.
  struct UnfoldMotion {
    std::shared_ptr<orvia::AnimationController> controller;
    std::shared_ptr<Subscription> repaint;
  };
  QHash<QString, UnfoldMotion> controllers_;
  std::unordered_map<QString, CardWatch> cardWatches_;
  std::unordered_map<QString, GroupWatch> groupWatches_;
  QHash<QString, std::shared_ptr<TargetIconSource>> icons_;
  QHash<QString, double> floating_;
  Hit pressed_;
  Hit hovered_;
  std::optional<std::pair<int, int>> focus_;  // (group, proxy); proxy −1 is the header
  int focusPart_ = 0;
  // Painted parts have no widget of their own: the tooltip hangs on an anchor laid over the part.
  QWidget* tipAnchor_ = nullptr;
  orvia::Tooltip* tip_ = nullptr;
  QString tipText_;
  bool painting_ = false;
  bool anyRunning_ = false;
  int paintedCards_ = 0;
  qsizetype groupHint_ = 0;  // the single group's last index in the tab state
  bool firstShown_ = false;
  bool restored_ = false;
  std::vector<Subscription> kitSubs_;
  Lifetime lifetime_;
  std::unique_ptr<orvia::FocusRingRule> ring_;  // the focused card's ring; last: it goes first
};

}  // namespace veldra
