/*
 * Sets up the base switcher, which runs the switch itself; the outgoing child is deleted, so
 * callers must not keep pointers to it.
 */
#include "orvia_ui/frame/fade_scale_box.h"

namespace orvia {

Curve FadeScaleBox::switchInCurve() { return Curve::cubic(0.6, -0.28, 0.735, 0.045); }
Curve FadeScaleBox::switchOutCurve() { return Curve::cubic(0.175, 0.885, 0.32, 1.275); }

FadeScaleBox::FadeScaleBox(QWidget* parent)
    : FadeSwitcher(Timing{kDuration, kDuration, switchInCurve(), switchOutCurve(), 0.4}, parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setDeletesOutgoing(true);
}

}  // namespace orvia
