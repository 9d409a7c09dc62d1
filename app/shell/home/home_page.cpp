#include "shell/home/home_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "actions/system_action.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/dock/navigation_sidebar.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/focus/roving_focus.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/navigation_bar.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/animated_visibility.h"
#include "orvia_ui/navigation/bar_item_presence.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/widgets/null_status.h"
#include "shell/home/home_page_view.h"
#include "shell/home/sidebar_support.h"
#include "components/app_glyphs.h"
#include "components/zavedo_desktop_form.h"
#include "views/zavedo/zavedo_account_page.h"
#include "views/zavedo/zavedo_home.h"
#include "views/zavedo/zavedo_navigation.h"
#include "views/zavedo/zavedo_nodes_page.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "base/start_task.h"

namespace veldra::shell {

namespace {

const orvia::Glyph* glyphOf(PageLabel label) {
  // The panel's four items carry the panel's own glyphs.
  if (const orvia::GlyphPtr& panel = zavedoNavigationGlyph(label)) return panel.get();
  switch (label) {
    case PageLabel::profiles: return orvia::Glyphs::inbox().get();
    case PageLabel::logs:
    case PageLabel::requests: return orvia::Glyphs::clock().get();
    default: break;
  }
  return orvia::Glyphs::graph().get();
}

double textScaleOf(const QWidget* w) { return orvia::Scope<orvia::TextScale>::of(w, orvia::TextScale{}).factor; }

std::vector<PageLabel> labelsOf(const std::vector<NavigationItem>& items) {
  std::vector<PageLabel> out;
  for (const auto& item : items) out.push_back(item.label);
  return out;
}

}  // namespace

QString destinationId(PageLabel label) { return QStringLiteral("nav/") + wireNameQ(label); }

QString pageLabelText(PageLabel label) {
  const AppLocalizations l10n;
  switch (label) {
    case PageLabel::dashboard: return l10n.dashboard();
    case PageLabel::proxies: return l10n.nodeList();
    case PageLabel::profiles: return l10n.profiles();
    case PageLabel::tools: return l10n.tools();
    case PageLabel::logs: return l10n.logs();
    case PageLabel::requests: return l10n.requests();
    case PageLabel::resources: return l10n.resources();
    case PageLabel::dns: return l10n.dnsQueries();
    case PageLabel::zavedoShop: return l10n.zavedoShop();
    case PageLabel::zavedoAccount: return l10n.zavedoGeneralSettings();
    case PageLabel::zavedoOrders: return l10n.zavedoOrders();
    case PageLabel::zavedoNotices: return l10n.zavedoNotices();
    case PageLabel::zavedoInvite: return l10n.zavedoInvite();
    case PageLabel::zavedoSupport: return l10n.zavedoSupport();
  }
  return wireNameQ(label);
}

QWidget* makeUnbuiltPage(PageLabel label) {
  auto* page = new orvia::NullStatus(orvia::Illustration{orvia::Glyphs::inbox(), false});
  page->setObjectName(QStringLiteral("unbuiltPage_") + wireNameQ(label));
  page->setTitle(pageLabelText(label));
  // Shown at rest: the page switch moves images of it.
  page->skipEntrance();
  return page;
}

std::vector<NavigationItem> homeNavigationItems(std::vector<NavigationItem> items, const PageBuilder& settings,
                                                const PageBuilder& proxies, const PageBuilder& shop,
                                                const PageBuilder& dashboard) {
  for (auto& item : items) {
    if (!item.glyph) item.glyph = glyphOf(item.label);
    // The account page ("General settings").
    if (!item.builder && settings && item.label == PageLabel::zavedoAccount) item.builder = settings;
    // The nodes page over the proxies page.
    if (!item.builder && proxies && item.label == PageLabel::proxies) item.builder = proxies;
    if (!item.builder && shop && item.label == PageLabel::zavedoShop) item.builder = shop;
    // The panel home page.
    if (!item.builder && dashboard && item.label == PageLabel::dashboard) item.builder = dashboard;
    if (!item.builder) {
      const PageLabel label = item.label;
      item.builder = PageBuilder([label] { return makeUnbuiltPage(label); });
    }
  }
  return items;
}

// ---- the route

HomeRoute::HomeRoute(Builder builder)
    : orvia::CardPageRoute([builder = std::move(builder)](QWidget* parent) -> QWidget* {
        auto* scope = new HomeRouteScope(parent);
        if (builder) scope->setChild(builder(scope));
        return scope;
      }) {}

HomeRouteScope::HomeRouteScope(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("homeRouteScope")); }

void HomeRouteScope::setChild(QWidget* child) {
  child_ = child;
  if (!child) return;
  child->setParent(this);
  child->setGeometry(rect());
  child->show();
}

orvia::AccessibleNode HomeRouteScope::accessibleNode() const { return {.role = QAccessible::Grouping}; }

void HomeRouteScope::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

// ---- back

HomeBackScopeContainer::HomeBackScopeContainer(state::Container& container, PageLookup lookup,
                                               std::function<void()> handleClose, QWidget* parent)
    : QWidget(parent), container_(container), lookup_(std::move(lookup)), handleClose_(std::move(handleClose)) {
  setObjectName(QStringLiteral("homeBackScope"));
  QPointer<HomeBackScopeContainer> self = this;
  guard_ = new orvia::PopGuard(this, [self]() {
    if (self) self->handleBack();
    return orvia::RouteFuture<bool>::ready(false);
  });
}

HomeBackScopeContainer::~HomeBackScopeContainer() = default;

void HomeBackScopeContainer::setChild(QWidget* child) {
  child_ = child;
  child->setParent(this);
  child->setGeometry(rect());
  child->show();
}

void HomeBackScopeContainer::handleBack() {
  QWidget* element = lookup_ ? lookup_(container_.read(state::shownPageLabelProvider)) : nullptr;
  if (!element) element = this;
  if (orvia::Navigator* navigator = orvia::Navigator::of(element); navigator && navigator->canPop()) {
    // As a back request: the top route's guards decide (an open menu folds its submenu first).
    navigator->maybePop();
    return;
  }
  if (handleClose_) handleClose_();
}

void HomeBackScopeContainer::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

// ---- the sidebar

namespace {

// Over the sidebar while the shown page has an open desktop form: a touch closes the form.
class SidebarBarrier : public QWidget {
 public:
  SidebarBarrier(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)), theme_(this, [this] { update(); }) {
    setObjectName(QStringLiteral("homeSidebarBarrier"));
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), orvia::Theme::of(theme_)->colorScheme().alertScrim().toQColor());
  }

 private:
  std::function<void()> onTap_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

HomeSidebar::HomeSidebar(state::Container& container, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), container_(container), onSelect_(std::move(onSelect)), theme_(this, [this] { update(); }) {
  setObjectName(QStringLiteral("homeSidebar"));
  // The sidebar is read as one block by Tab, after the caption bar and before the page.
  orvia::setFocusGroup(this);
  auto* layout = new QHBoxLayout(this);
  // Room for the divider on the end side.
  layout->setContentsMargins(0, 0, 1, 0);
  // Laid out and shown with the first state, which brings its rows.
  sidebar_ = new orvia::NavigationSidebar({}, 0, false, this);
  sidebar_->hide();
  sidebar_->setOnDestinationSelected([this](int index) {
    if (state_ && support_->select(index, *state_)) {
      // Handled by support: the selection shows the state as it stands.
      sidebar_->setSelectedIndex(support_->selectedIndex(*state_));
      return;
    }
    if (onSelect_) onSelect_(index);
  });
  layout->addWidget(sidebar_);
  // The rows follow a live change of the text scale (the first state brings the one in use).
  textScaleWatch_ = orvia::Scope<orvia::TextScale>::watch(this, [this](const orvia::TextScale* scale, orvia::AspectMask) {
    if (!desktopToggle_) return;
    sidebar_->setTextScale(scale ? scale->factor : 1.0);
    updateGeometry();
  });
  support_ = std::make_unique<SidebarSupport>(container_, this, [this] {
    if (state_) setState(*state_, expanded_);
  });
  barrier_ = new SidebarBarrier(
      [this] {
        if (!state_) return;
        if (auto form = ZAvedoDesktopForm::openFormOf(state_->pageLabel)) form->dismiss();
      },
      this);
  barrier_->hide();
}

void HomeSidebar::resizeEvent(QResizeEvent*) {
  barrier_->setGeometry(rect());
  barrier_->raise();
}

HomeSidebar::~HomeSidebar() = default;

void HomeSidebar::setState(const NavigationState& state, bool expanded) {
  if (applying_) {
    pending_.emplace(state, expanded);
    return;
  }
  applying_ = true;
  applyState(state, expanded);
  while (pending_) {
    const std::pair<NavigationState, bool> next = std::move(*pending_);
    pending_.reset();
    applyState(next.first, next.second);
  }
  applying_ = false;
}

void HomeSidebar::applyState(const NavigationState& state, bool expanded) {
  const bool first = !desktopToggle_.has_value();
  state_ = state;
  expanded_ = expanded;
  // The rows are named in the language in use now; each keeps its widget by its id.
  std::vector<orvia::SidebarDestination> destinations;
  for (const NavigationItem& item : state.navigationItems) {
    destinations.push_back({item.glyph, pageLabelText(item.label), destinationId(item.label)});
  }
  if (support_->entryExists(state)) {
    destinations.push_back({AppGlyphs::headset().get(), AppLocalizations().zavedoSupport(), kSupportDestinationId});
  }
  const auto& now = sidebar_->destinations();
  const bool same = destinations.size() == now.size() &&
                    std::equal(destinations.begin(), destinations.end(), now.begin(), [](const auto& a, const auto& b) {
                      return a.id == b.id && a.label == b.label && a.glyph == b.glyph;
                    });
  if (!same) sidebar_->setDestinations(std::move(destinations));
  if (first) {
    sidebar_->setTextScale(textScaleOf(this));
    sidebar_->show();
  }
  const bool desktop = state.viewMode == ViewMode::desktop;
  if (desktopToggle_ != desktop) {
    desktopToggle_ = desktop;
    // On desktop the toggle flips the stored setting; on laptop the kit opens its overlay.
    sidebar_->setOnExpandedChanged(desktop ? std::function<void()>([this] {
      container_.notifier(state::appSettingProvider).update([](AppSettingProps p) {
        p.sidebarExpanded = !p.sidebarExpanded;
        return p;
      });
    })
                                           : std::function<void()>());
  }
  sidebar_->setSelectedIndex(support_->selectedIndex(state));
  // An open form of the shown page puts its barrier over the rows.
  const bool covered = ZAvedoDesktopForm::openFormOf(state.pageLabel) != nullptr;
  orvia::setInert(sidebar_, covered);
  if (covered != barrier_->isVisible()) {
    barrier_->setGeometry(rect());
    barrier_->setVisible(covered);
    barrier_->raise();
  }
  if (sidebar_->expanded() != (desktop && expanded)) {
    // The first state is shown as it is, not as a change.
    sidebar_->setExpanded(desktop && expanded, !first);
    if (!first) {
      // The pane's width animates: the row follows it frame by frame until it settles.
      if (!follow_) {
        follow_ = std::make_unique<orvia::Ticker>(orvia::FrameClock::of(this), [this](orvia::Duration) {
          updateGeometry();
          const double e = sidebar_->expansion();
          if (e == (sidebar_->expanded() ? 1.0 : 0.0)) follow_->stop();
        });
      }
      follow_->start();
    }
  }
  updateGeometry();
}

QSize HomeSidebar::sizeHint() const {
  const QSize inner = sidebar_->sizeHint();
  return QSize(inner.width() + 1, inner.height());
}

bool HomeSidebar::event(QEvent* event) {
  // The pane's width follows its expansion: the row lays out again as it changes.
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(event);
}

void HomeSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const orvia::ColorScheme scheme = orvia::Theme::of(theme_)->colorScheme();
  QColor chrome = orvia::chromeSurface(scheme).toQColor();
  if (const auto blur = container_.read(state::windowBlurProvider)) chrome.setAlphaF(std::clamp(*blur, 0.0, 1.0));
  p.fillRect(rect(), chrome);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.fillRect(QRectF(rtl ? 0 : width() - 1, 0, 1, height()), scheme.outlineVariant.toQColor());
}

// ---- the shell

HomeShell::HomeShell(state::Container& container, HomePageView* pageArea, QWidget* parent)
    : QWidget(parent), container_(container), pageArea_(pageArea) {
  setObjectName(QStringLiteral("homeShell"));
  // Arrow keys leaving a page go on through the page area before the rest of the window.
  pageGroup_ = new orvia::PageFocusScope(this);
  pageGroup_->setObjectName(QStringLiteral("homePageGroup"));
  pageArea_->setParent(pageGroup_);
}

bool HomeShell::event(QEvent* event) {
  // The bar opens its space as it shows: the page area follows.
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

bool HomeShell::dockShown() const { return dockHolder_ && dockHolder_->shown(); }
bool HomeShell::barShown() const { return barHolder_ && barHolder_->shown(); }

void HomeShell::select(int index) {
  if (index < 0 || index >= static_cast<int>(labels_.size())) return;
  container_.notifier(state::currentPageLabelProvider).setState(labels_[static_cast<std::size_t>(index)]);
}

void HomeShell::setState(const NavigationState& state, bool floating) {
  labels_ = labelsOf(state.navigationItems);
  mobile_ = state.viewMode == ViewMode::mobile;
  floating_ = floating;
  // Named in the language in use now; each destination keeps its widget by its id.
  std::vector<orvia::NavigationDockDestination> dockDestinations;
  std::vector<orvia::NavigationDestination> barDestinations;
  for (const NavigationItem& item : state.navigationItems) {
    const QString label = pageLabelText(item.label);
    dockDestinations.push_back({item.glyph, label, destinationId(item.label)});
    barDestinations.push_back({item.glyph, label, destinationId(item.label)});
  }
  if (!dock_) {
    dock_ = new orvia::NavigationDock(std::move(dockDestinations), state.currentIndex());
    dock_->setObjectName(QStringLiteral("homeDock"));
    dock_->setTextScale(textScaleOf(this));
    dock_->setOnDestinationSelected([this](int index) { select(index); });
    bar_ = new orvia::NavigationBar(std::move(barDestinations), state.currentIndex());
    bar_->setObjectName(QStringLiteral("homeBar"));
    bar_->setOnDestinationSelected([this](int index) { select(index); });
    // Held: the dock stays put while routes cover the home route and follows their motion.
    dockPresence_ = new orvia::BarItemPresence(orvia::BarItemKind::held, dock_);
    // Made as the first state shows them: the first frame has them in place, without a motion.
    barHolder_ = new orvia::AnimatedVisibility(bar_, mobile_ && !floating_, orvia::VisibilityMotion::bottomNavigation, this);
    dockHolder_ =
        new orvia::AnimatedVisibility(dockPresence_, mobile_ && floating_, orvia::VisibilityMotion::bottomNavigation, this);
    // Each is read as one block by Tab, after the page.
    orvia::setFocusGroup(bar_);
    orvia::setFocusGroup(dockPresence_);
    barHolder_->show();
    dockHolder_->show();
    dockHolder_->raise();
    // The dock follows a live change of the text scale.
    textScaleWatch_ = orvia::Scope<orvia::TextScale>::watch(this, [this](const orvia::TextScale* scale, orvia::AspectMask) {
      dock_->setTextScale(scale ? scale->factor : 1.0);
      place();
    });
  } else {
    dock_->setDestinations(std::move(dockDestinations));
    bar_->setDestinations(std::move(barDestinations));
  }
  dock_->setSelectedIndex(state.currentIndex());
  bar_->setSelectedIndex(state.currentIndex());
  dockHolder_->setShown(mobile_ && floating_);
  barHolder_->setShown(mobile_ && !floating_);
  place();
}

void HomeShell::place() {
  const int w = width();
  const int h = height();
  if (!dockHolder_) {
    pageGroup_->setGeometry(rect());
    pageArea_->setGeometry(pageGroup_->rect());
    return;
  }
  const int dockHeight = dock_->sizeHint().height();
  const int barHeight = barHolder_->sizeHint().height();
  // The bar takes its space below the page area; the dock floats over the page's bottom.
  pageGroup_->setGeometry(0, 0, w, std::max(0, h - barHeight));
  pageArea_->setGeometry(pageGroup_->rect());
  barHolder_->setGeometry(0, h - barHeight, w, barHeight);
  dockHolder_->setGeometry(0, h - dockHeight, w, dockHeight);
  const double inset = dockHolder_->shown() ? orvia::NavigationDock::insetOf(textScaleOf(this), 0) : 0.0;
  orvia::Scope<orvia::BottomInset>::provide(pageArea_, orvia::BottomInset{inset});
}

void HomeShell::resizeEvent(QResizeEvent*) { place(); }

// ---- the sidebar container

AppSidebarContainer::AppSidebarContainer(state::Container& container, HomeShell* shell, QWidget* parent)
    : QWidget(parent), container_(container), shell_(shell), theme_(this, [this] { update(); }) {
  setObjectName(QStringLiteral("appSidebarContainer"));
  sidebar_ = new HomeSidebar(container_, [this](int index) { selectItem(index); });
  // Made as the layout shows it now: the first frame has the sidebar in place, without a motion.
  const bool shown = container_.read(state::navigationStateProvider).viewMode != ViewMode::mobile;
  sidebarHolder_ = new orvia::AnimatedVisibility(sidebar_, shown, orvia::VisibilityMotion::sidebar, this);
  sidebarHolder_->installEventFilter(this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(sidebarHolder_);
  // The page area is clipped to its own box (widgets always are).
  layout->addWidget(shell_, 1);
  shell_->installEventFilter(this);
  lifetime_ += container_.listen(state::windowBlurProvider,
                                 [this](const std::optional<std::optional<double>>&, const std::optional<double>&) {
                                   update();
                                   sidebar_->update();
                                 });
}

AppSidebarContainer::~AppSidebarContainer() { lifetime_.end(); }

void AppSidebarContainer::setState(const NavigationState& state, bool expanded) {
  labels_ = labelsOf(state.navigationItems);
  sidebar_->setState(state, expanded);
  sidebarHolder_->setShown(state.viewMode != ViewMode::mobile);
  sidebarHolder_->updateGeometry();
}

void AppSidebarContainer::selectItem(int index) {
  if (index < 0 || index >= static_cast<int>(labels_.size())) return;
  QPointer<QWidget> focused = QApplication::focusWidget();
  if (focused && !sidebar_->isAncestorOf(focused)) focused = nullptr;
  container_.notifier(state::currentPageLabelProvider).setState(labels_[static_cast<std::size_t>(index)]);
  if (!focused) return;
  orvia::FrameClock& clock = orvia::FrameClock::of(this);
  clock.addPostFrameCallback([focused] {
    if (focused && focused->isVisible() && focused->focusPolicy() != Qt::NoFocus) focused->setFocus(Qt::OtherFocusReason);
  });
  clock.scheduleFrame();
}

bool AppSidebarContainer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sidebarHolder_ && event->type() == QEvent::LayoutRequest) sidebarHolder_->updateGeometry();
  // After each layout of the page area the sidebar's share of the view is reported.
  if (watched == shell_ && event->type() == QEvent::Resize) reportSideWidth();
  return QWidget::eventFilter(watched, event);
}

void AppSidebarContainer::paintEvent(QPaintEvent*) {
  // Under a window effect the backdrop shows through; otherwise the page colour fills the row.
  if (container_.read(state::windowBlurProvider)) return;
  QPainter p(this);
  p.fillRect(rect(), orvia::colorOf(orvia::SurfaceLevel::page, orvia::Theme::of(theme_)->colorScheme()).toQColor());
}

void AppSidebarContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  reportSideWidth();
}

void AppSidebarContainer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  reportSideWidth();
}

void AppSidebarContainer::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A minimised window keeps its layout; a home that leaves (sign-out) takes its band along now,
  // as it may be gone before the next frame.
  if (!event->spontaneous()) container_.notifier(state::sideWidthProvider).setState(0.0);
}

void AppSidebarContainer::reportSideWidth() {
  if (sideWidthQueued_) return;
  sideWidthQueued_ = true;
  QPointer<AppSidebarContainer> self = this;
  orvia::FrameClock& clock = orvia::FrameClock::of(this);
  clock.addPostFrameCallback([self] {
    if (!self) return;
    self->sideWidthQueued_ = false;
    if (!self->isVisible()) return;
    const double viewWidth = self->container_.read(state::viewSizeProvider).width();
    self->container_.notifier(state::sideWidthProvider).setState(viewWidth - self->shell_->width());
  });
  clock.scheduleFrame();
}

// ---- the page

HomePage::HomePage(state::Container& container, HomeHooks hooks, QWidget* parent)
    : QWidget(parent), container_(container), hooks_(std::move(hooks)), theme_(this, [this] { update(); }) {
  setObjectName(QStringLiteral("homePage"));
  settingsBuilder_ = PageBuilder([c = &container_] { return new ZAvedoAccountPage(*c); });
  proxiesBuilder_ = PageBuilder([c = &container_] { return new ZAvedoNodesPage(*c); });
  shopBuilder_ = PageBuilder([c = &container_] { return new ZAvedoShopPage(*c); });
  dashboardBuilder_ = PageBuilder([c = &container_] { return new ZAvedoHomePage(*c); });
  if (!hooks_.handleClose) {
    state::Container* c = &container_;
    hooks_.handleClose = [c] { return c->notifier(actions::systemActionProvider).handleClose(); };
  }
  lifetime_ += container_.listen(
      state::viewSizeProvider, [this](const std::optional<QSizeF>&, const QSizeF&) { refresh(); }, true);
  lifetime_ += container_.listen(state::navigationStateProvider,
                                 [this](const std::optional<NavigationState>&, const NavigationState&) { refresh(); });
  lifetime_ += container_.listen(state::appSettingProvider,
                                 [this](const std::optional<AppSettingProps>&, const AppSettingProps&) { refresh(); });
  // The new tables are in use a frame after the setting changed: the names follow them.
  lifetime_ += container_.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) { refresh(); });
  // Desktop forms and the sidebar find navigation pages through the home page.
  QPointer<HomePage> self = this;
  setPageElementLookup([self](PageLabel label) { return self ? self->pageElementOf(label) : nullptr; });
}

HomePage::~HomePage() { lifetime_.end(); }

QWidget* HomePage::pageElementOf(PageLabel label) const {
  NavigationPage* page = pageView_ ? pageView_->pageOf(label) : nullptr;
  return page ? page->view() : nullptr;
}

void HomePage::build() {
  const NavigationState state = container_.read(state::navigationStateProvider);
  const std::vector<NavigationItem> items =
      homeNavigationItems(state.navigationItems, settingsBuilder_, proxiesBuilder_, shopBuilder_, dashboardBuilder_);
  const bool mobile = container_.read(state::isMobileViewProvider);
  auto builder = [items](int index) -> QWidget* {
    const auto& item = items[static_cast<std::size_t>(index)];
    return item.builder ? item.builder() : nullptr;
  };
  pageView_ = new HomePageView(container_, builder, items, mobile);
  shell_ = new HomeShell(container_, pageView_);
  QPointer<HomePage> self = this;
  auto close = hooks_.handleClose;
  back_ = new HomeBackScopeContainer(
      container_, [self](PageLabel label) { return self ? self->pageElementOf(label) : nullptr; },
      [close] { startTask(close()); }, this);
  sidebarContainer_ = new AppSidebarContainer(container_, shell_);
  back_->setChild(sidebarContainer_);
  sidebarContainer_->installEventFilter(this);
  back_->setGeometry(rect());
  back_->show();
  // The window's first focus rests here, not on a caption button that the window's activation
  // gave it: the first Tab or arrow key lands on the current destination.
  QWidget* focused = window()->focusWidget();
  if (!focused || (!orvia::FocusMovedByKey::instance().moved() && !isAncestorOf(focused))) {
    setFocus(Qt::OtherFocusReason);
  }
}

orvia::RovingFocusGroup* HomePage::navigationFocusGroup() const {
  if (sidebarContainer_ && sidebarContainer_->sidebarHolder()->shown()) {
    orvia::NavigationSidebar* sidebar = sidebarContainer_->sidebar()->sidebar();
    return sidebar ? sidebar->pane()->focusGroup() : nullptr;
  }
  if (shell_ && shell_->dockShown() && shell_->dock()) return shell_->dock()->focusGroup();
  return nullptr;
}

QWidget* HomePage::focusEntryWidget() const {
  orvia::RovingFocusGroup* group = navigationFocusGroup();
  return group ? group->stop() : nullptr;
}

void HomePage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      if (orvia::RovingFocusGroup* group = navigationFocusGroup(); group && hasFocus() && group->focusStop()) {
        event->accept();
        return;
      }
      break;
    default: break;
  }
  QWidget::keyPressEvent(event);
}

void HomePage::refresh() {
  // The sidebar, the dock and the bar stay and change in place; a destination that hides takes
  // the keyboard to the same destination in the one shown now (the window's focus coordinator,
  // by the destination's id).
  applyState();
}

void HomePage::applyState() {
  const QSizeF size = container_.read(state::viewSizeProvider);
  if (!(size.width() > 0) || !(size.height() > 0)) {
    if (back_) back_->hide();
    update();
    return;
  }
  if (!back_) build();
  back_->show();
  NavigationState state = container_.read(state::navigationStateProvider);
  state.navigationItems =
      homeNavigationItems(state.navigationItems, settingsBuilder_, proxiesBuilder_, shopBuilder_, dashboardBuilder_);
  const AppSettingProps settings = container_.read(state::appSettingProvider);
  const std::vector<NavigationItem> items = state.navigationItems;
  pageView_->setItems(
      [items](int index) -> QWidget* {
        const auto& item = items[static_cast<std::size_t>(index)];
        return item.builder ? item.builder() : nullptr;
      },
      items, state.viewMode == ViewMode::mobile);
  sidebarContainer_->setState(state, settings.sidebarExpanded);
  shell_->setState(state, settings.floatingNavigationBar);
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
  // The start-up benchmark and the process tests wait for this line.
  if (!shownLogged_ && watched == sidebarContainer_ && event->type() == QEvent::Paint) {
    shownLogged_ = true;
    logInfo(QStringLiteral("home page shown"));
  }
  return QWidget::eventFilter(watched, event);
}

void HomePage::paintEvent(QPaintEvent*) {
  if (back_ && back_->isVisible()) return;
  QPainter p(this);
  p.fillRect(rect(), orvia::colorOf(orvia::SurfaceLevel::page, orvia::Theme::of(theme_)->colorScheme()).toQColor());
}

void HomePage::resizeEvent(QResizeEvent*) {
  if (back_) back_->setGeometry(rect());
}

}  // namespace veldra::shell
