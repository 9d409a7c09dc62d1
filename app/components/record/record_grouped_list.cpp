/*
 * Shows records in foldable groups by joining a group sliver, a list view over it and an optional
 * scrollbar. The view reports flat row indices; the sliver either takes a tap as a header press or
 * translates the index to a group and row for the config callbacks. makeList builds the three
 * parts together and runs again when the grouping changes, so padding, callbacks and cache extent
 * are applied anew there. Presses reach the callbacks through an event filter that remembers the
 * last position.
 */
#include "components/record/record_grouped_list.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

#include "components/record/record_feed_list.h"
#include "components/record/record_rows.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/navigation/route_motion_hold.h"
#include "orvia_ui/runtime/frame_clock.h"

namespace veldra {

namespace {
orvia::ListLook listLookOf(const RecordLook& look) {
  orvia::ListLook l;
  l.card = look.raised;
  l.cardPressed = look.pressed;
  l.cardError = look.errorContainer;
  l.onSurface = look.primaryText;
  l.onSurfaceVariant = look.secondaryText;
  QColor divider = look.primaryText;
  divider.setAlphaF(0.14);
  l.divider = divider;
  l.leading = look.secondaryText;
  l.focusRing = look.focusRing;
  l.title = look.title;
  l.subtitle = look.meta;
  l.trailing = look.caption;
  return l;
}
}  // namespace

RecordGroupedList::RecordGroupedList(Config config, const RecordLook* look, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), listLook_(listLookOf(*look)) {
  // Has to exist before makeList, which asks it whether the cache extent is already widened. The
  // callback reads view_ when it runs, so it reaches whichever view is current.
  arrival_ = new orvia::ArrivalCacheExtentMixin(this, [this] { view_->setCacheExtent(kRecordListCacheExtent); });
  makeList();
}

bool RecordGroupedList::cacheWidened() const { return arrival_->widened(); }

RecordGroupedList::~RecordGroupedList() {
  bar_.reset();  // it holds the view's position
  view_.reset();
  groups_.reset();
}

// Tears down from the outside in: the bar is built on the view and the view on the sliver, so each
// goes before what it refers to.
void RecordGroupedList::makeList() {
  bar_.reset();
  view_.reset();
  groups_ = std::make_unique<orvia::SliverCollapsibleGroups>(
      orvia::FrameClock::of(this), &listLook_,
      [this](int g, int j, orvia::ItemPosition, std::unique_ptr<orvia::ListItem> recycled) {
        return config_.build(g, j, std::move(recycled));
      },
      config_.estimatedItemExtent);
  view_ = std::make_unique<orvia::OrviaListView>(*groups_, this);
  view_->setRowRasters(false);
  // Only the visible rows while the page arrives (a new grouping after that keeps the extent).
  view_->setCacheExtent(arrival_->widened() ? kRecordListCacheExtent : 0);
  view_->setPadding(padTop_, padBottom_);
  view_->installEventFilter(this);
  groups_->onRowsChanged = [this] { view_->dataChanged(); };
  groups_->onMotionTick = [this] { view_->markNeedsLayout(); };
  // `index` counts headers and records alike. handleTap takes the header rows; for a record the
  // press position is made relative to its row: a press at (40, 130) on a row starting at (0, 100)
  // is passed as (40, 30), the coordinates RecordRowItem::filterAt works in.
  view_->onTap = [this](std::size_t index) {
    if (groups_->handleTap(index)) return;
    const auto at = groups_->itemAt(index);
    if (!at || !config_.onTap) return;
    const auto rect = view_->itemRect(index);
    config_.onTap(at->first, at->second, rect ? lastPress_ - rect->topLeft() : QPointF());
  };
  // No press position belongs to an activation, so (-1, -1) stands for a point outside the row,
  // where no label can be hit.
  view_->onActivate = [this](std::size_t index) {
    if (groups_->handleTap(index)) return;
    if (const auto at = groups_->itemAt(index); at && config_.onTap) config_.onTap(at->first, at->second, QPointF(-1, -1));
  };
  view_->setGeometry(rect());
  view_->show();
  if (config_.scrollLabel) bar_ = std::make_unique<RecordScrollbar>(view_.get(), config_.scrollLabel);
}

orvia::FloatingScrollbar* RecordGroupedList::floatingBar() const { return bar_ ? bar_->bar() : nullptr; }

void RecordGroupedList::setGroups(std::vector<orvia::CollapsibleGroup> groups, const QString& grouping) {
  if (grouping != grouping_) {
    grouping_ = grouping;
    makeList();  // every group folded again
  }
  // The sliver gets the height before the groups, and at least 1 even when the widget has no
  // height.
  groups_->setScreenHeight(std::max(1, height()));
  groups_->setGroups(std::move(groups));
}

void RecordGroupedList::refreshRows() { view_->dataChanged(); }

// The values are kept as well as applied, because makeList gives them to the next view.
void RecordGroupedList::setPadding(double top, double bottom) {
  padTop_ = top;
  padBottom_ = bottom;
  view_->setPadding(top, bottom);
}

void RecordGroupedList::resizeEvent(QResizeEvent*) {
  view_->setGeometry(rect());
  groups_->setScreenHeight(std::max(1, height()));
}

// A press is only noted and still goes on to the view. A context menu event is consumed only over
// a record; on a header or empty space it passes on. The view_ test also covers events sent while
// the view is being destroyed, when the pointer is already null.
bool RecordGroupedList::eventFilter(QObject* watched, QEvent* event) {
  if (view_ && watched == view_.get()) {
    if (event->type() == QEvent::MouseButtonPress) {
      lastPress_ = static_cast<QMouseEvent*>(event)->position();
    } else if (event->type() == QEvent::ContextMenu && config_.onContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      if (const auto row = view_->indexAt(e->pos())) {
        if (const auto at = groups_->itemAt(*row)) {
          config_.onContextMenu(at->first, at->second, e->globalPos());
          return true;
        }
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace veldra
