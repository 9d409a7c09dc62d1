/*
 * Answers what a scroll view shows from its axis, the platform and the behaviour's kind, and lists
 * the pointers that may drag it, the same for every behaviour.
 */
#include "orvia_ui/runtime/scroll_behavior.h"

namespace orvia {

bool ScrollBehavior::wantsScrollbar(AxisDirection axis, TargetPlatform platform) const {
  // Tested before the kind, so a horizontal view gets no bar even under showBar.
  if (axis == AxisDirection::left || axis == AxisDirection::right) return false;
  switch (kind) {
    case Kind::base: return !isTouchPlatform(platform);
    case Kind::showBar: return true;
    case Kind::hiddenBar: return false;
  }
  return false;
}

OverscrollIndicator ScrollBehavior::overscrollIndicator(TargetPlatform platform) const {
  switch (platform) {
    case TargetPlatform::android: return OverscrollIndicator::stretch;
    case TargetPlatform::fuchsia: return OverscrollIndicator::glow;
    default: return OverscrollIndicator::none;
  }
}

const std::set<PointerKind>& ScrollBehavior::dragDevices() {
  // Built on the first call and then shared.
  static const std::set<PointerKind> all{PointerKind::touch, PointerKind::stylus, PointerKind::invertedStylus,
                                         PointerKind::trackpad, PointerKind::mouse, PointerKind::unknown};
  return all;
}

}  // namespace orvia
