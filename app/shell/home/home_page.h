#pragma once
// The application's main screen: the navigation pages of the current layout in one page area,
// with a floating dock or a bottom navigation bar on mobile widths and a sidebar beside the
// page area on laptop and desktop widths, and the back action of the whole home screen.
//
// Outermost first: `HomePage` (an empty page-coloured box until the view has a size) →
// `HomeBackScopeContainer` (the back action through the kit's pop guard) →
// `AppSidebarContainer` (sidebar and page area in a row) → `HomeShell` (page area, dock, bar)
// → `HomePageView` (home_page_view.h). The root shows it as the content of a `HomeRoute`.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "enum/view_mode.h"
#include "models/navigation_item.h"
#include "models/selector_state.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"

namespace orvia {
class AnimatedVisibility;
class NavigationBar;
class NavigationDock;
class BarItemPresence;
class NavigationSidebar;
class PageFocusScope;
class PopGuard;
class RovingFocusGroup;
}  // namespace orvia

namespace veldra::shell {

class HomePageView;
class SidebarSupport;

// The localised title of a page ("Dashboard", "Node list", "Buy plans", "General settings" ...).
QString pageLabelText(PageLabel label);
// The stable id of a page's destination in the sidebar, the dock and the bar ("nav/dashboard"),
// and of the sidebar's support entry.
QString destinationId(PageLabel label);
inline constexpr char kSupportDestinationId[] = "nav/support";
// Items as the home page shows them: each with a glyph, and with a page builder; a page not
// built yet opens the kit's empty state naming it.
// With a settings builder, "General settings" opens the settings page; with a proxies
// builder, "Node list" opens the proxies page; with a shop builder, "Buy plans" the shop; with
// a dashboard builder, "Dashboard" the dashboard.
std::vector<NavigationItem> homeNavigationItems(std::vector<NavigationItem> items,
                                                const PageBuilder& settings = {}, const PageBuilder& proxies = {},
                                                const PageBuilder& shop = {}, const PageBuilder& dashboard = {});
// The kit's empty state naming the page.
QWidget* makeUnbuiltPage(PageLabel label);

struct HomeHooks {
  // Hide or exit, by the close setting; default: the system action's close handling.
  std::function<QCoro::Task<void>()> handleClose;
};

// The route that holds the home page: a card page route whose page sits in a container node
// for assistive technology; the page's own nodes stay below it.
class HomeRoute : public orvia::CardPageRoute {
 public:
  explicit HomeRoute(Builder builder);
};

// The accessible container of the home route's page.
class HomeRouteScope : public QWidget, public orvia::AccessibleSource {
 public:
  explicit HomeRouteScope(QWidget* parent);
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  orvia::AccessibleNode accessibleNode() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> child_;
};

// The back action of the home screen: the shown page's navigator pops a page when it can;
// otherwise the close handling runs. The home route itself is never popped.
class HomeBackScopeContainer : public QWidget {
 public:
  using PageLookup = std::function<QWidget*(PageLabel)>;
  HomeBackScopeContainer(state::Container& container, PageLookup lookup, std::function<void()> handleClose,
                         QWidget* parent);
  ~HomeBackScopeContainer() override;
  void setChild(QWidget* child);
  void handleBack();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  state::Container& container_;
  PageLookup lookup_;
  std::function<void()> handleClose_;
  QPointer<QWidget> child_;
  orvia::PopGuard* guard_ = nullptr;
};

// The sidebar's pane on the chrome surface with a divider on its end side. While the shown page
// has an open desktop form, a barrier covers it: a touch dismisses the form, and the rows take
// neither the keyboard nor assistive presses.
class HomeSidebar : public QWidget {
 public:
  HomeSidebar(state::Container& container, std::function<void(int)> onSelect, QWidget* parent = nullptr);
  ~HomeSidebar() override;
  void setState(const NavigationState& state, bool expanded);
  SidebarSupport* support() const { return support_.get(); }
  orvia::NavigationSidebar* sidebar() const { return sidebar_; }
  // The barrier over the rows while a desktop form is open (hidden otherwise).
  QWidget* barrier() const { return barrier_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  state::Container& container_;
  std::function<void(int)> onSelect_;
  // Made once: its rows change in place.
  orvia::NavigationSidebar* sidebar_ = nullptr;
  QWidget* barrier_ = nullptr;
  // A state that arrives while one is being applied (building the pane reads state, which may
  // settle the graph again) waits for it to end.
  bool applying_ = false;
  std::optional<std::pair<NavigationState, bool>> pending_;
  void applyState(const NavigationState& state, bool expanded);
  std::unique_ptr<orvia::Ticker> follow_;
  std::optional<bool> desktopToggle_;  // none before the first state
  std::optional<NavigationState> state_;
  bool expanded_ = false;
  std::unique_ptr<SidebarSupport> support_;
  orvia::WidgetThemeContext theme_;
  Subscription textScaleWatch_;
};

// The page area with the dock laid over its bottom or the bottom bar below it (mobile only).
class HomeShell : public QWidget {
 public:
  HomeShell(state::Container& container, HomePageView* pageArea, QWidget* parent = nullptr);
  void setState(const NavigationState& state, bool floating);
  HomePageView* pageArea() const { return pageArea_; }
  // The page area's traversal group.
  orvia::PageFocusScope* pageGroup() const { return pageGroup_; }
  orvia::NavigationDock* dock() const { return dock_; }
  orvia::BarItemPresence* dockPresence() const { return dockPresence_; }
  orvia::AnimatedVisibility* dockHolder() const { return dockHolder_; }
  orvia::NavigationBar* bar() const { return bar_; }
  bool dockShown() const;
  bool barShown() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void place();
  void select(int index);

  state::Container& container_;
  HomePageView* pageArea_;
  orvia::PageFocusScope* pageGroup_;
  // Made with the first state, then changed in place.
  orvia::BarItemPresence* dockPresence_ = nullptr;
  orvia::AnimatedVisibility* dockHolder_ = nullptr;
  orvia::AnimatedVisibility* barHolder_ = nullptr;
  orvia::NavigationDock* dock_ = nullptr;
  orvia::NavigationBar* bar_ = nullptr;
  std::vector<PageLabel> labels_;
  bool mobile_ = true;
  bool floating_ = true;
  Subscription textScaleWatch_;
};

// The sidebar (shown off mobile) and the clipped page area in a row.
class AppSidebarContainer : public QWidget {
 public:
  AppSidebarContainer(state::Container& container, HomeShell* shell, QWidget* parent = nullptr);
  ~AppSidebarContainer() override;
  HomeSidebar* sidebar() const { return sidebar_; }
  orvia::AnimatedVisibility* sidebarHolder() const { return sidebarHolder_; }
  HomeShell* shell() const { return shell_; }
  void setState(const NavigationState& state, bool expanded);
  // Selecting item `index` (keeps the keyboard focus where it was).
  void selectItem(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void reportSideWidth();

  state::Container& container_;
  HomeShell* shell_;
  HomeSidebar* sidebar_;
  orvia::AnimatedVisibility* sidebarHolder_;
  std::vector<PageLabel> labels_;
  bool sideWidthQueued_ = false;
  orvia::WidgetThemeContext theme_;
  Lifetime lifetime_;  // last: ends first
};

class HomePage : public QWidget, public orvia::FocusEntrySource {
 public:
  explicit HomePage(state::Container& container, HomeHooks hooks = {}, QWidget* parent = nullptr);
  ~HomePage() override;

  // None until the view has a size.
  HomeBackScopeContainer* backScope() const { return back_; }
  AppSidebarContainer* sidebarContainer() const { return sidebarContainer_; }
  HomeShell* shell() const { return shell_; }
  HomePageView* pageView() const { return pageView_; }
  // The element under a page label's key (the page's view), once built.
  QWidget* pageElementOf(PageLabel label) const;
  // The destinations shown now (the sidebar's rows or the dock's slots) as one Tab stop.
  orvia::RovingFocusGroup* navigationFocusGroup() const;
  // The keyboard that comes to the home page itself goes to the current destination.
  QWidget* focusEntryWidget() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void applyState();
  void build();

  state::Container& container_;
  HomeHooks hooks_;
  // One builder for the home page's life, so the items compare equal across refreshes.
  PageBuilder settingsBuilder_;
  PageBuilder proxiesBuilder_;
  PageBuilder shopBuilder_;
  PageBuilder dashboardBuilder_;
  HomeBackScopeContainer* back_ = nullptr;
  AppSidebarContainer* sidebarContainer_ = nullptr;
  HomeShell* shell_ = nullptr;
  HomePageView* pageView_ = nullptr;
  bool shownLogged_ = false;
  orvia::WidgetThemeContext theme_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::shell
