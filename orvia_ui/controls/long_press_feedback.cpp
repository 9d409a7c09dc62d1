/*
 * Keeps one process-wide hook and calls it with the long press's target when one is set.
 */
#include "orvia_ui/controls/long_press_feedback.h"

namespace orvia {

namespace {

LongPressFeedback::Hook& hook() {
  static LongPressFeedback::Hook installed;
  return installed;
}

}  // namespace

void LongPressFeedback::forLongPress(QWidget* target) {
  if (hook()) hook()(target);
}

void LongPressFeedback::setHook(Hook h) { hook() = std::move(h); }

}  // namespace orvia
