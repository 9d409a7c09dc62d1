/*
 * Shows a long column of equally high rows by building just those near the visible part, and lets
 * them be dragged into a new order. A row's place is computed from its index, one shared row
 * height and the shares of rows folding away or opening, so rows that aren't built still take up
 * room. New rows come in through setRows, which reuses widgets by key and leaves the building to
 * sync; scrolling, resizing and moving lead to sync as well. A drag goes from press to release and
 * ends in the reorder callback, during which the owner may already hand in the changed rows.
 */
#include "views/profiles/lazy_row_list.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/runtime/frame_clock.h"

namespace veldra {

namespace {

// Drops a row after the event that led here: a row's own button may have started the change.
void discard(orvia::SortableItem* item) {
  // Deletion waits for the event loop, so the row is hidden now and can't be seen over its
  // successor.
  item->hide();
  item->deleteLater();
}

}  // namespace

// Lives from the press until release, cancel or new rows. Until `lifted` is set by the start
// callback, a release moves nothing.
struct LazyRowList::Drag {
  std::size_t index = 0;
  double grab = 0;  // the pointer's offset from the row's top
  // Kept in screen coordinates because auto-scroll moves the list under a pointer that stands
  // still; the local place is worked out afresh from it.
  QPointF global;   // the pointer's last place on the screen
  bool lifted = false;
  std::unique_ptr<orvia::ReorderDragStart> start;
};

LazyRowList::LazyRowList(OnReorder onReorder, int leastExtent, QWidget* parent)
    : QWidget(parent), onReorder_(std::move(onReorder)), extent_(leastExtent) {
  ReorderableList::provide(this, this);
  setFixedHeight(0);
  scroller_ = new QTimer(this);
  scroller_->setInterval(16);
  connect(scroller_, &QTimer::timeout, this, [this] { autoScroll(); });
}

LazyRowList::~LazyRowList() {
  drag_.reset();
  for (const QPointer<QObject>& w : watched_)
    if (w) w->removeEventFilter(this);
}

// Null for a row outside the built range, so callers must check.
QWidget* LazyRowList::rowAt(std::size_t index) const {
  const auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second.item->child();
}

// With `rebuild` each built row is thrown away. Without it, rows whose key is still there keep
// their widget, and `build` runs just for the missing ones.
void LazyRowList::setRows(std::size_t count, Builder build, KeyOf keyOf, bool rebuild, Folds folds, Folds unfolds) {
  // The drag's index refers to the old rows, so the drag ends before the count and builder change.
  cancelDrag();
  // The row with the keyboard: found again under its key, or on the moved row's new place.
  // The window's focus child, also while the window is not the active one.
  std::optional<std::size_t> focused;
  QPointer<QWidget> had = window()->focusWidget();
  if (had)
    for (const auto& [index, b] : built_)
      if (b.item->isAncestorOf(had)) focused = index;
  count_ = count;
  build_ = std::move(build);
  keyOf_ = std::move(keyOf);
  folds_ = std::move(folds);
  unfolds_ = std::move(unfolds);
  fitHeight();
  std::map<std::size_t, Built> old = std::move(built_);
  built_.clear();
  QHash<QString, orvia::SortableItem*> byKey;
  for (auto& [index, b] : old) {
    // Keys must differ between rows, as the hash holds one item for each key.
    if (rebuild) discard(b.item);
    else byKey.insert(b.key, b.item);
  }
  old.clear();
  // Kept rows go to their new places first; `sync` builds what is still missing.
  if (!byKey.isEmpty()) {
    // The same range that sync uses: an old row whose new place lies outside it is discarded
    // below.
    const auto [top, bottom] = visibleSpan();
    const int margin = std::max(extent_, bottom - top);
    const std::size_t first = std::size_t(std::max(0, (top - margin) / extent_));
    const std::size_t last =
        std::min(count_, std::size_t(std::max(0, (bottom + margin) / extent_ + 1)) + folds_.size() + unfolds_.size());
    for (std::size_t i = first; i < last && !byKey.isEmpty(); ++i) {
      const QString key = keyOf_(i);
      const auto it = byKey.find(key);
      if (it == byKey.end()) continue;
      orvia::SortableItem* item = it.value();
      byKey.erase(it);
      // A kept row gets a new index, position and geometry, but its content isn't built again.
      item->setIndex(i);
      setPosition(i, item);
      place(i, item);
      built_[i] = Built{key, item};
    }
    for (orvia::SortableItem* item : std::as_const(byKey)) discard(item);
  }
  sync();
  std::optional<std::size_t> target = focused;
  // Set while reorderItem runs the callback: if row 2 had the keyboard and moved to 5, the
  // keyboard goes to 5.
  if (focused && pendingMove_ && pendingMove_->first == *focused) target = pendingMove_->second;
  pendingMove_.reset();
  // A row that now leaves hands the keyboard to the row that takes its place, else the one above.
  if (target && folds_.count(*target)) {
    // With row 3 leaving, row 4 is taken; if 4 leaves too, row 2. If all leave, the focus isn't
    // set.
    std::optional<std::size_t> next;
    for (std::size_t i = *target + 1; i < count_ && !next; ++i)
      if (!folds_.count(i)) next = i;
    for (std::size_t i = *target; i > 0 && !next; --i)
      if (!folds_.count(i - 1)) next = i - 1;
    target = next;
  }
  // The focus stays where it is while its widget is still on a row that stays.
  QWidget* now = window()->focusWidget();
  bool stays = now && now == had;
  for (const auto& [index, b] : built_)
    if (stays && folds_.count(index) && b.item->isAncestorOf(now)) stays = false;
  if (target && !stays) {
    if (QWidget* row = rowAt(*target)) {
      QWidget* handle = nullptr;
      for (QWidget* w : row->findChildren<QWidget*>())
        if (dynamic_cast<orvia::SortHandle*>(w)) handle = w;
      (handle ? handle : row)->setFocus(Qt::OtherFocusReason);
    }
  }
}

// The part of the list, in its own coordinates, that no ancestor up to the window clips away; {0,
// 0} when nothing shows.
std::pair<int, int> LazyRowList::visibleSpan() const {
  if (!isVisible()) {
    // Not shown yet: the first screenful, so the first paint has its rows.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return {0, screen ? screen->geometry().height() : 1000};
  }
  QRect clip = rect();
  for (const QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    clip &= QRect(mapFrom(p, QPoint(0, 0)), p->size());
    if (p->isWindow()) break;
  }
  if (clip.isEmpty()) return {0, 0};
  // QRect::bottom() is the last pixel inside, so one is added to make the end exclusive: top 100
  // and height 400 give {100, 500}.
  return {clip.top(), clip.bottom() + 1};
}

// The old filters go first, so a list moved to another parent no longer listens to its former
// ancestors.
void LazyRowList::watchAncestors() {
  for (const QPointer<QObject>& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
  // Scrolling moves the scroll area's content; a resized view shows more rows.
  for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    p->installEventFilter(this);
    watched_.emplace_back(p);
    if (p->isWindow()) break;
  }
}

bool LazyRowList::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
      watchAncestors();
      sync();
      break;
    case QEvent::Move:
      sync();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

bool LazyRowList::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show) sync();
  // The event is just observed; returning false lets the ancestor handle it as usual.
  return false;
}

// Rows take the new width here. The dragged row is left out because followPointer decides its
// place.
void LazyRowList::resizeEvent(QResizeEvent*) {
  for (const auto& [index, b] : built_)
    if (!(drag_ && drag_->index == index)) place(index, b.item);
  sync();
}

// Serves the frames of a fold: rows move and shrink, but their widgets, focus and card positions
// stay as setRows left them.
void LazyRowList::setFolds(Folds folds, Folds unfolds) {
  if (folds == folds_ && unfolds == unfolds_) return;
  folds_ = std::move(folds);
  unfolds_ = std::move(unfolds);
  fitHeight();
  for (const auto& [index, b] : built_)
    if (!(drag_ && drag_->index == index)) place(index, b.item);
  sync();
}

// A share is the part of a row's height still showing. With an extent of 50 and row 2 at 0.4, row
// 3 starts at 150 - 30 = 120. A row belongs in one of the two maps, or its missing height would be
// subtracted twice.
int LazyRowList::topOf(std::size_t index) const {
  double folded = 0;
  for (const Folds* shares : {&folds_, &unfolds_})
    for (const auto& [i, share] : *shares) {
      // Relies on the shares coming in ascending order of index.
      if (i >= index) break;
      folded += (1.0 - share) * extent_;
    }
  return int(std::min<double>(double(index) * extent_ - std::lround(folded), QWIDGETSIZE_MAX));
}

void LazyRowList::fitHeight() { setFixedHeight(topOf(count_)); }

void LazyRowList::place(std::size_t index, orvia::SortableItem* item) {
  double share = 1.0;
  if (const auto fold = folds_.find(index); fold != folds_.end()) share = fold->second;
  else if (const auto unfold = unfolds_.find(index); unfold != unfolds_.end()) share = unfold->second;
  const int extent = share < 1.0 ? int(std::lround(share * extent_)) : extent_;
  item->setGeometry(0, topOf(index), width(), extent);
}

void LazyRowList::setPosition(std::size_t index, orvia::SortableItem* item) {
  QWidget* child = item->child();
  // An arriving row is drawn inside its unfold.
  if (auto* unfold = dynamic_cast<orvia::EntryTransition*>(child)) child = unfold->child();
  auto* row = dynamic_cast<orvia::DecorationListItem*>(child);
  if (!row) return;
  orvia::DecorationListItemConfig c = row->config();
  // Leaving rows keep their look; the others close up as if those were gone.
  if (folds_.count(index)) return;
  // With five rows, row 1 leaving and none below, row 3 is drawn as index 2 of 4.
  std::size_t above = 0;
  for (const auto& [i, share] : folds_) above += i < index ? 1 : 0;
  const orvia::ItemPosition position =
      orvia::itemPositionIn(int(index - above), int(count_ - folds_.size()) + rowsBelow_);
  if (c.position == position) return;
  c.position = position;
  row->setConfig(c);
}

void LazyRowList::sync() {
  // Building or placing rows can send events that lead back here; a nested run would change built_
  // in the middle of the loops.
  if (syncing_ || !build_) return;
  syncing_ = true;
  const auto [top, bottom] = visibleSpan();
  // One more view height is built on either side. For a span of 1000 to 1400 and an extent of 50,
  // that is rows 12 to 36. Folding rows take less height, so their number is added to the end.
  const int margin = std::max(extent_, bottom - top);
  const std::size_t first = bottom > top ? std::size_t(std::max(0, (top - margin) / extent_)) : 0;
  const std::size_t last =
      bottom > top ? std::min(count_, std::size_t((bottom + margin) / extent_ + 1) + folds_.size() + unfolds_.size()) : 0;
  for (auto it = built_.begin(); it != built_.end();) {
    // Auto-scroll can carry the dragged row's index out of range, yet its widget must stay under
    // the pointer.
    const bool held = drag_ && drag_->index == it->first;
    if (!held && (it->first < first || it->first >= last)) {
      discard(it->second.item);
      it = built_.erase(it);
    } else {
      ++it;
    }
  }
  int tallest = extent_;
  for (std::size_t i = first; i < last; ++i) {
    if (built_.count(i)) continue;
    auto* item = new orvia::SortableItem(i, build_(i), this);
    setPosition(i, item);
    place(i, item);
    item->show();
    tallest = std::max(tallest, item->hasHeightForWidth() ? item->heightForWidth(width()) : item->sizeHint().height());
    built_[i] = Built{keyOf_ ? keyOf_(i) : QString::number(i), item};
  }
  // Cleared before the call below, which would otherwise return at once.
  syncing_ = false;
  // A larger text makes taller rows: every row takes the new extent.
  if (tallest > extent_) {
    // The extent grows here and never shrinks, so the repeated sync comes to an end. Fewer rows
    // now fit, and it drops the surplus.
    extent_ = tallest;
    fitHeight();
    for (const auto& [index, b] : built_) place(index, b.item);
    sync();
  }
}

// `y` is the dragged row's centre, and the result is its index once it has been taken out. With an
// extent of 50, row 1 at 160 gives 2.7, rounded up to 3, less one for itself: 2.
std::size_t LazyRowList::dropIndexAt(std::size_t index, double y) const {
  if (count_ == 0) return 0;
  // The rows other than the lifted one whose centre lies above `y`.
  const double v = (y - extent_ / 2.0) / extent_;
  std::size_t above = std::size_t(std::clamp(std::ceil(v), 0.0, double(count_)));
  if (index < above) --above;
  return std::min(above, count_ - 1);
}

void LazyRowList::startItemDragReorder(std::size_t index, const orvia::PointerEvent& down) {
  cancelDrag();
  const auto it = built_.find(index);
  // A row that isn't built or is leaving can't be dragged.
  if (it == built_.end() || folds_.count(index)) return;
  auto d = std::make_unique<Drag>();
  d->index = index;
  d->global = down.position;
  const QPointF local = mapFromGlobal(down.position);
  d->grab = local.y() - double(topOf(index));
  orvia::PointerEvent start = down;
  // The start must be in list coordinates, as the later moves passed to it are.
  start.position = local;
  drag_ = std::move(d);
  drag_->start = std::make_unique<orvia::ReorderDragStart>(orvia::FrameClock::of(this), start, [this]() {
    if (!drag_) return;
    drag_->lifted = true;
    if (const auto held = built_.find(drag_->index); held != built_.end()) held->second.item->raise();
    scroller_->start();
  });
}

void LazyRowList::reorderPointer(const orvia::PointerEvent& event) {
  if (!drag_) return;
  const QPointF local = mapFromGlobal(event.position);
  switch (event.type) {
    case orvia::PointerEvent::Type::down:
      return;
    case orvia::PointerEvent::Type::move:
      drag_->global = event.position;
      drag_->start->move(local);
      if (!drag_) return;
      if (drag_->start->state() == orvia::ReorderDragStart::State::gaveUp) {
        cancelDrag();
        return;
      }
      if (drag_->lifted) followPointer();
      return;
    case orvia::PointerEvent::Type::up: {
      // Copied out first, since cancelDrag destroys the drag. It also puts the row back in its old
      // slot before the callback runs.
      const bool lifted = drag_->lifted;
      const std::size_t from = drag_->index;
      const std::size_t to = dropIndexAt(from, local.y() - drag_->grab + extent_ / 2.0);
      cancelDrag();
      if (lifted && from != to) reorderItem(from, to);
      return;
    }
    case orvia::PointerEvent::Type::cancel:
      cancelDrag();
      return;
  }
}

void LazyRowList::followPointer() {
  const auto it = built_.find(drag_->index);
  if (it == built_.end()) return;
  const double y = mapFromGlobal(drag_->global).y();
  // Keeps the row inside the list: with a height of 400 and an extent of 50, its top stays within
  // 0 to 350.
  const double top = std::clamp(y - drag_->grab, 0.0, double(std::max(0, height() - extent_)));
  it->second.item->move(0, int(top));
}

QAbstractScrollArea* LazyRowList::scrollArea() const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
      if (area->viewport()->isAncestorOf(this)) return area;
  return nullptr;
}

void LazyRowList::autoScroll() {
  if (!drag_ || !drag_->lifted) {
    scroller_->stop();
    return;
  }
  QAbstractScrollArea* area = scrollArea();
  if (!area) return;
  QWidget* viewport = area->viewport();
  const double y = viewport->mapFromGlobal(drag_->global).y();
  // In a view 600 high with an extent of 50, the zone is 50 deep; a pointer at 590 gives a depth
  // of 0.8, so 40 px a tick.
  const double edge = std::min(double(extent_), viewport->height() / 4.0);
  double depth = 0;
  if (y < edge) depth = -(edge - y) / edge;
  else if (y > viewport->height() - edge) depth = (y - (viewport->height() - edge)) / edge;
  if (depth == 0) return;
  // Up to 50 px a frame at the very edge, less the nearer the pointer is to the view.
  QScrollBar* bar = area->verticalScrollBar();
  const int before = bar->value();
  bar->setValue(before + int(std::lround(std::clamp(depth, -1.0, 1.0) * 50)));
  // At the end of the range the bar keeps its value and the row needn't move. Otherwise the
  // content has shifted, and the row must catch up with the pointer.
  if (bar->value() != before) followPointer();
}

// Does no harm without a drag. The drag is reset before sync, so that a row held outside the range
// can now be dropped.
void LazyRowList::cancelDrag() {
  scroller_->stop();
  if (!drag_) return;
  const std::size_t index = drag_->index;
  if (drag_->start) drag_->start->cancel();
  drag_.reset();
  if (const auto it = built_.find(index); it != built_.end()) place(index, it->second.item);
  sync();
}

void LazyRowList::reorderItem(std::size_t oldIndex, std::size_t newIndex) {
  if (oldIndex >= count_ || newIndex >= count_ || oldIndex == newIndex || folds_.count(oldIndex)) return;
  // Holds just for the callback: setRows must be called within it for the keyboard to follow the
  // moved row.
  pendingMove_ = std::pair{oldIndex, newIndex};
  if (onReorder_) onReorder_(oldIndex, newIndex);
  pendingMove_.reset();
}

void LazyRowList::revealItem(std::size_t index, bool atEnd) {
  (void)atEnd;
  auto* area = qobject_cast<QScrollArea*>(scrollArea());
  if (!area || !area->widget() || index >= count_) return;
  // Aims at the row's centre with a margin of one extent above and below, so the entire row comes
  // into view, not just its middle.
  const QPoint centre = mapTo(area->widget(), QPoint(width() / 2, topOf(index) + extent_ / 2));
  area->ensureVisible(centre.x(), centre.y(), 0, extent_);
}

}  // namespace veldra
