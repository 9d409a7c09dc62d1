#pragma once
// Gesture base: pointer events independent of Qt's event classes, a velocity tracker (least
// squares over the last 100 ms), a gesture arena per pointer, and recognizers as state machines
// with slop: tap and drag (vertical, horizontal or free). `GestureDetector` feeds a widget's
// mouse and touch events to its recognizers.
//
// Slops are logical pixels and depend on the pointer kind: a mouse is precise (hit slop 1,
// pan slop 2), touch is not (18 and 36).

#include <QPointF>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/runtime/duration.h"
#include "lifetime/lifetime.h"

class QObject;
class QWidget;
class QEvent;

namespace orvia {

enum class PointerKind { touch, mouse, stylus, invertedStylus, trackpad, unknown };

inline constexpr double kTouchSlop = 18.0;
inline constexpr double kPanSlop = 36.0;
inline constexpr double kPrecisePointerHitSlop = 1.0;
inline constexpr double kPrecisePointerPanSlop = 2.0;
inline constexpr double kMinFlingVelocity = 50.0;    // px/s
inline constexpr double kMaxFlingVelocity = 8000.0;  // px/s
inline constexpr Duration kLongPressTimeout = milliseconds(500);

double hitSlopFor(PointerKind kind);
double panSlopFor(PointerKind kind);

struct PointerEvent {
  enum class Type { down, move, up, cancel };
  Type type = Type::down;
  int pointer = 0;
  PointerKind kind = PointerKind::mouse;
  QPointF position;
  Duration time{0};
};

struct VelocityEstimate {
  QPointF pixelsPerSecond;
  double confidence = 0;
  Duration duration{0};
  QPointF offset;
};

// Least-squares (degree 2) velocity over the newest samples within 100 ms, stopping at a gap
// of more than 40 ms; fewer than 3 samples give zero.
class VelocityTracker {
 public:
  explicit VelocityTracker(PointerKind kind = PointerKind::touch) : kind_(kind) {}
  void addPosition(Duration time, QPointF position);
  std::optional<VelocityEstimate> estimate() const;
  // The estimate's velocity, zero without one.
  QPointF velocity() const;
  void reset();
  PointerKind kind() const { return kind_; }

 private:
  struct Sample {
    Duration time;
    QPointF point;
  };
  static constexpr int kHistory = 20;
  PointerKind kind_;
  std::array<std::optional<Sample>, kHistory> samples_{};
  int index_ = 0;
};

// Clamps a fling: below `minVelocity` → zero, above `maxVelocity` → scaled down to it.
QPointF clampFlingVelocity(QPointF v, double minVelocity = kMinFlingVelocity, double maxVelocity = kMaxFlingVelocity);

class GestureArena;

class GestureRecognizer {
 public:
  enum class State { ready, possible, accepted, defunct };
  virtual ~GestureRecognizer();
  State state() const { return state_; }

  // A pointer went down on the recognizer's area; it joins that pointer's arena.
  virtual void addPointer(GestureArena& arena, const PointerEvent& down);
  virtual void handleEvent(const PointerEvent& event) = 0;
  // The arena's verdict.
  virtual void acceptGesture(int pointer) = 0;
  virtual void rejectGesture(int pointer) = 0;

 protected:
  void resolve(bool accepted);
  void reset();
  State state_ = State::ready;
  GestureArena* arena_ = nullptr;
  int pointer_ = -1;
};

// One arena per pointer: recognizers join on down; the first to accept wins and the others
// are rejected; if all but one reject, the last one wins; at pointer up an undecided arena
// is swept in favour of its first member.
class GestureArena {
 public:
  void add(int pointer, GestureRecognizer* member);
  void resolve(int pointer, GestureRecognizer* member, bool accepted);
  void close(int pointer);
  void sweep(int pointer);
  // Another gesture took the pointer over: every member is rejected and nobody wins.
  void reject(int pointer);
  void release(GestureRecognizer* member);  // a recognizer being destroyed
  bool hasArena(int pointer) const { return arenas_.count(pointer) != 0; }

 private:
  struct Arena {
    std::vector<GestureRecognizer*> members;
    bool open = true;
    GestureRecognizer* eager = nullptr;
  };
  void resolveInFavourOf(int pointer, GestureRecognizer* winner);
  void tryToResolve(int pointer);
  std::map<int, Arena> arenas_;
};

struct TapCallbacks {
  std::function<void(QPointF)> onTapDown;
  std::function<void(QPointF)> onTapUp;
  std::function<void()> onTap;
  std::function<void()> onTapCancel;
};

// A press and release that moved no farther than the pointer's hit slop.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  explicit TapGestureRecognizer(TapCallbacks callbacks) : callbacks_(std::move(callbacks)) {}
  void addPointer(GestureArena& arena, const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 private:
  void finishIfReady();
  TapCallbacks callbacks_;
  QPointF downPosition_;
  std::optional<QPointF> upPosition_;
  PointerKind kind_ = PointerKind::mouse;
  bool won_ = false;
};

enum class DragAxis { vertical, horizontal, free };

struct DragCallbacks {
  std::function<void(QPointF position)> onDown;
  std::function<void(QPointF position)> onStart;
  std::function<void(QPointF delta, QPointF position)> onUpdate;
  std::function<void(QPointF velocity)> onEnd;  // px/s, clamped as a fling
  std::function<void()> onCancel;
};

// Claims the pointer once it moved past the slop along its axis (hit slop for one axis, pan
// slop for free drags); reports the movement beyond that and the release velocity.
class DragGestureRecognizer : public GestureRecognizer {
 public:
  DragGestureRecognizer(DragAxis axis, DragCallbacks callbacks) : axis_(axis), callbacks_(std::move(callbacks)) {}
  void addPointer(GestureArena& arena, const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;
  bool dragging() const { return dragging_; }

 private:
  double slop() const;
  double along(QPointF delta) const;
  QPointF project(QPointF delta) const;
  DragAxis axis_;
  DragCallbacks callbacks_;
  VelocityTracker tracker_;
  QPointF initial_;
  QPointF last_;
  PointerKind kind_ = PointerKind::mouse;
  bool dragging_ = false;
};

// Feeds a widget's mouse and touch events to recognizers, one arena per pointer. Owned by the
// widget (a QObject child); recognizers are added by the owner and kept here.
class GestureDetector {
 public:
  explicit GestureDetector(QWidget* widget);
  ~GestureDetector();
  GestureDetector(const GestureDetector&) = delete;
  GestureDetector& operator=(const GestureDetector&) = delete;
  void add(std::unique_ptr<GestureRecognizer> recognizer);
  // Dispatches one event (tests call this directly).
  void dispatch(const PointerEvent& event);
  // The owner took `pointer` over (a lifted row): the recognizers give it up, none wins.
  void cancelPointer(int pointer) { arena_.reject(pointer); }

 private:
  class Filter;
  QWidget* widget_;
  std::unique_ptr<Filter> filter_;
  GestureArena arena_;
  std::vector<std::unique_ptr<GestureRecognizer>> recognizers_;
};

}  // namespace orvia
