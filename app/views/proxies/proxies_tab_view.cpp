#include "views/proxies/proxies_tab_view.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "actions/proxies_action.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/lists/tab_view.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/group_views.h"
#include "views/proxies/proxies_list_view.h"

namespace veldra {

// ---- the tab strip

namespace {
constexpr double kTabPadding = 16;
constexpr double kTabGap = 8;
constexpr double kTabMinWidth = 64;
constexpr double kEdge = 16;
}  // namespace

GroupTabs::GroupTabs(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("groupTabs"));
  setMouseTracking(true);
}

void GroupTabs::setTabs(QStringList names, int selected) {
  names_ = std::move(names);
  selected_ = selected;
  measure();
  reveal();
  update();
}

void GroupTabs::setSelected(int index) {
  if (index == selected_) return;
  selected_ = index;
  reveal();
  update();
}

void GroupTabs::measure() {
  const orvia::WidgetThemeContext theme(const_cast<GroupTabs*>(this));
  const QFont font = orvia::themeTextStyle(*orvia::Theme::of(theme), orvia::AppTextStyle::subheadline, true).toFont();
  const QFontMetricsF fm(font);
  widths_.clear();
  starts_.clear();
  double start = 0;
  for (const QString& name : names_) {
    const double w = std::max(kTabMinWidth, std::ceil(fm.horizontalAdvance(name)) + 2 * kTabPadding);
    starts_.push_back(start);
    widths_.push_back(w);
    start += w + kTabGap;
  }
}

bool GroupTabs::overflowing() const {
  if (widths_.empty()) return false;
  return starts_.back() + widths_.back() + 2 * kEdge > width();
}

QRectF GroupTabs::tabRect(int index) const {
  if (index < 0 || index >= static_cast<int>(widths_.size())) return {};
  return QRectF(kEdge + starts_[index] - offset_, 2, widths_[index], height() - 4);
}

void GroupTabs::reveal() {
  if (selected_ < 0 || selected_ >= static_cast<int>(widths_.size())) return;
  const double total = widths_.empty() ? 0 : starts_.back() + widths_.back() + 2 * kEdge;
  const double max = std::max(0.0, total - width());
  const double target = starts_[selected_] + kEdge + widths_[selected_] / 2 - width() / 2.0;
  offset_ = std::clamp(target, 0.0, max);
}

void GroupTabs::resizeEvent(QResizeEvent*) { reveal(); }

void GroupTabs::wheelEvent(QWheelEvent* e) {
  const double total = widths_.empty() ? 0 : starts_.back() + widths_.back() + 2 * kEdge;
  const double delta = e->angleDelta().x() != 0 ? e->angleDelta().x() : e->angleDelta().y();
  offset_ = std::clamp(offset_ - delta / 2, 0.0, std::max(0.0, total - width()));
  update();
  e->accept();
}

void GroupTabs::mouseReleaseEvent(QMouseEvent* e) {
  for (int i = 0; i < static_cast<int>(widths_.size()); ++i) {
    if (tabRect(i).contains(e->position())) {
      if (onSelect) onSelect(i);
      return;
    }
  }
}

void GroupTabs::paintEvent(QPaintEvent*) {
  const orvia::WidgetThemeContext theme(this);
  const orvia::ThemeDataPtr data = orvia::Theme::of(theme);
  const orvia::ColorScheme& s = data->colorScheme();
  QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(devicePixelRatioF());
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = orvia::themeTextStyle(*data, orvia::AppTextStyle::subheadline, true).toFont();
    p.setFont(font);
    for (int i = 0; i < static_cast<int>(widths_.size()); ++i) {
      const QRectF r = tabRect(i);
      if (r.right() < 0 || r.left() > width()) continue;
      const bool selected = i == selected_;
      p.setPen(Qt::NoPen);
      p.setBrush(selected ? s.primary.toQColor() : orvia::colorOf(orvia::SurfaceLevel::card, s).toQColor());
      p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
      p.setPen(selected ? s.onPrimary.toQColor() : s.onSurfaceVariant.toQColor());
      p.drawText(r, Qt::AlignCenter, QFontMetricsF(font).elidedText(names_[i], Qt::ElideRight, r.width() - 2 * kTabPadding + 2));
    }
    // The end fades while more tabs lie beyond.
    const double total = widths_.empty() ? 0 : starts_.back() + widths_.back() + 2 * kEdge;
    const double fade = std::clamp(std::max(0.0, total - width() - offset_) / 24, 0.0, 1.0);
    if (fade > 0 && width() > 0) {
      QLinearGradient g(0, 0, width(), 0);
      g.setColorAt(0, Qt::black);
      g.setColorAt(std::max(0.0, 1 - 24.0 / width()), Qt::black);
      g.setColorAt(1, QColor(0, 0, 0, static_cast<int>(255 * (1 - fade))));
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      p.fillRect(rect(), g);
    }
  }
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), layer);
}

// ---- the layout

ProxiesTabView::ProxiesTabView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("proxiesTabView"));
  tabs_ = new GroupTabs(this);
  tabs_->onSelect = [this](int index) {
    if (controller_) controller_->animateTo(index);
  };
  lifetime_ += container_.listen(
      state::proxiesTabStateProvider,
      [this](const std::optional<ProxiesTabState>&, const ProxiesTabState& s) { state_ = s; }, true);
  lifetime_ += container_.listen(
      state::proxiesTabControllerStateProvider,
      [this](const std::optional<ProxiesTabControllerState>&, const ProxiesTabControllerState& s) { updateController(s); },
      true);
}

ProxiesTabView::~ProxiesTabView() {
  controllerSub_.cancel();
  lifetime_.end();
  if (controller_) controller_->dispose();
}

void ProxiesTabView::updateController(const ProxiesTabControllerState& state) {
  if (state.groupNames == names_) return;  // a change of the current group alone moves nothing
  names_ = state.groupNames;
  if (names_.isEmpty()) return;  // the empty state shows; the old tabs stay until groups return
  int index = state.currentGroupName ? static_cast<int>(names_.indexOf(*state.currentGroupName)) : -1;
  if (index < 0) index = 0;
  controllerSub_.cancel();
  if (controller_) controller_->dispose();
  delete pagesView_;
  pagesView_ = nullptr;
  controller_ = std::make_unique<orvia::TabController>(orvia::FrameClock::of(this), static_cast<int>(names_.size()), index);
  std::vector<QWidget*> pages;
  QHash<QString, QPointer<ProxiesListView>> kept;
  for (const QString& name : names_) {
    auto* page = new ProxiesListView(container_, ProxiesListView::Options{.singleGroup = name, .topPadding = 0.0});
    kept.insert(name, page);
    pages.push_back(page);
  }
  pages_ = kept;
  pagesView_ = new orvia::TabBarView(*controller_, pages, this);
  tabs_->setTabs(names_, index);
  auto listener = [this] {
    if (!controller_) return;
    tabs_->setSelected(controller_->index());
    const int i = controller_->index();
    if (i < 0 || i >= names_.size()) return;
    const QString name = names_[i];
    QPointer<ProxiesTabView> self(this);
    orvia::FrameClock::of(this).addPostFrameCallback([self, name] {
      if (self) self->container_.notifier(actions::proxiesActionProvider).updateCurrentGroupName(name);
    });
    orvia::FrameClock::of(this).scheduleFrame();
  };
  listener();
  controllerSub_ = controller_->listen(listener);
  place();
  pagesView_->show();
}

std::optional<Group> ProxiesTabView::currentGroup() const {
  if (!controller_) return std::nullopt;
  const int i = controller_->index();
  if (i < 0 || i >= state_.groups.size()) return std::nullopt;
  return state_.groups[i];
}

void ProxiesTabView::delayTestCurrentGroup() {
  if (auto g = currentGroup()) (void)container_.notifier(actions::proxiesActionProvider).delayTestPageGroup(g->name);
}

void ProxiesTabView::scrollToGroupSelected() {
  const auto g = currentGroup();
  if (!g) return;
  if (ProxiesListView* page = pages_.value(g->name)) page->scrollToGroupSelected(g->name);
}

void ProxiesTabView::place() {
  const double top = std::max(0.0, orvia::contentTopPaddingOf(this) - orvia::appBarInsetOf(this)) + orvia::appBarInsetOf(this);
  const int stripTop = static_cast<int>(top);
  tabs_->setGeometry(0, stripTop, width(), 40);
  if (pagesView_) pagesView_->setGeometry(0, stripTop + 40 + 16, width(), std::max(0, height() - stripTop - 56));
}

void ProxiesTabView::resizeEvent(QResizeEvent*) { place(); }

}  // namespace veldra
