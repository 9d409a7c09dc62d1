#pragma once
// Cross-fading holders. FadeSwitcher shows one child at a time and, on a switch, fades the
// outgoing child out while the incoming one fades (and optionally scales) in. Each child sits
// in a holder that publishes its fade as an ActivityPresence, so a relay inside a leaving
// loading view shrinks with it. While switching, the children are painted from renders of
// their holders (opacity and scale); at rest the current child is shown as it is. Controllers
// run only while switching; durations pass through motionDuration (zero: swaps at once).

#include <QWidget>

#include <memory>
#include <vector>

#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "lifetime/lifetime.h"

namespace orvia {

class FadeSwitcher : public QWidget {
 public:
  struct Timing {
    Duration in;
    Duration out;
    Curve inCurve;
    Curve outCurve;
    double fromScale = 1.0;  // the scale an incoming child starts at
  };

  FadeSwitcher(Timing timing, QWidget* parent = nullptr);
  ~FadeSwitcher() override;

  // Children are laid out at their size hints with this alignment, or over the whole box.
  void setAlignment(Qt::Alignment alignment);
  void setExpandsChildren(bool expands);
  // Outgoing children are deleted once faded out (else hidden and kept for their owner).
  void setDeletesOutgoing(bool deletes) { deletesOutgoing_ = deletes; }

  // Shows `child` (re-parented into a holder here); the first child and unanimated switches
  // appear at once. Switching to the current child does nothing.
  void switchTo(QWidget* child, bool animate = true);
  // Replaces the current child without a transition.
  void replaceCurrent(QWidget* child);
  QWidget* current() const;
  bool isSwitching() const;
  // The curved fade of a child being shown or leaving, 1 for the resting current child, 0 else.
  double presenceOf(const QWidget* child) const;
  double scaleOf(const QWidget* child) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry;
  Entry* entryOf(const QWidget* child) const;
  void layoutEntry(Entry& entry);
  void settle();
  double curved(const Entry& entry) const;

  Timing timing_;
  FrameClock* clock_;
  Qt::Alignment alignment_ = Qt::AlignCenter;
  bool expands_ = false;
  bool deletesOutgoing_ = false;
  bool inSwitch_ = false;
  FrameClock::CallbackId settlePending_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;  // outgoing first, current last
};

// The kit's plain cross-fading holder: 300 ms, ease-out in, ease-in out, centred by default.
class FadeBox : public FadeSwitcher {
 public:
  explicit FadeBox(QWidget* parent = nullptr);
  void setChild(QWidget* child) { switchTo(child); }
};

}  // namespace orvia
