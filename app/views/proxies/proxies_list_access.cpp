// What screen readers read of the proxies list, in a unit of its own beside the list's layout
// and painting.
#include "views/proxies/proxies_list_view.h"

#include <QAccessibleActionInterface>

#include <algorithm>
#include <cmath>

#include "base/enum_table.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/scroll_mixins.h"

namespace veldra {

namespace {
// Must build the same string as cardKey in the list's painting unit, because the result is looked
// up in cardWatches_, whose entries are filed under that key.
QString accessCardKey(const QString& group, const QString& proxy) { return group + QLatin1Char('.') + proxy; }
}  // namespace

orvia::AccessibleNode ProxiesListView::accessibleNode() const {
  return {.role = QAccessible::List, .name = options_.singleGroup.value_or(QString())};
}

// Walks the blocks of the current layout and lists what is on screen: for a group, first its
// visible cards, then its header and the header's delay test button. Item keys start with a
// two-character prefix, "h:", "t:" or "c:", which accessibleItemAction reads back. Watches are
// looked up here but not created, so a card that was not painted has an empty delay text.
std::vector<orvia::AccessibleItem> ProxiesListView::accessibleItems() const {
  std::vector<orvia::AccessibleItem> items;
  // style_ is also dropped on a theme change, so the list reads as empty until the next layout
  // builds it again.
  if (!isVisible() || state_.groups.isEmpty() || !style_) return items;  // laid out by its first paint
  auto* self = const_cast<ProxiesListView*>(this);
  self->ensureLayout();
  const AppLocalizations l10n;
  const QString press = QAccessibleActionInterface::pressAction();
  const double pad = topPadding();
  const double scroll = position_->pixels();
  const double H = headerHeight();
  const int c = columns_.proxyColumns;
  const double rowExtent = metrics_.getRowExtent(state_.proxyCardType);
  const double itemHeight = metrics_.getItemHeight(state_.proxyCardType);
  const double cellW = (columnWidth() - 20 - (c - 1) * 8) / c;
  for (const Block& b : blocks_) {
    const Group& g = state_.groups[b.index];
    const auto gw = groupWatches_.find(g.name);
    const QString selected = gw != groupWatches_.end() ? gw->second.selectedName : QString();
    const bool unfolded = options_.singleGroup || state_.currentUnfoldSet.contains(g.name);
    std::vector<orvia::AccessibleItem> headerItems;
    if (!options_.singleGroup) {
      const std::optional<QRectF> header = headerRectOf(b);
      if (header && header->bottom() > 0 && header->top() < height()) {
        headerItems.push_back({.key = QStringLiteral("h:") + g.name,
                               .node = {.role = QAccessible::Button,
                                        .name = g.name,
                                        .description = unfolded ? selected : enumNameQ(g.type),
                                        .expandable = true,
                                        .expanded = unfolded,
                                        .actions = {press}},
                               .rect = *header});
        // Filling in just the expanded flag, as hitAt does, gives assistive presses and the mouse
        // the same button places.
        GroupHeaderLook look;
        look.expanded = unfolded;
        const GroupHeaderHits hits = groupHeaderHits(*header, look);
        if (hits.delayTest) {
          const bool testing = testingGroups_.contains(g.name);
          headerItems.push_back({.key = QStringLiteral("t:") + g.name,
                                 .node = {.role = QAccessible::Button,
                                          .name = l10n.delayTest(),
                                          .description = g.name,
                                          .disabled = testing,
                                          .busy = testing,
                                          .actions = {press}},
                                 .rect = *hits.delayTest});
        }
      }
    }
    // Cards on screen, below the pinned header.
    if (b.rowsExtent > 0 && b.unfold >= 1) {
      // Reached only once the group is fully unfolded; before that paintEvent draws the rows
      // shifted away from these resting places.
      const double rowsTop = pad + b.top - scroll + H;
      // With pad 0, rowsTop -120 and a row extent of 60 the first row is 2. At height 300 the last
      // is 7, whose top is exactly 300, so the test on each cell below still has to drop it.
      const int firstRow = std::max(0, static_cast<int>(std::floor((pad - rowsTop) / rowExtent)));
      const int lastRow = std::min(b.rows - 1, static_cast<int>(std::floor((height() - rowsTop) / rowExtent)));
      for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < c; ++col) {
          const int index = row * c + col;
          if (index >= static_cast<int>(g.all.size())) break;
          const Proxy& proxy = g.all[static_cast<std::size_t>(index)];
          const QRectF cell(columnX(b.column) + 10 + col * (cellW + 8), rowsTop + row * rowExtent, cellW, itemHeight);
          if (cell.bottom() <= pad || cell.top() >= height()) continue;
          QString delay;
          bool running = false;
          if (auto it = cardWatches_.find(accessCardKey(g.name, proxy.name)); it != cardWatches_.end()) {
            running = it->second.phaseValue == DelayTestPhase::running;
            // A set phase means a test is queued or running, so the old delay is not read out
            // then.
            if (!it->second.phaseValue && it->second.delayValue) delay = delayLabel(*it->second.delayValue);
          }
          items.push_back({.key = QStringLiteral("c:") + accessCardKey(g.name, proxy.name),
                           .node = {.role = QAccessible::Button,
                                    .name = proxy.name,
                                    .description = delay,
                                    .selected = selected == proxy.name,
                                    .busy = running,
                                    .actions = {press}},
                           .rect = cell});
        }
      }
    }
    items.insert(items.end(), headerItems.begin(), headerItems.end());
  }
  return items;
}

// Groups and proxies are found again by name at the time of the press, so a key still works after
// the groups were reordered, and a key whose item is gone does nothing.
void ProxiesListView::accessibleItemAction(const QString& key, const QString& action) {
  if (action != QAccessibleActionInterface::pressAction()) return;
  const QString rest = key.mid(2);
  for (int i = 0; i < state_.groups.size(); ++i) {
    const Group& g = state_.groups[i];
    if (key.startsWith(QLatin1String("h:")) && rest == g.name) return activate({HitKind::header, i, -1});
    if (key.startsWith(QLatin1String("t:")) && rest == g.name) return activate({HitKind::delayTest, i, -1});
    // The prefix test is just a quick filter. Group "a" passes it for the key "a.b.c" too, but the
    // full comparison below then matches only if "a" holds a proxy named "b.c"; otherwise the
    // search goes on to group "a.b".
    if (!key.startsWith(QLatin1String("c:")) || !rest.startsWith(g.name + QLatin1Char('.'))) continue;
    for (std::size_t p = 0; p < g.all.size(); ++p) {
      if (accessCardKey(g.name, g.all[p].name) == rest) return activate({HitKind::card, i, static_cast<int>(p)});
    }
  }
}

}  // namespace veldra
