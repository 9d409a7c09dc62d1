/*
 * Clamps a scroll position's starting offset into its range, either through a step that runs while
 * the position has no dimensions yet or by a direct jump once it has them.
 */
#include "orvia_ui/lists/scroll_mixins.h"

#include <algorithm>
#include <cmath>

namespace orvia {

double InitialPixelsInRange::inRange(double offset, double minExtent, double maxExtent) {
  // std::clamp would hand a NaN straight back, since comparisons with it are false.
  if (std::isnan(offset)) return maxExtent;
  // Raising the upper bound keeps the bounds in order, which std::clamp requires.
  return std::clamp(offset, minExtent, std::max(minExtent, maxExtent));
}

bool InitialPixelsInRange::contentDimensions(ScrollPosition& position, double minExtent, double maxExtent) {
  if (position.hasContentDimensions()) return true;
  const double offset = position.pixels();
  const double target = inRange(offset, minExtent, maxExtent);
  if (target == offset) return true;
  position.correctPixels(target);
  return false;
}

void InitialPixelsInRange::mixInto(ScrollPosition& position) { position.setContentDimensionsStep(&contentDimensions); }

void InitialPixelsInRange::start(ScrollPosition& position, double offset) {
  mixInto(position);
  if (!position.hasContentDimensions()) {
    position.correctPixels(offset);
    return;
  }
  const ScrollMetrics& m = position.metrics();
  position.jumpTo(inRange(offset, m.minScrollExtent, m.maxScrollExtent));
}

}  // namespace orvia
