#pragma once
// Tabs: `TabController` holds the selected tab and an animation whose value runs continuously
// between tab indexes (a strip draws its indicator from it); `TabBarView` pages one widget per
// tab horizontally, keeps the controller in step with swipes, and when the selection jumps
// several tabs it slides the destination in from its neighbour instead of scrolling past every
// page in between. With a page builder, only the pages near the view exist: a long row of tabs
// costs the pages on screen, not one widget tree per tab. UI thread only.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/gestures.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/scroll_position.h"

namespace orvia {

class TabController {
 public:
  TabController(FrameClock& clock, int tabCount, int initialIndex = 0);
  ~TabController();

  int tabCount() const { return tabCount_; }
  int index() const { return index_; }
  int priorIndex() const { return priorIndex_; }
  bool indexIsChanging() const { return changeDepth_ > 0; }
  // Without animation.
  void setIndex(int value) { changeIndex(value, std::nullopt); }
  void animateTo(int value) { changeIndex(value, kMoveDuration); }
  // A new set of tabs: the index is placed without a move (a running one ends), so a view
  // pages to it at once instead of sliding from a tab that may be gone.
  void setTabCount(int count, int index);
  double offset() const;
  void setOffset(double offset);
  // The continuous tab position; none after disposal.
  AnimationController* animation() const { return animation_.get(); }
  void dispose();

  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }

  static constexpr Duration kMoveDuration{300000};

 private:
  void changeIndex(int value, std::optional<Duration> duration);
  void finishMove();

  int tabCount_;
  int index_;
  int priorIndex_;
  int changeDepth_ = 0;
  bool moving_ = false;
  std::unique_ptr<AnimationController> animation_;
  Subscription tick_;
  ChangeNotifier listeners_;
};

// The frame of one page: the page fills it, and assistive technology hears it as a tab panel,
// selected while its page is the controller's index.
class TabPanel : public QWidget, public AccessibleSource {
 public:
  TabPanel(QWidget* page, QWidget* parent);
  AccessibleNode accessibleNode() const override;
  QWidget* page() const { return page_; }
  void setSelected(bool selected) { selected_ = selected; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* page_;
  bool selected_ = false;
};

class TabBarView : public QWidget {
 public:
  // The view shows `pages` (it takes them as children); the controller stays the caller's.
  TabBarView(TabController& controller, std::vector<QWidget*> pages, QWidget* parent = nullptr);
  // Pages made on demand: `build(i)` gives tab i's page when it comes near the view (the shown
  // tab, its neighbours, the tabs on screen); it may hand back a page it kept. A page that
  // leaves that range is deleted with its panel.
  using PageBuilder = std::function<QWidget*(int index)>;
  TabBarView(TabController& controller, int count, PageBuilder build, QWidget* parent = nullptr);
  ~TabBarView() override;

  // The pages in tab order; pages kept keep their panels, pages left out are deleted with
  // theirs. The shown page follows the controller's index.
  void setPages(std::vector<QWidget*> pages);
  // A new set of tabs for a view with a page builder: the pages near the view are asked for
  // again (a page handed back keeps its panel), the others are deleted.
  void setPageCount(int count);
  ScrollPosition& position() { return *position_; }
  double page() const;
  // The page shown at each slot, left to right (a non-adjacent move swaps two while it runs);
  // null where a built-on-demand page does not exist.
  std::vector<QWidget*> order() const;
  bool pageMoveRunning() const { return pageMoves_ > 0; }
  // The tab panel around a page.
  TabPanel* panelOf(QWidget* page) const;

  // A user swipe (tests and the drag recognizer): delta in pixels, fling velocity at the end.
  void beginSwipe();
  void swipeBy(double dx);
  void endSwipe(double velocity);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onControllerTick();
  void onNotification(const ScrollNotification& n);
  void moveToCurrentIndex();
  void animateToPage(int page, std::function<void()> done);
  void jumpToPage(int page);
  void updateChildren();
  void placePages();
  void adopt(const std::vector<QWidget*>& pages);
  void releaseLeftPages();
  void buildNearPages();
  void init(std::vector<QWidget*> pages);
  void syncControllerOffset();
  double pageWidth() const { return std::max(1, width()); }

  TabController& controller_;
  std::vector<QWidget*> pages_;  // by tab; null for a page not built
  std::vector<int> order_;       // the tab at each slot
  std::vector<QWidget*> pendingPages_;
  PageBuilder build_;
  std::unordered_map<QWidget*, TabPanel*> panels_;
  bool hasPendingPages_ = false;
  std::unique_ptr<ScrollPosition> position_;
  std::unique_ptr<AnimationController> pageMotion_;
  std::unique_ptr<GestureDetector> gestures_;
  std::function<void()> pageMotionDone_;
  Lifetime lifetime_;
  Subscription motionTick_;
  int shownIndex_;
  int pageMoves_ = 0;
  int handlingNotification_ = 0;
  double motionFrom_ = 0, motionTo_ = 0;
};

}  // namespace orvia
