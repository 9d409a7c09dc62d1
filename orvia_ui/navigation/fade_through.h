#pragma once
// Swapping one child for another in place. `PageTransitionSwitcher` keeps every child that is
// still animating, each with an arrival and a departure controller, so rapid changes overlap:
// the old child departs, the new one arrives on top, and each leaves when its departure ends.
// `FadeThroughBox` is its fade-through: the old child fades out over the first 30 % of the
// run, then the new one fades in while growing from 92 % to full size. Children are painted
// through paint-only transforms, so they keep their layout throughout.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "orvia_ui/navigation/paint_transform.h"
#include "orvia_ui/runtime/animation_controller.h"

namespace orvia {

struct FadeThroughValues {
  double opacity = 1;
  double scale = 1;
};
// The look of one entry for its arrival and departure values.
FadeThroughValues fadeThroughAt(double arrival, bool arrivalCompleted, double departure);

class PageTransitionSwitcher : public QWidget {
 public:
  using Transition = std::function<void(PaintTransformBox& box, const AnimationController& arrival,
                                        const AnimationController& departure)>;
  PageTransitionSwitcher(Duration duration, Transition transition, QWidget* parent = nullptr);
  ~PageTransitionSwitcher() override;

  // Shows `child` (the switcher owns it); the first child appears without a motion. Passing the
  // current child again changes nothing.
  void setChild(QWidget* child);
  QWidget* child() const;
  int entryCount() const { return static_cast<int>(entries_.size()); }
  PaintTransformBox* boxAt(int index) const;
  Duration duration() const { return duration_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry;
  void apply(Entry& entry);
  void removeEntry(Entry* entry);

  Duration duration_;
  Transition transition_;
  std::vector<std::unique_ptr<Entry>> entries_;
  Entry* latest_ = nullptr;
};

class FadeThroughBox : public PageTransitionSwitcher {
 public:
  static constexpr Duration kDuration = milliseconds(300);
  explicit FadeThroughBox(QWidget* parent = nullptr);
};

}  // namespace orvia
