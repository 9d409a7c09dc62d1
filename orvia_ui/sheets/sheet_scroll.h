#pragma once
// The scroll controller a sheet gives its scrolling content: it takes the content's drags and
// wheel turns and splits each movement between the sheet and the content. A list at its top
// edge pulls the sheet down when dragged down; a sheet below its top stop grows before its list
// scrolls; once a movement goes to the sheet it stays there until the sheet refuses part of an
// upward movement, which then goes on to the content in the same event. Outside a sheet the
// controller only places the content at its initial offset.
#include <QObject>
#include <QPointF>
#include <QPointer>

class QTouchEvent;

#include "orvia_ui/lists/primary_scroll.h"
#include "orvia_ui/runtime/gestures.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/scroll_position.h"

namespace orvia {

class SheetModel;

class SheetScrollController : public QObject, public PrimaryScrollController {
 public:
  // `model` may be null: a plain controller.
  SheetScrollController(SheetModel* model, double initialOffset);
  ~SheetScrollController() override;

  SheetModel* model() const { return model_; }
  double initialOffset() const { return initialOffset_; }

  // Couples a scroll view (its widget and position). The widget's mouse and wheel input then
  // goes through the controller; a press that does not become a drag is replayed to it as a tap.
  // `scrubbing` tells whether the view's scrollbar thumb is held (drags then only scroll).
  void attach(QWidget* view, ScrollPosition& position, std::function<bool()> scrubbing = {});
  void detach();
  // As the primary controller of a sheet's content: the first view that comes holds it.
  bool adopt(QWidget* view, ScrollPosition& position, std::function<bool()> scrubbing) override;
  ScrollPosition* position() const { return position_; }

  bool movingSheet() const { return movingSheet_; }
  // Away from the edge that meets the sheet's top: the start of an ordinary view, the end
  // (its maximum extent) of a reversed one.
  bool contentScrolled() const;
  // A reversed view (a chat that starts at the bottom) scrolls its content the other way under
  // the same finger.
  void setReversed(bool reversed) { reversed_ = reversed; }
  bool reversed() const { return reversed_; }

  // The drag protocol in pointer pixels (positive `delta`: the finger moves down). Exposed so that
  // other input sources (touch) drive the same hand-over.
  void dragStart();
  void dragUpdate(double delta);
  void dragEnd(double velocity);
  void dragCancel();
  // A wheel step of `delta` pixels down the screen; false when the content should scroll as
  // usual (the view turns it its own way).
  bool wheel(double delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isScrubbing() const { return scrubbing_ && scrubbing_(); }
  bool touchEvent(QTouchEvent* event);
  // The content's share of a finger movement of `d` (down positive), in its own direction.
  double contentDelta(double d) const { return reversed_ ? -d : d; }

  SheetModel* model_;
  double initialOffset_;
  QPointer<QWidget> view_;
  ScrollPosition* position_ = nullptr;
  std::function<bool()> scrubbing_;
  bool startedAtTop_ = false;
  bool movingSheet_ = false;
  bool dragging_ = false;
  bool dragActive_ = false;
  bool pressed_ = false;
  bool replaying_ = false;
  bool reversed_ = false;
  bool touchDown_ = false;
  bool touchDragging_ = false;
  QPointF touchAt_, touchLast_;
  VelocityTracker touchTracker_{PointerKind::touch};
  QPointF pressAt_, lastAt_;
  quint64 pressTime_ = 0;
  VelocityTracker tracker_{PointerKind::mouse};
  Subscription viewGone_;
};

}  // namespace orvia
