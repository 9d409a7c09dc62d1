/*
 * Turns measured line heights and a view width into the card heights, column counts and block
 * offsets of the proxies page. Line heights are read once through the measure; after that
 * everything is plain arithmetic on the arguments. The column counts feed the row counts, which
 * with the row extent give each block's offset, and a target's top and bottom then give the scroll
 * offset.
 */
#include "views/proxies/proxies_metrics.h"

#include <algorithm>
#include <cmath>

#include "models/label_lookups.h"
#include "orvia_ui/lists/measure.h"

namespace veldra {

ProxiesLineHeights ProxiesLineHeights::of(orvia::Measure& measure) {
  using orvia::AppTextStyle;
  return {.callout = measure.textHeight(AppTextStyle::callout),
          .caption1 = measure.textHeight(AppTextStyle::caption1),
          .caption2 = measure.textHeight(AppTextStyle::caption2),
          .subheadline = measure.textHeight(AppTextStyle::subheadline),
          .footnote = measure.textHeight(AppTextStyle::footnote)};
}

double ProxiesMetrics::listHeaderHeight() const { return lines_.callout + 20 + 2 + lines_.caption1 + 2; }

double ProxiesMetrics::getItemHeight(ProxyCardType cardType) const {
  // Two subheadline lines and one footnote line plus fixed gaps; compact gives up one subheadline
  // line, loose adds a caption2 line and 6.
  const double base = 2 * lines_.subheadline + 16 + lines_.footnote + 8 + 4;
  switch (cardType) {
    case ProxyCardType::compact:
      return base - lines_.subheadline;
    case ProxyCardType::standard:
      return base;
    case ProxyCardType::loose:
      return base + lines_.caption2 + 6;
  }
  return base;
}

std::optional<double> selectedRowOffset(int columns, const std::vector<Proxy>& proxies, const QString& selectedName,
                                        double rowExtent) {
  const auto it = std::find_if(proxies.begin(), proxies.end(), [&](const Proxy& p) { return p.name == selectedName; });
  if (it == proxies.end()) return std::nullopt;
  const auto index = static_cast<int>(it - proxies.begin());
  // The integer division must come before the multiplication: index 7 in 3 columns is row 2, so
  // the result is 2 * rowExtent.
  return (index / std::max(1, columns)) * rowExtent;
}

int rowCountOf(std::size_t members, int columns) {
  const auto c = static_cast<std::size_t>(std::max(1, columns));
  // Rounds up, so 7 members in 3 columns take 3 rows and an empty group takes 0.
  return static_cast<int>((members + c - 1) / c);
}

ProxiesListColumns listColumnsOf(double viewWidth, ViewMode viewMode, ProxiesLayout layout, double spacing) {
  const double usable = std::max(0.0, viewWidth - 32);
  int groupColumns = 1;
  if (viewMode != ViewMode::mobile) {
    // With spacing 16, a width of 1200 leaves 1168 usable, and 1184 / 376 floors to 3 columns.
    groupColumns = std::clamp(static_cast<int>(std::floor((usable + spacing) / (360 + spacing))), 1, 3);
  }
  const double width = std::max(0.0, (usable - (groupColumns - 1) * spacing) / groupColumns - 20);
  return {groupColumns, getProxiesColumns(layout, width), spacing};
}

int tabColumnsOf(double viewWidth, ProxiesLayout layout) { return getProxiesColumns(layout, std::max(0.0, viewWidth - 32)); }

GroupOffsets::GroupOffsets(const Groups& groups, const QSet<QString>& unfoldSet, int groupColumns, int proxyColumns,
                           double headerHeight, double rowExtent, double spacing) {
  const int n = std::max(1, groupColumns);
  std::vector<double> running(static_cast<std::size_t>(n), 0.0);
  offsets_.reserve(static_cast<std::size_t>(groups.size()));
  for (qsizetype i = 0; i < groups.size(); ++i) {
    const Group& group = groups[i];
    // Groups are dealt to the columns in turn, so with 3 columns the fourth group starts below the
    // first.
    double& column = running[static_cast<std::size_t>(i % n)];
    names_.append(group.name);
    offsets_.push_back(column);
    column += headerHeight + spacing;
    if (unfoldSet.contains(group.name)) {
      const int rows = rowCountOf(group.all.size(), proxyColumns);
      // An unfolded group without members adds nothing beyond its header and spacing.
      if (rows > 0) column += rows * rowExtent + 2;
    }
  }
  height_ = *std::max_element(running.begin(), running.end());
}

double GroupOffsets::offsetOf(const QString& name) const {
  const auto index = names_.indexOf(name);
  return index < 0 ? 0 : offsets_[static_cast<std::size_t>(index)];
}

std::optional<double> scrollToMakeVisibleWithPadding(double top, double bottom, double pixels, double viewport) {
  if (top >= pixels && bottom <= pixels + viewport) return std::nullopt;
  // A target past both edges goes to whichever needs the longer move. With pixels 100 and viewport
  // 400, a target at 450 to 550 gives 550 - 400 + 24 = 174.
  if (bottom > pixels && (top >= pixels + viewport || std::abs(bottom - pixels) >= std::abs(pixels + viewport - top))) {
    return bottom - viewport + 24;
  }
  return top;
}

}  // namespace veldra
