#pragma once
// The proxies page's numbers: header, card and row heights built from the kit's line heights,
// and the column, offset and scroll-target arithmetic the list and tab layouts use. Pure
// arithmetic, so a scroll target is known without laying out rows that are off screen.

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "enum/proxies_layout.h"
#include "enum/proxy_card_type.h"
#include "enum/view_mode.h"
#include "models/group.h"

namespace orvia {
class Measure;
}

namespace veldra {

// One line of each text style the cards and headers use.
struct ProxiesLineHeights {
  double callout = 0;
  double caption1 = 0;
  double caption2 = 0;
  double subheadline = 0;
  double footnote = 0;
  static ProxiesLineHeights of(orvia::Measure& measure);
};

class ProxiesMetrics {
 public:
  explicit ProxiesMetrics(ProxiesLineHeights lines = {}) : lines_(lines) {}
  const ProxiesLineHeights& lines() const { return lines_; }

  double listHeaderHeight() const;
  double getItemHeight(ProxyCardType cardType) const;
  // The card and the 8-unit gap below its row.
  double getRowExtent(ProxyCardType cardType) const { return getItemHeight(cardType) + 8; }

 private:
  ProxiesLineHeights lines_;
};

// The offset of the row holding `selectedName` from the top of the group's rows; none when
// the name is not a member.
std::optional<double> selectedRowOffset(int columns, const std::vector<Proxy>& proxies, const QString& selectedName,
                                        double rowExtent);

// Rows of `members` cards in `columns` columns.
int rowCountOf(std::size_t members, int columns);

// The list layout's columns for a view width.
struct ProxiesListColumns {
  int groupColumns = 1;
  int proxyColumns = 1;
  double spacing = 0;
  bool operator==(const ProxiesListColumns&) const = default;
};
ProxiesListColumns listColumnsOf(double viewWidth, ViewMode viewMode, ProxiesLayout layout, double spacing);
// The tab layout's card columns for a view width.
int tabColumnsOf(double viewWidth, ProxiesLayout layout);

// Where each group's block starts within its column of the list layout, counting a group as
// unfolded by the stored unfold set.
class GroupOffsets {
 public:
  GroupOffsets(const Groups& groups, const QSet<QString>& unfoldSet, int groupColumns, int proxyColumns,
               double headerHeight, double rowExtent, double spacing);
  // The first group of that name; 0 when there is none.
  double offsetOf(const QString& name) const;
  const std::vector<double>& offsets() const { return offsets_; }
  // The tallest column.
  double height() const { return height_; }

 private:
  QStringList names_;
  std::vector<double> offsets_;
  double height_ = 0;
};

// The offset that brings [top, bottom] into a viewport of `viewport` at `pixels`, or none when
// it is already wholly visible; a target below the view leaves 24 units under its bottom.
std::optional<double> scrollToMakeVisibleWithPadding(double top, double bottom, double pixels, double viewport);

}  // namespace veldra
