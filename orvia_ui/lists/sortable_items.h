#pragma once
// Sort mode of reorderable lists: the scope through which a page tells its rows that sort mode
// is on (`SortModeScope`), the row wrapper that publishes its index and the flag and starts
// drags (`SortableItem`, `ReorderDragStartListener`), the trailing slot that swaps a row's
// trailing content for the handle (`SortableTrailing`) and the handle itself (`SortHandle`),
// which is also the keyboard way to move a row.
//
// The dragging itself belongs to the enclosing `ReorderableList` (the list view): rows only ask
// it to follow a pointer, and a keyboard move calls its reorder with (old index, new index),
// the new index being the row's final place. UI thread only.

#include <QPointF>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/gestures.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// Whether the page below `host` is in sort mode.
struct SortModeScope {
  static void provide(QWidget* host, bool sorting);
  // The nearest scope's flag above `widget`, or none without a scope.
  static std::optional<bool> maybeOf(const QWidget* widget);
  // Called when the flag seen by `widget` changes (none: no scope any more).
  static Subscription watch(QWidget* widget, std::function<void(std::optional<bool>)> onChange);
};

// What a row of a reorderable list knows about itself.
struct SortableItemState {
  std::size_t index = 0;
  bool sorting = false;
  bool operator==(const SortableItemState&) const = default;
};

// The list that does the dragging. Pointer positions are global (screen) coordinates.
class ReorderableList {
 public:
  virtual ~ReorderableList() = default;
  // A pointer went down on item `index`: the list follows it from now on (see
  // `ReorderDragStart` for when the row lifts). Further events of that pointer come through
  // `reorderPointer`.
  virtual void startItemDragReorder(std::size_t index, const PointerEvent& down) = 0;
  virtual void reorderPointer(const PointerEvent& event) = 0;
  virtual std::size_t reorderItemCount() const = 0;
  virtual void reorderItem(std::size_t oldIndex, std::size_t newIndex) = 0;
  // Scrolls so that the item at `index` is in view (after a keyboard move).
  virtual void revealItem(std::size_t index, bool atEnd) {
    (void)index;
    (void)atEnd;
  }

  static void provide(QWidget* host, ReorderableList* list);
  static ReorderableList* maybeOf(const QWidget* widget);
};

// When a pressed row lifts: a mouse or trackpad as soon as the pointer moves vertically, any
// other pointer (touch, stylus) after resting 500 ms; such a pointer that moves past the touch
// slop before then gives the drag up, so the list scrolls instead.
class ReorderDragStart {
 public:
  enum class State { waiting, lifted, gaveUp };
  static constexpr Duration kTouchDelay = orvia::milliseconds(500);
  static bool immediate(PointerKind kind) { return kind == PointerKind::mouse || kind == PointerKind::trackpad; }

  ReorderDragStart(FrameClock& clock, const PointerEvent& down, std::function<void()> onLift);
  State state() const { return state_; }
  // A move of the pointer (same coordinates as the down event).
  void move(QPointF position);
  void cancel();

 private:
  void lift();
  State state_ = State::waiting;
  PointerKind kind_;
  QPointF down_;
  std::function<void()> onLift_;
  std::unique_ptr<FrameDelay> delay_;
};

// A row's drag as a list of widget rows follows it: the row, where the pointer holds it, its
// lift (`ReorderDragStart`) and what each further pointer event asks of the list.
class RowDrag {
 public:
  // `down` in the list's coordinates, `rowTop` the row's top there; `onLift` once it lifts.
  RowDrag(FrameClock& clock, std::size_t index, const PointerEvent& down, double rowTop, std::function<void()> onLift);
  RowDrag(const RowDrag&) = delete;
  RowDrag& operator=(const RowDrag&) = delete;
  std::size_t index() const { return index_; }
  bool lifted() const { return lifted_; }
  // The lifted row's top with the pointer at `y`.
  double topAt(double y) const { return y - grab_; }
  enum class Step { none, follow, drop, putBack };
  // A pointer event at `local` (the list's coordinates): the lifted row follows it, drops, or
  // goes back to its place (a cancel, or a touch that wandered off before lifting).
  Step pointer(PointerEvent::Type type, QPointF local);
  void cancel() { start_.cancel(); }

 private:
  std::size_t index_;
  double grab_;
  bool lifted_ = false;
  ReorderDragStart start_;
};

// Watches pointer-down events on `target` while enabled and hands them, with the pointer's
// further events, to the enclosing reorderable list as the drag of item `index`.
class ReorderDragStartListener : public QObject {
 public:
  ReorderDragStartListener(QWidget* target, std::size_t index, bool enabled);
  ~ReorderDragStartListener() override;
  void setIndex(std::size_t index) { index_ = index; }
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* target_;
  std::size_t index_;
  bool enabled_;
  ReorderableList* following_ = nullptr;
};

// One row of a reorderable list: reads the sort flag of the page, publishes (index, sorting) to
// its content and, while sorting, starts the row's drag from anywhere on it.
class SortableItem : public QWidget {
 public:
  SortableItem(std::size_t index, QWidget* child, QWidget* parent = nullptr);
  void setIndex(std::size_t index);
  QWidget* child() const { return child_; }
  const SortableItemState& state() const { return state_; }

  static std::optional<SortableItemState> maybeOf(const QWidget* widget);
  static Subscription watch(QWidget* widget, std::function<void(std::optional<SortableItemState>)> onChange);
  static bool isSorting(const QWidget* widget);

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void publish();
  QWidget* child_;
  SortableItemState state_;
  std::unique_ptr<ReorderDragStartListener> listener_;
  Subscription sortMode_;
};

// The look of the handle: a 40 × 40 circle (fill at 0.16 while grabbed, 0.12 while focused,
// else clear) with three lines, in primary while grabbed.
struct SortHandleLook {
  QColor circle;  // the fill colour at full opacity
  QColor icon;
  QColor grabbedIcon;
};
double sortHandleFillOpacity(bool grabbed, bool focused);
void paintSortHandle(QPainter& painter, const QRectF& box, const SortHandleLook& look, double fillOpacity, bool grabbed);

class SortHandle : public QWidget, public AccessibleSource {
 public:
  static constexpr int kSide = 48;
  explicit SortHandle(std::size_t index, QWidget* parent = nullptr);
  ~SortHandle() override;
  std::size_t index() const { return index_; }
  // The row moved; a focused handle keeps itself in view.
  void setIndex(std::size_t index);
  bool grabbed() const { return grabbed_; }
  double fillOpacity() const { return fill_ ? fill_->value() : 0; }

  QSize sizeHint() const override { return {kSide, kSide}; }
  AccessibleNode accessibleNode() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void setGrabbed(bool grabbed);
  void animateFill();
  std::size_t index_;
  bool grabbed_ = false;
  std::unique_ptr<AnimationController> fill_;
  Subscription fillTick_;
  FrameClock::CallbackId reveal_ = 0;
  FrameClock* revealClock_ = nullptr;
  WidgetThemeContext theme_;
};

// The trailing slot's motion at controller value t. Entering sort mode the trailing content
// shrinks away in the first 20 % while the width moves to the handle's in the first half and
// the handle springs in; leaving, the handle slides out first, the width returns between 20 %
// and 80 % and the trailing content grows back with a slight overshoot.
struct SortableSlotProgress {
  double width = 0;    // 0: the trailing content's width, 1: the handle's
  double scale = 1;    // of the trailing content
  double handle = 0;   // 1: the handle in place, 0: one handle width towards the end
};
SortableSlotProgress sortableSlotProgress(double t, bool sorting);

struct SortableSlotLayout {
  QSizeF size;
  QPointF trailing;
  std::optional<QPointF> handle;
  std::optional<double> widthProgress;  // none without a handle or with equal widths
};
// Children stand at the end side (right in left-to-right text), centred vertically.
SortableSlotLayout layoutSortableSlot(QSizeF trailing, std::optional<QSizeF> handle, double widthProgress,
                                      bool rightToLeft);

// A row's trailing content that gives way to the sort handle in sort mode (650 ms in, 420 ms
// out). While sorting the content takes no focus and no pointer, and only the handle is hit.
class SortableTrailing : public QWidget {
 public:
  SortableTrailing(SortableItemState item, QWidget* trailing, QWidget* parent = nullptr);
  ~SortableTrailing() override;
  void setItem(SortableItemState item);
  const SortableItemState& item() const { return item_; }
  QWidget* trailing() const { return trailing_; }
  SortHandle* handle() const { return handle_; }
  double value() const { return controller_->value(); }
  bool isAnimating() const { return controller_->isAnimating(); }
  const SortableSlotLayout& slotLayout() const { return layout_; }
  // How often a tick laid the row out again because the width moved.
  int relayoutCount() const { return relayouts_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class ScaleEffect;
  void tick();
  void statusChanged(AnimationStatus status);
  void syncHandle();
  void place();
  void excludeTrailing(bool excluded);
  SortableSlotLayout computeLayout() const;

  SortableItemState item_;
  QWidget* trailing_;
  SortHandle* handle_ = nullptr;
  ScaleEffect* scale_ = nullptr;
  std::unique_ptr<AnimationController> controller_;
  Subscription tick_;
  Subscription status_;
  SortableSlotLayout layout_;
  int relayouts_ = 0;
  std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> savedFocus_;
  // The content as it looked when sort mode came on: it shrinks away as a picture, the content
  // itself being out of focus and the accessibility tree from the start.
  QPixmap shrinking_;
};

}  // namespace orvia
