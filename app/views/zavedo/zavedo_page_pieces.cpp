/*
 * Keeps the column's arithmetic in a pure planning function and lets the widget apply the result.
 * The height the widget reports and the geometry it sets come from the same plan, so they agree
 * for a given width. The setters lay out at once instead of waiting for a resize. The sheet
 * function shares no state with the column.
 */
#include "views/zavedo/zavedo_page_pieces.h"

#include <QResizeEvent>

#include <cmath>

#include <algorithm>
#include <numeric>

#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace veldra {

namespace {
constexpr double kGap = 12;

// The explicit minimum height counts only for a child whose height does not depend on its width.
int childHeight(const QWidget* child, int width) {
  if (child->hasHeightForWidth()) return child->heightForWidth(width);
  return std::max(child->sizeHint().height(), child->minimumHeight());
}
}  // namespace

DashboardColumnPlan planDashboardColumn(const std::vector<double>& heights, double availableHeight, int collapsibleIndex) {
  DashboardColumnPlan plan;
  const int n = int(heights.size());
  // Gaps begin at the third child, so heights 100, 50 and 80 need 230 + 12 = 242. An available
  // height of 242 still fits; 241 does not.
  const double needed = std::accumulate(heights.begin(), heights.end(), 0.0) + kGap * std::max(0, n - 2);
  // An index outside the list drops nothing. At most one child goes, so the rest may still be
  // taller than the available height.
  if (availableHeight < needed && collapsibleIndex >= 0 && collapsibleIndex < n) plan.hidden = collapsibleIndex;
  double y = 0;
  int placed = 0;
  for (int i = 0; i < n; ++i) {
    if (plan.hidden == i) continue;
    // Counts placed children, not indexes: with index 1 dropped from 100, 50 and 80, the tops are
    // 0 and 100 and the height is 180, without a gap.
    if (placed >= 2) y += kGap;
    plan.visible.push_back(i);
    plan.tops.push_back(y);
    y += heights[std::size_t(i)];
    ++placed;
  }
  plan.height = y;
  return plan;
}

ZAvedoDashboardColumn::ZAvedoDashboardColumn(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ZAvedoDashboardColumn::setChildren(std::vector<QWidget*> children) {
  children_ = std::move(children);
  // Changing a widget's parent hides it; place() shows the planned ones again.
  for (QWidget* child : children_) child->setParent(this);
  // The old index refers to the previous list and must not be used on the new one.
  hidden_.reset();
  updateGeometry();
  place();
}

// Until this is called the available height is 0, so children with any height at all already count
// as not fitting.
void ZAvedoDashboardColumn::setAvailableHeight(double height) {
  if (height == availableHeight_) return;
  availableHeight_ = height;
  updateGeometry();
  place();
}

void ZAvedoDashboardColumn::setCollapsibleIndex(int index) {
  if (index == collapsibleIndex_) return;
  collapsibleIndex_ = index;
  updateGeometry();
  place();
}

QWidget* ZAvedoDashboardColumn::hiddenChild() const { return hidden_ ? children_[std::size_t(*hidden_)] : nullptr; }

DashboardColumnPlan ZAvedoDashboardColumn::plan(int width) const {
  std::vector<double> heights;
  heights.reserve(children_.size());
  for (QWidget* child : children_) {
    heights.push_back(childHeight(child, width));
  }
  return planDashboardColumn(heights, availableHeight_, collapsibleIndex_);
}

QSize ZAvedoDashboardColumn::sizeHint() const { return QSize(320, heightForWidth(width() > 0 ? width() : 320)); }

int ZAvedoDashboardColumn::heightForWidth(int width) const { return int(std::ceil(plan(width).height)); }

void ZAvedoDashboardColumn::resizeEvent(QResizeEvent*) { place(); }

void ZAvedoDashboardColumn::place() {
  const DashboardColumnPlan p = plan(width());
  const std::optional<int> before = hidden_;
  hidden_ = p.hidden;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    QWidget* child = children_[i];
    // Laid out all the same, so its size is known when it comes back.
    const int h = childHeight(child, width());
    const auto at = std::find(p.visible.begin(), p.visible.end(), int(i));
    if (at == p.visible.end()) {
      child->resize(width(), h);
      child->setVisible(false);
      continue;
    }
    child->setGeometry(0, int(p.tops[std::size_t(at - p.visible.begin())]), width(), h);
    child->setVisible(true);
  }
  // The reported height changes with the dropped child, so the parent layout has to ask again.
  if (before != hidden_) updateGeometry();
}

orvia::RouteFuture<QVariant> showZAvedoAccountSheet(QWidget* context, std::function<QWidget*(QWidget* parent)> page) {
  orvia::Navigator* navigator = orvia::sheetNavigatorOf(context);
  const orvia::WidgetThemeContext theme(context);
  const auto data = orvia::Theme::of(theme);
  const QColor scrim = data ? data->colorScheme().alertScrim().toQColor() : QColor(0, 0, 0, 51);
  const orvia::UiLocalizations* texts = theme.uiLocalizations();
  const QString close = texts ? texts->close() : QStringLiteral("Close");
  auto route = std::make_unique<orvia::SnapSheetRoute>(
      [page = std::move(page)](QWidget* parent, orvia::SheetScrollController*) -> QWidget* { return page(parent); }, scrim, close,
      orvia::SnapSheetOptions{.detents = {0.9}, .fitsContent = true});
  // Without a navigator the caller gets a completed future holding an invalid QVariant, and the
  // page builder never runs.
  if (!navigator) return orvia::RouteFuture<QVariant>::ready(QVariant());
  return navigator->push(std::move(route));
}

}  // namespace veldra
