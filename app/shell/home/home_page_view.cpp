#include "shell/home/home_page_view.h"

#include <QApplication>

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/frame/keep_scope.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "base/enum_table.h"
#include "components/zavedo_desktop_form.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::shell {

// ---- pure rules

PageSwitchPlan planPageSwitch(int current, int target, int count, bool animate) {
  PageSwitchPlan plan;
  if (!animate) {
    plan.jumpTo = target;
    return plan;
  }
  if (std::abs(target - current) > 1) {
    const int neighbour = current < target ? target - 1 : target + 1;
    plan.positionMap.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) plan.positionMap[static_cast<std::size_t>(i)] = i;
    std::swap(plan.positionMap[static_cast<std::size_t>(current)], plan.positionMap[static_cast<std::size_t>(neighbour)]);
    plan.jumpTo = neighbour;
  }
  plan.animateTo = target;
  return plan;
}

double fadeTabOffset(int position, double scrollOffset, double viewportWidth) {
  if (!(viewportWidth > 0) || !std::isfinite(scrollOffset)) return 0;
  return std::clamp(position - scrollOffset / viewportWidth, -1.0, 1.0);
}

int itemAtPosition(const std::vector<int>& positionMap, int position) {
  if (position >= 0 && position < static_cast<int>(positionMap.size())) return positionMap[static_cast<std::size_t>(position)];
  return position;
}

int positionOfItem(const std::vector<int>& positionMap, int index) {
  for (std::size_t p = 0; p < positionMap.size(); ++p) {
    if (positionMap[p] == index) return static_cast<int>(p);
  }
  return index;
}

orvia::Duration pageSwitchDuration(TabAnimation animation) {
  return animation == TabAnimation::fade ? orvia::milliseconds(220) : orvia::milliseconds(300);
}

const orvia::Curve& pageSwitchCurve(TabAnimation animation) {
  return animation == TabAnimation::fade ? orvia::curves::easeInOut() : orvia::curves::easeOut();
}

// ---- the page controller

PageController::PageController(orvia::FrameClock& clock, double initialPage) : page_(initialPage) {
  ticker_ = std::make_unique<orvia::Ticker>(clock, [this](orvia::Duration elapsed) { tick(elapsed); });
}

PageController::~PageController() { ticker_.reset(); }

void PageController::jumpTo(double page) {
  settle();
  if (page_ == page) return;
  page_ = page;
  listeners_.notify();
}

void PageController::animateTo(double page, orvia::Duration duration, orvia::Curve curve, std::function<void()> done) {
  settle();
  duration = orvia::AnimationSwitch::apply(duration);
  if (duration <= orvia::Duration::zero() || page == page_) {
    const bool moved = page_ != page;
    page_ = page;
    if (moved) listeners_.notify();
    if (done) done();
    return;
  }
  from_ = page_;
  to_ = page;
  duration_ = duration;
  curve_ = std::move(curve);
  done_ = std::move(done);
  ticker_->start();
}

void PageController::settle() {
  if (!ticker_->isActive()) return;
  ticker_->stop();
  if (auto done = std::move(done_)) {
    done_ = nullptr;
    done();
  }
}

void PageController::tick(orvia::Duration elapsed) {
  const double t = std::clamp(orvia::toSeconds(elapsed) / orvia::toSeconds(duration_), 0.0, 1.0);
  page_ = t >= 1.0 ? to_ : from_ + (to_ - from_) * curve_.transform(t);
  if (t >= 1.0) ticker_->stop();
  listeners_.notify();
  if (t >= 1.0) {
    if (auto done = std::move(done_)) {
      done_ = nullptr;
      done();
    }
  }
}

// ---- a navigation page

NavigationPage::NavigationPage(NavigationItem item, bool mobile, QWidget* view, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), mobile_(!mobile), view_(view) {
  setObjectName(QStringLiteral("navigationPage_") + wireNameQ(item_.label));
  focus_ = new orvia::PageFocusScope;
  auto* focusLayout = new QVBoxLayout(focus_);
  focusLayout->setContentsMargins(0, 0, 0, 0);
  if (view_) focusLayout->addWidget(view_);
  body_ = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  keep_ = new orvia::KeepScope(body_, true, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(keep_);
  setMobile(mobile);
}

NavigationPage::~NavigationPage() {
  // The focus scope belongs to this page, not to the navigator's route. It goes first, still
  // inside the window's theme: pages that read their texts while they close find them.
  delete focus_;
  delete navigator_.data();
}

namespace {

// The routes above `home` that `page` opened, from the bottom up: each was opened from the page
// or from a route it opened, or, when its opener did not say, stands right above the home or one
// of those. The first route opened from elsewhere (the window's own dialogs) ends them.
std::vector<orvia::Route*> routesOpenedFrom(const QWidget* page, orvia::Navigator* navigator, orvia::Route* home) {
  std::vector<orvia::Route*> opened;
  bool above = false;
  for (int i = 0; i < navigator->depth(); ++i) {
    orvia::Route* route = navigator->routeAt(i);
    if (!above) {
      above = route == home;
      continue;
    }
    const QWidget* origin = route->origin();
    const bool ours = !origin || page->isAncestorOf(origin) ||
                      std::any_of(opened.begin(), opened.end(), [origin](orvia::Route* r) { return r->box()->isAncestorOf(origin); });
    if (!ours) break;
    opened.push_back(route);
  }
  return opened;
}

// Desktop forms belong to the wide layouts (the narrow one shows those screens as bottom
// sheets): they close with the page's navigator, and so does whatever was opened above them.
bool isDesktopForm(const orvia::Route* route) {
  const auto& forms = ZAvedoDesktopForm::openForms();
  return std::any_of(forms.begin(), forms.end(), [route](const auto& form) { return form && form->route() == route; });
}

}  // namespace

void NavigationPage::setMobile(bool mobile) {
  if (mobile_ == mobile) return;
  mobile_ = mobile;
  // The routes the shown page opened go along to the navigator of the new layout as they are,
  // in their order: on the phone layout onto the root navigator right above the home, back on
  // the wide layouts into the page's own navigator. A page not shown keeps its routes for when
  // it is shown again (they open again then).
  orvia::Route* home = orvia::Route::of(this);
  orvia::Navigator* outer = home ? home->navigator() : nullptr;
  if (mobile_ && navigator_ && outer && active_) {
    std::vector<orvia::Route*> opened;
    for (int i = 1; i < navigator_->depth() && !isDesktopForm(navigator_->routeAt(i)); ++i) opened.push_back(navigator_->routeAt(i));
    navigator_->moveRoutes(opened, outer, home);
  }
  // Moving the page out of its navigator (or into a new one) drops the keyboard from it, and the
  // navigator takes what was opened over the page along: the keyboard comes back to the page's
  // control, or to what opened the page or form that went (a page opened again later takes it
  // from there).
  QWidget* focused = QApplication::focusWidget();
  QPointer<QWidget> keep = focused && focus_->isAncestorOf(focused) ? focused : nullptr;
  if (!keep && navigator_ && focused && navigator_->isAncestorOf(focused)) {
    if (orvia::Route* above = orvia::Route::of(focused)) keep = above->focusOpener();
  }
  focus_->setParent(body_);
  if (navigator_) {
    delete navigator_.data();
    navigator_ = nullptr;
  }
  if (mobile_) {
    // Pages opened from here go on the root navigator.
    body_->layout()->addWidget(focus_);
    focus_->show();
  } else {
    auto* navigator = new orvia::Navigator;
    navigator->setObjectName(wireNameQ(item_.label) + QStringLiteral("_navigator"));
    body_->layout()->addWidget(navigator);
    navigator->show();
    QPointer<orvia::PageFocusScope> focus = focus_;
    navigator->push(std::make_unique<orvia::CardPageRoute>([focus](QWidget* parent) -> QWidget* {
      if (!focus) return new QWidget(parent);
      focus->setParent(parent);
      focus->show();
      return focus.data();
    }));
    navigator_ = navigator;
    if (outer && active_) outer->moveRoutes(routesOpenedFrom(this, outer, home), navigator);
  }
  if (keep && QApplication::focusWidget() != keep && keep->isVisibleTo(keep->window()) && keep->isEnabled())
    keep->setFocus(Qt::OtherFocusReason);
}

void NavigationPage::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  keep_->setActive(active);
  focus_->setSkipsTraversal(!active);
  orvia::Scope<orvia::PageActivity>::provide(keep_, orvia::PageActivity{active});
}

// ---- a page at its position

FadeTabPage::FadeTabPage(NavigationPage* page, QWidget* parent)
    : QWidget(parent), page_(page), host_(new orvia::LiquidGlassHost(this)) {
  page_->setParent(host_);
  host_->setGeometry(rect());
  page_->setGeometry(host_->rect());
}

void FadeTabPage::place(double d, bool fade, const QSize& viewport) {
  if (std::abs(d) >= 1.0 || viewport.isEmpty()) {
    snapshot_ = QPixmap();
    hide();
    return;
  }
  const int x = fade ? 0 : static_cast<int>(std::lround(d * viewport.width()));
  setGeometry(QRect(QPoint(x, 0), viewport));
  opacity_ = fade ? 1.0 - std::abs(d) : 1.0;
  const bool moving = std::abs(d) > 0.001;
  if (moving && snapshot_.isNull()) {
    // A page that was never shown has not been laid out yet.
    page_->setGeometry(QRect(QPoint(0, 0), viewport));
    page_->keepScope()->setGeometry(page_->rect());
    snapshot_ = page_->keepScope()->snapshot();
  }
  if (!moving) snapshot_ = QPixmap();
  page_->setVisible(!moving);
  show();
  update();
}

void FadeTabPage::paintEvent(QPaintEvent*) {
  if (snapshot_.isNull()) return;
  QPainter p(this);
  p.setOpacity(opacity_);
  p.drawPixmap(QPoint(0, 0), snapshot_);
}

void FadeTabPage::resizeEvent(QResizeEvent*) {
  host_->setGeometry(rect());
  page_->setGeometry(host_->rect());
}

// ---- the page view

HomePageView::HomePageView(state::Container& container, PageBuilder builder, std::vector<NavigationItem> items,
                           bool mobile, QWidget* parent)
    : QWidget(parent), container_(container), builder_(std::move(builder)), items_(std::move(items)), mobile_(mobile) {
  setObjectName(QStringLiteral("homePageView"));
  const PageLabel shown = state::shownPageLabelOf(container_.read(state::currentPageLabelProvider), items_);
  int initial = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].label == shown) initial = static_cast<int>(i);
  }
  controller_ = std::make_unique<PageController>(orvia::FrameClock::of(this), initial);
  controllerWatch_ = controller_->listen([this] { layoutPages(); });
  lifetime_ += container_.listen(state::currentPageLabelProvider, [this](const std::optional<PageLabel>& previous,
                                                                         PageLabel next) {
    if (!previous || *previous != next) switchTo(next, false);
  });
  lifetime_ += container_.listen(state::shownPageLabelProvider,
                                 [this](const std::optional<PageLabel>&, PageLabel) { updateActivity(); });
}

HomePageView::~HomePageView() {
  controllerWatch_.reset();
  lifetime_.end();
  controller_.reset();
}

bool HomePageView::fade() const {
  return container_.read(state::appSettingProvider).tabAnimation == TabAnimation::fade;
}

void HomePageView::setItems(PageBuilder builder, std::vector<NavigationItem> items, bool mobile) {
  builder_ = std::move(builder);
  bool sameLabels = items.size() == items_.size();
  for (std::size_t i = 0; sameLabels && i < items.size(); ++i) sameLabels = items[i].label == items_[i].label;
  items_ = std::move(items);
  mobile_ = mobile;
  for (auto& [label, page] : pages_) {
    if (page) page->page()->setMobile(mobile_);
  }
  if (!sameLabels) {
    positionMap_.clear();
    // Pages no longer among the items go.
    for (auto it = pages_.begin(); it != pages_.end();) {
      const bool kept = std::any_of(items_.begin(), items_.end(), [&](const NavigationItem& i) { return i.label == it->first; });
      if (!kept) {
        delete it->second.data();
        it = pages_.erase(it);
      } else {
        ++it;
      }
    }
    switchTo(container_.read(state::currentPageLabelProvider), true);
  }
  layoutPages();
  updateActivity();
}

std::optional<int> HomePageView::positionOf(PageLabel label) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].label == label) return positionOfItem(positionMap_, static_cast<int>(i));
  }
  return std::nullopt;
}

NavigationPage* HomePageView::pageOf(PageLabel label) const {
  FadeTabPage* page = fadePageOf(label);
  return page ? page->page() : nullptr;
}

FadeTabPage* HomePageView::fadePageOf(PageLabel label) const {
  auto it = pages_.find(label);
  return it == pages_.end() ? nullptr : it->second.data();
}

void HomePageView::switchTo(PageLabel label, bool immediate) {
  const PageLabel shown = state::shownPageLabelOf(label, items_);
  std::optional<int> target;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].label == shown) target = static_cast<int>(i);
  }
  if (!target) return;
  const int id = ++counter_;
  const int count = itemCount();
  int current = static_cast<int>(std::lround(controller_->page()));
  current = std::clamp(itemAt(current), 0, std::max(count - 1, 0));
  if (!positionMap_.empty()) {
    // The page on screen stays where it is without the map.
    positionMap_.clear();
    controller_->jumpTo(current);
  }
  const PageSwitchPlan plan = planPageSwitch(current, *target, count, mobile_ && !immediate);
  if (!plan.positionMap.empty()) positionMap_ = plan.positionMap;
  if (plan.jumpTo) controller_->jumpTo(*plan.jumpTo);
  layoutPages();
  if (!plan.animateTo) return;
  const TabAnimation animation = container_.read(state::appSettingProvider).tabAnimation;
  QPointer<HomePageView> self = this;
  controller_->animateTo(*plan.animateTo, pageSwitchDuration(animation), pageSwitchCurve(animation), [self, id] {
    if (!self || self->counter_ != id || self->positionMap_.empty()) return;
    self->positionMap_.clear();
    self->layoutPages();
  });
}

FadeTabPage* HomePageView::ensurePage(int index) {
  const NavigationItem& item = items_[static_cast<std::size_t>(index)];
  if (FadeTabPage* existing = fadePageOf(item.label)) return existing;
  auto* page = new NavigationPage(item, mobile_, builder_ ? builder_(index) : nullptr);
  auto* fadePage = new FadeTabPage(page, this);
  fadePage->hide();
  pages_[item.label] = fadePage;
  page->setActive(item.label == container_.read(state::shownPageLabelProvider));
  return fadePage;
}

void HomePageView::layoutPages() {
  const double scroll = controller_->page() * width();
  const bool fading = fade();
  std::map<PageLabel, bool> placed;
  for (int p = 0; p < itemCount(); ++p) {
    const int index = itemAt(p);
    if (index < 0 || index >= itemCount()) continue;
    const double d = fadeTabOffset(p, scroll, width());
    const PageLabel label = items_[static_cast<std::size_t>(index)].label;
    if (std::abs(d) >= 1.0 && !fadePageOf(label)) continue;  // built when it first comes into view
    FadeTabPage* page = ensurePage(index);
    page->place(width() > 0 ? d : (std::lround(controller_->page()) == p ? 0.0 : 1.0), fading, size());
    placed[label] = true;
  }
  for (auto& [label, page] : pages_) {
    if (page && !placed.count(label)) page->place(1.0, fading, size());
  }
}

void HomePageView::updateActivity() {
  const PageLabel shown = container_.read(state::shownPageLabelProvider);
  for (auto& [label, page] : pages_) {
    if (page) page->page()->setActive(label == shown);
  }
}

void HomePageView::resizeEvent(QResizeEvent*) { layoutPages(); }

}  // namespace veldra::shell
