#pragma once
// `OrviaListView`: a vertical scroll view around one virtualised list. It owns the scroll
// position (wheel, trackpad and drags through the runtime's gestures), lays the list out before
// painting (applying the list's offset corrections and its scroll extent), paints the built
// rows only, optionally from per-row rasters, and tracks which row is pressed. UI thread only.

#include <QMarginsF>
#include <QWidget>

class QTouchEvent;

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/lists/sliver_list.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/press/interaction_states.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/gestures.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/scroll_position.h"

namespace orvia {

// Press handling of rows on the press surface's terms: the press surface's tap recogniser (tap
// down at its 100 ms deadline or at release, rejected when a scroll wins) and, as the list can
// scroll, the press shown only 150 ms after the pointer went down, so a flick shows none. While
// shown, the row's interaction states say pressed.
class RowPressTracker {
 public:
  RowPressTracker(FrameClock& clock, std::function<void()> onChanged)
      : clock_(clock), onChanged_(std::move(onChanged)) {}
  std::optional<std::size_t> pressed() const { return shown_ ? candidate_ : std::nullopt; }
  InteractionStatesController& states() { return states_; }
  // Tap down (at the recogniser's deadline): the press shows when the press delay is over.
  void down(std::optional<std::size_t> index);
  // The tap completed: returns the row tapped.
  std::optional<std::size_t> up();
  void cancel();

 private:
  void show(bool on);
  FrameClock& clock_;
  std::function<void()> onChanged_;
  std::optional<std::size_t> candidate_;
  bool shown_ = false;
  std::unique_ptr<FrameDelay> delay_;
  InteractionStatesController states_;
};

// The kit's drag proxy: the lifted row scaled up to 1.02 about its centre with the ease-in-out
// lift, cut to corners of 24 × the lift.
void paintCommonProxy(QPainter& painter, ListItem& row, const QRectF& rect, double animation);

class OrviaListView : public QWidget, public AccessibleSource, public ReorderableList {
 public:
  // A list; with a focused row, that row as its owner describes it (`describeRow`).
  AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;
  std::function<AccessibleNode(std::size_t)> describeRow;
  OrviaListView(ListChildDelegate& delegate, QWidget* parent = nullptr);
  ~OrviaListView() override;

  ScrubbableScrollPosition& position() { return *position_; }
  // The kit scrollbar the application-wide scroll behaviour puts over the view.
  ScrollBehaviorBar& behaviorBar() { return *behaviorBar_; }
  SuperSliverList& list() { return list_; }
  ListController& controller() { return controller_; }

  void setCacheExtent(double extent) { cacheExtent_ = extent; markNeedsLayout(); }
  // A raster per row (repaint boundaries): scrolling then only blits.
  void setRowRasters(bool on) { rowRasters_ = on; update(); }
  // The colour the view stands on, asked at each paint (a theme change recolours it). An
  // opaque one the view fills under its rows itself, and is opaque: a repaint of its rows then
  // paints nothing under it again. A see-through one is left to what lies under the view.
  void setBackground(std::function<QColor()> colour) {
    background_ = std::move(colour);
    update();
  }
  // Content insets above and below the list (inside the scroll extent).
  void setPadding(double top, double bottom) {
    if (top == padTop_ && bottom == padBottom_) return;
    padTop_ = top;
    padBottom_ = bottom;
    markNeedsLayout();
  }
  // Insets on all sides: rows are laid out at the width between the left and right ones.
  void setPadding(const QMarginsF& padding) {
    if (padding.left() != padLeft_ || padding.right() != padRight_) {
      padLeft_ = padding.left();
      padRight_ = padding.right();
      markNeedsLayout();
    }
    setPadding(padding.top(), padding.bottom());
  }

  // A reversed view (a chat that starts at the bottom): the first row stands at the bottom edge
  // and the rows run upwards; offsets count from the bottom, so dragging or turning the wheel
  // down moves toward larger offsets, and the arrow keys follow the rows as shown. A sheet's
  // scroll controller attached afterwards hands over at its top edge (the end of the content).
  // Sort mode is not offered on a reversed view.
  void setReverse(bool on);
  bool reverse() const { return reverse_; }

  // What a change repaints: the whole view, or only where the rows' drawing differs from the
  // last paint (see `updateRows`).
  enum class Repaint { all, changedRows };
  // The delegate's items changed (inserted, removed, replaced or resized). `changedRows` is for
  // delegates whose rows mark their own changes (`rebuildRepaints` false).
  void dataChanged(const std::function<bool(ItemKey)>& mayAnchor = {}, Repaint repaint = Repaint::all);
  void markNeedsLayout();
  // Repaints only where the rows' drawing changed since the last paint: a row that moved (at its
  // old and its new place), a row marked for paint, and where a row stood that is gone. Anything
  // that moved the whole view since (a scroll, a resize, a drag) repaints all of it.
  void updateRows();
  // Whether a repaint of the changed rows waits for the frame's painting.
  bool rowsUpdateQueued() const { return rowsClock_ != nullptr; }
  // The rows' extents changed (a row grows or shrinks): laid out again, repainted as `updateRows`.
  void markRowsNeedLayout();
  // Lays the list out now when needed (paint does this too).
  void layoutIfNeeded();
  // The rect of a built item in widget coordinates.
  std::optional<QRectF> itemRect(std::size_t index);
  std::optional<std::size_t> indexAt(QPointF point);

  std::optional<std::size_t> pressedIndex() const { return press_->pressed(); }
  InteractionStatesController& pressStates() { return press_->states(); }
  std::function<void(std::size_t)> onTap;
  // A press held still on a row for the long-press time (not in sort mode): the row and where
  // the pointer rests, in global coordinates. The release after it is no tap.
  std::function<void(std::size_t, QPointF)> onLongPress;
  // Called when the pressed row changes (rows hide their separators next to it).
  std::function<void()> onPressChanged;

  // Sort mode: a press on a row lifts it (a mouse once it moves vertically, a touch after
  // resting 500 ms); the other rows make room, the view scrolls near its top and bottom edges
  // (a view as tall as its rows, inside a page that scrolls, scrolls that page near its visible
  // edges instead), and the drop reports (old index, final index) once when the row moved.
  // Escape puts the row back and reports nothing.
  // `enterGrabs`: Enter picks the focused row up as on a sort handle (the page's sort mode);
  // otherwise a list that always sorts keeps Enter as the row's tap and only Space picks it up.
  void setSorting(bool on, bool enterGrabs = true);
  bool sorting() const { return sorting_; }
  std::function<void(std::size_t oldIndex, std::size_t newIndex)> onReorderItem;
  std::optional<std::size_t> draggedIndex() const;
  std::optional<std::size_t> reorderTarget() const;
  void cancelReorder();
  // Rows from this index on (a footnote) neither lift nor take a dropped row.
  void setReorderableCount(std::optional<std::size_t> count) { reorderableCount_ = count; }
  // Draws the lifted row; `animation` is the lift (0..1 over 250 ms). The kit's proxy by default.
  std::function<void(QPainter&, ListItem& row, const QRectF& rect, std::size_t index, double animation)> proxyDecorator;
  double liftAnimation() const { return lift_ ? lift_->value() : 0; }
  static constexpr Duration kLiftDuration = orvia::milliseconds(250);
  static constexpr double kAutoScrollEdge = 48;
  static constexpr double kAutoScrollScalar = 50;  // pixels per 1/60 s at the very edge

  // In sort mode Space (and Enter where it grabs) on the focused row grabs it and again releases
  // it; while grabbed, arrow up and down report a move by one place and Escape releases.
  bool keyboardGrabbed() const { return keyboardGrab_; }
  // Keyboard: arrows move the focused row, Enter and Space activate it. The focus stays on its
  // item (by key) when a data change moves items; when the item goes, the one that takes its
  // place has it.
  std::optional<std::size_t> focusedIndex() const { return focused_; }
  void setFocusedIndex(std::optional<std::size_t> index);
  std::function<void(std::size_t)> onActivate;  // Enter (a tap from the keyboard)
  std::function<void(std::size_t)> onToggle;    // Space (the row's own toggle, if any)

  // Tells the rows in view where they stand in the content, as painting does (rows that slide
  // start there); for measuring the work before the raster.
  void placeRows();

  // Paints the rows into `painter` as paintEvent does (benchmarks, offscreen renders).
  void paintRows(QPainter& painter);
  // Where the last paint drew a key's row (widget coordinates), for tests.
  std::optional<QRectF> paintedRect(ItemKey key) const;

  // The list that rows' drag listeners and sort handles find above them.
  void startItemDragReorder(std::size_t index, const PointerEvent& down) override;
  void reorderPointer(const PointerEvent& event) override;
  std::size_t reorderItemCount() const override;
  void reorderItem(std::size_t oldIndex, std::size_t newIndex) override;
  void revealItem(std::size_t index, bool atEnd) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class ReorderInput;
  struct Reorder {
    std::size_t index = 0;
    double extent = 0;
    double grab = 0;      // pointer y minus the row's top, in content coordinates
    double pointerY = 0;  // widget coordinates
    QPointF pointerGlobal;
    std::size_t target = 0;
    bool lifted = false;
    std::optional<int> touch;  // the touch point followed, for a touch drag
    std::unique_ptr<ReorderDragStart> start;
  };
  void startLongPress(QPointF position);
  void cancelLongPress() {
    if (longPress_) longPress_->cancel();
  }
  void liftRow();
  bool reorderTouch(QTouchEvent* event);
  bool reorderEvent(QEvent* event);
  void updateReorderTarget();
  void autoScrollTick(Duration elapsed);
  // Scrolls the nearest enclosing scroll area while the pointer is near its visible edges;
  // whether it moved.
  bool autoScrollOuter(double dt);
  double reorderShiftOf(std::size_t index) const;

  // Where a row whose content offset is `offset` (scrolled by `pixels`) starts in the widget.
  double rowTop(double offset, double extent, double pixels) const {
    return reverse_ ? double(height()) - padBottom_ - (offset - pixels) - extent : padTop_ + offset - pixels;
  }
  double crossExtent() const { return std::max(0.0, double(width()) - padLeft_ - padRight_); }
  // Where a built child is drawn now, shifted by `shift` (none: off screen or folded away).
  std::optional<QRectF> drawnRect(const ListChild& c, double shift, double pixels, double dpr) const;
  // Paints the rows that meet `region` (all without one); records where each row was drawn
  // when `painted` is given.
  void paintRowsIn(QPainter& painter, const QRegion* region, std::unordered_map<ItemKey, QRectF>* painted);
  double viewportExtent() const { return std::max(0.0, double(height()) - padTop_ - padBottom_); }

  SuperSliverList list_;
  ListController controller_;
  std::unique_ptr<ScrubbableScrollPosition> position_;
  std::unique_ptr<WheelScrollInput> wheel_;
  std::unique_ptr<GestureDetector> gestures_;
  std::unique_ptr<RowPressTracker> press_;
  std::unique_ptr<FrameDelay> longPress_;
  bool longPressed_ = false;
  Subscription positionSub_;
  Subscription primaryScroll_;  // a sheet's controller above, taken when no other view holds it
  double cacheExtent_ = 250;
  double padTop_ = 0;
  double padBottom_ = 0;
  double padLeft_ = 0;
  double padRight_ = 0;
  bool rowRasters_ = true;
  bool reverse_ = false;
  bool needsLayout_ = true;
  bool inLayout_ = false;
  // The relayout pending after a jump, on the clock it was scheduled on.
  FrameClock* relayoutClock_ = nullptr;
  std::uint64_t relayoutCallback_ = 0;
  std::function<QColor()> background_;
  // What the last paint drew, so that a change repaints only where rows moved or changed.
  struct PaintedView {
    double pixels = 0;
    QSize size;
    double dpr = 0;
    double left = 0, width = 0;
    std::unordered_map<ItemKey, QRectF> rows;
  };
  std::optional<PaintedView> painted_;
  // The changed rows are gathered once a frame, after its motions ticked.
  void repaintChangedRows();
  FrameClock* rowsClock_ = nullptr;
  FrameClock::CallbackId rowsCallback_ = 0;
  QRegion heal_;  // rows found changed outside a partial paint, repainted next
  bool healQueued_ = false;
  bool sorting_ = false;
  bool enterGrabs_ = true;
  std::optional<Reorder> reorder_;
  std::unique_ptr<ReorderInput> reorderInput_;
  std::unique_ptr<Ticker> autoScroll_;
  std::unique_ptr<AnimationController> lift_;
  Subscription liftTick_;
  std::optional<std::size_t> reorderableCount_;
  double lastAutoScrollTick_ = 0;
  double outerScrollRest_ = 0;  // the fraction of a pixel not yet scrolled in the outer area
  std::optional<std::size_t> focused_;
  std::optional<ItemKey> focusedKey_;  // the focused item's key, followed across data changes
  void noteFocusedKey();
  bool keyboardGrab_ = false;
  std::unique_ptr<ScrollBehaviorBar> behaviorBar_;
  std::unique_ptr<FocusRingRule> ring_;  // last: it goes first
};

}  // namespace orvia
