/*
 * Shows a long list through a moving window of row widgets, held in a map ordered by index. A
 * change of the scroll position, a resize or a show ends in sync(), which lets band() make and
 * drop rows and then places those that exist. reveal() moves the position and so takes the same
 * path. The position is shared, and its pixels decide where each row stands.
 */
#include "orvia_ui/popups/popup_menu_lazy.h"

#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/runtime/scroll_position.h"

namespace orvia {

std::shared_ptr<ScrollPosition> PopupMenuLazyList::makePosition(FrameClock& clock, double offset) {
  auto position = std::make_shared<ScrollPosition>(clock, std::make_shared<ClampingScrollPhysics>());
  position->correctPixels(offset);
  return position;
}

PopupMenuLazyList::PopupMenuLazyList(std::shared_ptr<ScrollPosition> position, int count, double extent, RowFactory make,
                                     KeepRow keep, QWidget* parent)
    : QWidget(parent),
      position_(std::move(position)),
      count_(std::max(0, count)),
      extent_(extent),
      make_(std::move(make)),
      keep_(std::move(keep)),
      wheel_(std::make_unique<WheelScrollInput>(*position_)) {
  positionWatch_ = position_->listen([this]() { sync(); });
}

PopupMenuLazyList::~PopupMenuLazyList() = default;

double PopupMenuLazyList::offset() const { return position_->pixels(); }

std::vector<PopupMenuRow*> PopupMenuLazyList::rows() const {
  std::vector<PopupMenuRow*> out;
  out.reserve(rows_.size());
  for (const auto& [index, row] : rows_) out.push_back(row);
  return out;
}

PopupMenuRow* PopupMenuLazyList::rowOf(int index) const {
  const auto found = rows_.find(index);
  return found == rows_.end() ? nullptr : found->second;
}

PopupMenuRow* PopupMenuLazyList::materialize(int index) {
  if (index < 0 || index >= count_) return nullptr;
  if (PopupMenuRow* row = rowOf(index)) return row;
  // make_ must return a widget. A row made outside the band lasts past the next sync() of a
  // visible list only if keep_ accepts it.
  PopupMenuRow* row = make_(index, this);
  // Tab keeps the rows' order however late a row is made: it goes right after its nearest
  // made predecessor, or right before its nearest made successor.
  const auto next = rows_.lower_bound(index);
  if (next != rows_.begin()) {
    QWidget::setTabOrder(std::prev(next)->second, row);
  } else if (next != rows_.end()) {
    // With rows 3 and 4 made, row 2 has no predecessor, so it goes between row 3 and whatever
    // preceded that in the focus chain. Nothing moves if row 2 already stands there.
    QWidget* before = next->second->previousInFocusChain();
    if (before && before != row && before != next->second) QWidget::setTabOrder(before, row);
  }
  rows_.emplace(index, row);
  place(index, row);
  row->show();
  return row;
}

PopupMenuRow* PopupMenuLazyList::reveal(int index) {
  if (index < 0 || index >= count_) return nullptr;
  const double top = index * extent_;
  const double bottom = top + extent_;
  const double pixels = offset();
  // Before layout the height is 0, so one row stands in as the viewport and the target is the
  // row's own top. With extent 40, height 280 and offset 0, row 8 ends at 360 and the target is
  // 80.
  const double viewport = height() > 0 ? height() : extent_;
  double target = pixels;
  if (top < pixels) target = top;
  else if (bottom > pixels + viewport) target = bottom - viewport;
  target = std::clamp(target, 0.0, std::max(0.0, count_ * extent_ - viewport));
  if (target != pixels) position_->jumpTo(target);
  return materialize(index);
}

void PopupMenuLazyList::place(int index, PopupMenuRow* row) const {
  // Edges are floored from the exact offsets, so fractional extents tile without gaps.
  const double pixels = offset();
  // Extent 40.5 at offset 0 gives rows 0..40, 40..81 and 81..121.
  const int top = static_cast<int>(std::floor(index * extent_ - pixels));
  const int bottom = static_cast<int>(std::floor((index + 1) * extent_ - pixels));
  row->setGeometry(0, top, width(), std::max(0, bottom - top));
}

void PopupMenuLazyList::applyDimensions() {
  // Without a height the range would come out as the whole content, so it is left alone until
  // there is a layout.
  if (height() <= 0) return;
  const double viewport = height();
  (void)position_->applyDimensions(viewport, 0, std::max(0.0, count_ * extent_ - viewport), devicePixelRatioF());
}

void PopupMenuLazyList::sync() {
  // A list on its way out (its card was replaced) makes no rows while the shared position moves.
  if (isVisible() && height() > 0 && extent_ > 0) band();
  // Kept rows outside the band are placed too, so they move along with the offset.
  for (const auto& [index, row] : rows_) place(index, row);
}

void PopupMenuLazyList::band() {
  const double pixels = offset();
  // With extent 40, height 280 and offset 100, rows 2 to 9 are in view and the band is 1 to 10. An
  // empty list gives last = -1 and makes nothing.
  const int first = std::max(0, static_cast<int>(std::floor(pixels / extent_)) - 1);
  const int last = std::min(count_ - 1, static_cast<int>(std::ceil((pixels + height()) / extent_)));
  for (auto it = rows_.begin(); it != rows_.end();) {
    if ((it->first < first || it->first > last) && !(keep_ && keep_(it->second))) {
      // Later: the row may be the one whose key or mouse handler moved the list.
      it->second->hide();
      // Already out of sight, the widget lives on until the event loop deletes it; scrolling back
      // makes a new one.
      it->second->deleteLater();
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = first; i <= last; ++i) materialize(i);
}

void PopupMenuLazyList::resizeEvent(QResizeEvent*) {
  // sync() follows even if the offset stayed the same, because place() also uses the list's width.
  applyDimensions();
  sync();
}

void PopupMenuLazyList::showEvent(QShowEvent*) {
  // sync() makes no rows while the list is hidden, so the band is filled here.
  applyDimensions();
  sync();
}

void PopupMenuLazyList::wheelEvent(QWheelEvent* event) {
  if (wheel_->handle(*event)) event->accept();
  else event->ignore();
}

}  // namespace orvia
