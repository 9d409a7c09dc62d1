#pragma once
// Swaps one child for another in place with a fade and a scale from 40 %: the arriving child
// first dips below nothing along ease-in-back, then grows to full size; the departing one runs
// back along ease-out-back, so it swells a little past full size before it shrinks and fades.
// Children stand at the right edge, centred vertically. Used for small status buttons.
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/widgets/fade_box.h"

namespace orvia {

class FadeScaleBox : public FadeSwitcher {
 public:
  static constexpr Duration kDuration = milliseconds(300);
  static Curve switchInCurve();   // ease-in-back
  static Curve switchOutCurve();  // ease-out-back
  explicit FadeScaleBox(QWidget* parent = nullptr);
  // Shows `child`; a child other than the current one starts a switch.
  void setChild(QWidget* child) { switchTo(child); }
};

}  // namespace orvia
