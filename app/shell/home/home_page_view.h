#pragma once
// The home page's page area: one horizontal position per navigation item of the current
// layout, never swiped by the user. A switch jumps on laptop and desktop layouts; on mobile it
// animates, and across several pages it first jumps next to the target (a position map shows
// the current page there) so the user sees one page move, whatever the distance. With the fade
// animation the moving pages stay in place and cross-fade; moving pages are drawn from images.
// Each page lives in a keep scope and is active only while it is the page shown.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "lifetime/lifetime.h"
#include "enum/page_label.h"
#include "enum/tab_animation.h"
#include "models/navigation_item.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "state/container/provider.h"

namespace orvia {
class KeepScope;
class LiquidGlassHost;
class Navigator;
class PageFocusScope;
}  // namespace orvia

namespace veldra::shell {

// What one switch from item `current` to item `target` of `count` does: an optional jump
// first, an optional position map installed with it (the identity with two positions swapped),
// and an optional animation afterwards.
struct PageSwitchPlan {
  std::optional<int> jumpTo;
  std::vector<int> positionMap;  // empty: none
  std::optional<int> animateTo;
  bool operator==(const PageSwitchPlan&) const = default;
};
PageSwitchPlan planPageSwitch(int current, int target, int count, bool animate);

// How far the page at `position` is from the viewport, in page widths, within [-1, 1]; 0 while
// the viewport has no width.
double fadeTabOffset(int position, double scrollOffset, double viewportWidth);

// The item at `position` under `positionMap` (none: the identity).
int itemAtPosition(const std::vector<int>& positionMap, int position);
// The position showing item `index` under `positionMap`.
int positionOfItem(const std::vector<int>& positionMap, int index);

// The switch's timing: 220 ms ease-in-out with the fade, 300 ms ease-out with the slide.
orvia::Duration pageSwitchDuration(TabAnimation animation);
const orvia::Curve& pageSwitchCurve(TabAnimation animation);

// The view's page as a real number, with jumps and timed moves on a frame clock.
class PageController {
 public:
  PageController(orvia::FrameClock& clock, double initialPage);
  ~PageController();
  double page() const { return page_; }
  void jumpTo(double page);
  // `done` runs when the move ends or another jump or move replaces it.
  void animateTo(double page, orvia::Duration duration, orvia::Curve curve, std::function<void()> done);
  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }

 private:
  void settle();
  void tick(orvia::Duration elapsed);
  double page_;
  double from_ = 0, to_ = 0;
  orvia::Duration duration_{0};
  orvia::Curve curve_;
  std::function<void()> done_;
  std::unique_ptr<orvia::Ticker> ticker_;
  ChangeNotifier listeners_;
};

// One navigation page: the item's view in the page's focus scope, on laptop and desktop inside
// a navigator of its own (pages it opens stay in the page area), all in a keep scope.
class NavigationPage : public QWidget {
 public:
  NavigationPage(NavigationItem item, bool mobile, QWidget* view, QWidget* parent = nullptr);
  ~NavigationPage() override;

  PageLabel label() const { return item_.label; }
  QWidget* view() const { return view_; }
  // The page's own navigator (none on mobile layouts).
  orvia::Navigator* navigator() const { return navigator_; }
  orvia::KeepScope* keepScope() const { return keep_; }
  void setMobile(bool mobile);
  bool mobile() const { return mobile_; }
  void setActive(bool active);
  bool isActive() const { return active_; }

 private:
  NavigationItem item_;
  bool mobile_;
  bool active_ = true;
  QPointer<QWidget> view_;
  orvia::PageFocusScope* focus_;
  orvia::KeepScope* keep_;
  QWidget* body_;
  QPointer<orvia::Navigator> navigator_;
};

// A page at one position of the page view: live at rest, an image while it moves; with the
// fade it stays in place and its opacity follows its distance.
class FadeTabPage : public QWidget {
 public:
  FadeTabPage(NavigationPage* page, QWidget* parent);
  NavigationPage* page() const { return page_; }
  // The glass host the page's panes draw their backdrop from.
  orvia::LiquidGlassHost* glassHost() const { return host_; }
  // Places the page for its offset `d` (page widths) in a viewport of `viewport`.
  void place(double d, bool fade, const QSize& viewport);
  bool drawsSnapshot() const { return !snapshot_.isNull(); }
  double opacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  NavigationPage* page_;
  orvia::LiquidGlassHost* host_;
  QPixmap snapshot_;
  double opacity_ = 1.0;
};

class HomePageView : public QWidget {
 public:
  using PageBuilder = std::function<QWidget*(int index)>;
  HomePageView(state::Container& container, PageBuilder builder, std::vector<NavigationItem> items, bool mobile,
               QWidget* parent = nullptr);
  ~HomePageView() override;

  // New items of the layout; labels that differ (in order) drop the position map and switch
  // at once to the current page.
  void setItems(PageBuilder builder, std::vector<NavigationItem> items, bool mobile);
  // Switches to `label` (ignored while the label is not among the items).
  void switchTo(PageLabel label, bool immediate);

  PageController& controller() { return *controller_; }
  const std::vector<int>& positionMap() const { return positionMap_; }
  int navigationCounter() const { return counter_; }
  // The position of the page with `label`, through the position map; none when no item has it.
  std::optional<int> positionOf(PageLabel label) const;
  // The item index shown at `position`.
  int itemAt(int position) const { return itemAtPosition(positionMap_, position); }
  // The navigation page of a label, once built.
  NavigationPage* pageOf(PageLabel label) const;
  FadeTabPage* fadePageOf(PageLabel label) const;
  int itemCount() const { return static_cast<int>(items_.size()); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  FadeTabPage* ensurePage(int index);
  void layoutPages();
  void updateActivity();
  bool fade() const;

  state::Container& container_;
  PageBuilder builder_;
  std::vector<NavigationItem> items_;
  bool mobile_;
  std::unique_ptr<PageController> controller_;
  std::vector<int> positionMap_;
  int counter_ = 0;
  std::map<PageLabel, QPointer<FadeTabPage>> pages_;
  Subscription controllerWatch_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::shell
