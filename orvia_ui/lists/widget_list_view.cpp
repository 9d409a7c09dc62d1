#include "orvia_ui/lists/widget_list_view.h"

#include <QEvent>
#include <QKeyEvent>

#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/scope.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace orvia {

// One built row as the list lays it out; its widget belongs to the view's built rows.
class WidgetListView::Row : public ListItem {
 public:
  explicit Row(QWidget* widget) : widget_(widget) {}
  double layout(double crossAxisExtent) override {
    if (!widget_) return 0;
    const int width = std::max(0, int(std::floor(crossAxisExtent)));
    if (width != width_) {
      width_ = width;
      height_ = BuiltRows::measure(widget_, width_);
    }
    return height_;
  }
  void paint(QPainter&, const QRectF&) const override {}
  QWidget* widget() const { return widget_; }
  // Measured again at the next layout; whether the height for the last width changed.
  bool remeasure() {
    if (!widget_ || width_ < 0) return false;
    const int height = BuiltRows::measure(widget_, width_);
    if (height == height_) return false;
    height_ = height;
    return true;
  }

 private:
  QPointer<QWidget> widget_;
  int width_ = -1;
  int height_ = 0;
};

WidgetListView::WidgetListView(QWidget* parent) : OrviaListView(*sliver, parent), rows_(this) {
  // The rows paint themselves as widgets: no raster per row.
  setRowRasters(false);
  // Tab goes through the rows' own controls; the view has no row focus of its own.
  setFocusPolicy(Qt::NoFocus);
  moved_ = position().listen([this] {
    if (!placing_) place();
  });
}

WidgetListView::~WidgetListView() { moved_.reset(); }

void WidgetListView::setRows(std::size_t count, Build build, double estimate) {
  rows_.setRows(count, std::move(build));
  assignRows(count, estimate);
}

void WidgetListView::setRows(std::size_t count, Build build, KeyOf keyOf, double estimate) {
  rows_.setRows(count, std::move(build), std::move(keyOf));
  assignRows(count, estimate);
}

void WidgetListView::assignRows(std::size_t count, double estimate) {
  count_ = count;
  SliverOrviaList::Options options{
      .itemCount = count,
      .itemBuilder = [this](std::size_t index, std::unique_ptr<ListItem> recycled) -> std::unique_ptr<ListItem> {
        QWidget* w = rows_.obtain(index);
        if (auto* row = dynamic_cast<Row*>(recycled.get()); row && w && row->widget() == w) return recycled;
        return std::make_unique<Row>(w);
      },
      .estimatedExtent = estimate,
  };
  if (rows_.keyed()) {
    options.keyOf = [this](std::size_t index) { return rows_.keyAt(index); };
    options.indexOfKey = [this](ItemKey key) { return rows_.indexOfKey(key); };
  }
  sliver->setOptions(std::move(options));
  dataChanged();
  place();
}

std::vector<QWidget*> WidgetListView::builtRows() {
  std::vector<QWidget*> out;
  for (const ListChild& c : list().children()) {
    if (auto* row = dynamic_cast<Row*>(c.item.get()); row && row->widget()) out.push_back(row->widget());
  }
  return out;
}

void WidgetListView::placeNow() { place(); }

void WidgetListView::followInsets(ScrollColumn::Padding padding) {
  insets_ = padding;
  watching_.add(Scope<BottomInset>::watch(this, [this](const BottomInset*, AspectMask) { applyInsets(); }));
  watching_.add(Scope<ViewPadding>::watch(this, [this](const ViewPadding*, AspectMask) { applyInsets(); }));
  watching_.add(Scope<std::optional<double>>::watch(this, [this](const std::optional<double>*, AspectMask) { applyInsets(); }));
  applyInsets();
}

void WidgetListView::applyInsets() {
  if (!insets_) return;
  const double top = insets_->top.value_or(appBarInsetOf(this));
  const double bottom = insets_->bottom + (insets_->clearsBottomInset ? bottomInsetWithPaddingOf(this) : 0.0);
  applied_ = QMarginsF(insets_->sides, top, insets_->sides, bottom);
  setPadding(applied_);
  place();
}

void WidgetListView::place() {
  if (placing_) return;
  placing_ = true;
  layoutIfNeeded();
  std::unordered_set<QWidget*> inWindow;
  for (const ListChild& c : list().children()) {
    auto* row = dynamic_cast<Row*>(c.item.get());
    if (!row || !row->widget()) continue;
    inWindow.insert(row->widget());
    const std::optional<QRectF> r = itemRect(c.index);
    if (!r || c.extent <= 0) {
      row->widget()->hide();
      continue;
    }
    const QRect target(int(std::round(r->x())), int(std::round(r->y())), int(std::round(r->width())), int(std::round(r->height())));
    if (target.bottom() < 0 || target.top() > height()) {
      // In the cache window but out of sight: kept built, not shown.
      row->widget()->hide();
      continue;
    }
    if (row->widget()->geometry() != target) row->widget()->setGeometry(target);
    if (!row->widget()->isVisible() && isVisible()) row->widget()->show();
  }
  // Rows the list keeps for reuse are never reused here (each row is built anew): their
  // widgets go.
  rows_.keepOnly([&](std::size_t, QWidget* w) { return inWindow.count(w) > 0; });
  placing_ = false;
}

bool WidgetListView::event(QEvent* event) {
  const bool handled = OrviaListView::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
      applyInsets();
      break;
    case QEvent::Show:
      applyInsets();
      place();
      break;
    case QEvent::LayoutRequest: {
      // A row's size hint changed (a fold, a text that wraps anew): its height follows.
      bool changed = false;
      for (const ListChild& c : list().children()) {
        if (auto* row = dynamic_cast<Row*>(c.item.get()); row && row->remeasure()) changed = true;
      }
      if (changed) markNeedsLayout();
      place();
      break;
    }
    case QEvent::Resize:
    case QEvent::Polish:
      place();
      break;
    default:
      break;
  }
  return handled;
}

std::optional<std::size_t> WidgetListView::rowOf(const QWidget* widget) {
  if (!widget) return std::nullopt;
  for (const ListChild& c : list().children()) {
    auto* row = dynamic_cast<Row*>(c.item.get());
    if (row && row->widget() && (row->widget() == widget || row->widget()->isAncestorOf(widget))) return c.index;
  }
  return std::nullopt;
}

QWidget* WidgetListView::rowWidget(std::size_t index) {
  for (const ListChild& c : list().children()) {
    if (c.index != index) continue;
    auto* row = dynamic_cast<Row*>(c.item.get());
    return row ? row->widget() : nullptr;
  }
  return nullptr;
}

void WidgetListView::revealRow(std::size_t index) {
  if (index >= count_) return;
  place();
  std::optional<QRectF> r = itemRect(index);
  if (!r) {
    controller().jumpToItem(index, position());
    place();
    r = itemRect(index);
  }
  // Twice at most: rows measured on the way may move it once more.
  for (int round = 0; r && round < 2; ++round) {
    const double top = applied_.top(), bottom = height() - applied_.bottom();
    double shift = 0;
    if (r->top() < top) shift = r->top() - top;
    else if (r->bottom() > bottom) shift = std::min(r->bottom() - bottom, r->top() - top);
    if (std::abs(shift) < 0.5) break;
    position().jumpWithin(position().pixels() + shift);
    place();
    r = itemRect(index);
  }
}

namespace {

bool takesFocus(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled(); }

// The row's controls in reading order, the row itself first when it is one.
std::vector<QWidget*> controlsOf(QWidget* row) {
  std::vector<QWidget*> out;
  if (takesFocus(row) && row->isVisibleTo(row->window())) out.push_back(row);
  for (QWidget* w : focusableInReadingOrder(row)) out.push_back(w);
  return out;
}

}  // namespace

bool WidgetListView::focusNeighbour(std::size_t from, bool forward, Qt::FocusReason reason) {
  // Rows without a control (headers, gaps) are passed over; a few in a row at most.
  std::size_t at = from;
  for (int step = 0; step < 8; ++step) {
    if (forward ? at + 1 >= count_ : at == 0) return false;
    at = forward ? at + 1 : at - 1;
    revealRow(at);
    QWidget* row = rowWidget(at);
    if (!row) continue;
    const std::vector<QWidget*> controls = controlsOf(row);
    if (controls.empty()) continue;
    (forward ? controls.front() : controls.back())->setFocus(reason);
    return true;
  }
  return false;
}

void WidgetListView::keyPressEvent(QKeyEvent* event) {
  // The rows' own controls take the keyboard; the view keeps no row focus of its own.
  const int key = event->key();
  if ((key == Qt::Key_Down || key == Qt::Key_Up) && event->modifiers() == Qt::NoModifier && !reverse()) {
    if (const std::optional<std::size_t> at = rowOf(window()->focusWidget());
        at && focusNeighbour(*at, key == Qt::Key_Down, key == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason)) {
      event->accept();
      return;
    }
  }
  // A page at a time, as a scroll area does; the focus stays where it is.
  if (event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::MoveToPreviousPage)) {
    const double page = std::max(0.0, height() - applied_.top() - applied_.bottom());
    const double by = event->matches(QKeySequence::MoveToNextPage) ? page : -page;
    position().jumpWithin(position().pixels() + by);
    event->accept();
    return;
  }
  // At the first or last row the page's own traversal goes on.
  event->ignore();
}

bool WidgetListView::moveTabStop(QWidget* focused, bool next) {
  // A focused row hidden as it scrolls out of sight asks here too: it keeps the keyboard, so
  // the next key goes on from it (scrolling back to it now would undo the user's scroll).
  if (placing_ && focused && isAncestorOf(focused)) return true;
  const std::optional<std::size_t> at = focused && focused->isVisible() ? rowOf(focused) : std::nullopt;
  if (!at) return false;
  const std::vector<QWidget*> controls = controlsOf(rowWidget(*at));
  const bool atEdge = controls.empty() || (next ? controls.back() : controls.front())->isAncestorOf(focused) ||
                      (next ? controls.back() : controls.front()) == focused;
  return atEdge && focusNeighbour(*at, next, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void WidgetListView::paintEvent(QPaintEvent* event) {
  // A layout the paint would run (a relayout after measuring) moves the rows first.
  place();
  OrviaListView::paintEvent(event);
}

}  // namespace orvia
