#pragma once
// When the kit shows a keyboard focus ring: while the control (or, for a region, something inside
// it) has focus and focus last moved by keyboard (`FocusMovedByKey`), or while the remote-focus
// adapter above it is on. Every ring of the kit asks this one rule: press surfaces and regions,
// the search field, `FocusRing`, the dock's slots, custom-painted controls and the application's
// own cards. A click gives focus in this toolkit, and focus that a click gave, or that code set
// after one (a closed dialog handing focus back), shows no ring; a later pointer press anywhere
// takes the ring away although focus stays.

#include <QObject>
#include <QPointer>

#include <functional>

#include "lifetime/lifetime.h"

class QPainter;
class QRectF;
class QWidget;

namespace orvia {

class FocusRingRule : public QObject {
 public:
  // `self`: the owner's own focus, as its focus events report it. `within`: focus on the owner or
  // on any widget inside it.
  enum class Reach { self, within };

  // `onChange` runs whenever the answer changes; none repaints the owner. Hold the rule as the
  // owner's last member (a `std::unique_ptr`), so it goes before the owner's own part does: Qt
  // still reports a focus change while a widget's base is torn down.
  explicit FocusRingRule(QWidget* owner, std::function<void()> onChange = {}, Reach reach = Reach::self);
  ~FocusRingRule() override;

  // Whether the ring shows now.
  bool shown() const { return shown_; }
  // Whether focus is on the owner (or inside it), ring or not.
  bool focused() const { return focused_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setFocused(bool focused);
  void refresh();

  QPointer<QWidget> owner_;
  std::function<void()> onChange_;
  Reach reach_;
  bool focused_ = false;
  bool shown_ = false;
  Subscription movedWatch_;  // only while focused: the flag has few listeners
};

// Where something `reach` past `target`'s edges can be drawn unclipped: the target's parent, or
// when it would be cut there (a button as wide as its column) the nearest ancestor with room;
// never past the content of a scroll area, which a widget placed there could not follow.
QWidget* overhangHostFor(const QWidget* target, int reach);

// A ring that stands off a widget's shape lies past the widget's edge, where the widget cannot
// paint without being clipped: a frame above the widget, on its parent (or the nearest ancestor
// with room, never past a scroll area's content), paints it there and follows the widget's place
// and visibility. Hold it as a member that goes before the widget's own part.
class StandOffRing : public QObject {
 public:
  static constexpr int kReach = 4;  // the gap and the ring's width, rounded up
  // Paints the ring; `target` is the widget's rectangle in the frame's coordinates.
  using Paint = std::function<void(QPainter& painter, const QRectF& target)>;

  StandOffRing(QWidget* target, Paint paint);
  ~StandOffRing() override;
  void setShown(bool shown);
  bool shown() const { return shown_; }
  // The frame while the ring shows (none otherwise).
  QWidget* frame() const;
  // Paint again (the ring's colours moved).
  void repaint();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Frame;
  void sync();
  QPointer<QWidget> target_;
  Paint paint_;
  QPointer<QWidget> frame_;
  bool shown_ = false;
};

}  // namespace orvia
