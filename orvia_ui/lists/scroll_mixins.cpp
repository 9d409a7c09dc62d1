#include "orvia_ui/lists/scroll_mixins.h"

#include <algorithm>
#include <cmath>

namespace orvia {

double InitialPixelsInRange::inRange(double offset, double minExtent, double maxExtent) {
  if (std::isnan(offset)) return maxExtent;
  return std::clamp(offset, minExtent, std::max(minExtent, maxExtent));
}

bool InitialPixelsInRange::apply(ScrollPosition& position, double viewport, double minExtent, double maxExtent,
                                 double dpr) {
  if (initial_) {
    const double offset = *initial_;
    initial_.reset();
    const double target = inRange(offset, minExtent, maxExtent);
    // Dimensions first with room for the offset, so the jump is neither refused nor flung back.
    position.applyDimensions(viewport, std::min(minExtent, target), std::max(maxExtent, target), dpr);
    position.jumpTo(target);
    position.applyDimensions(viewport, minExtent, maxExtent, dpr);
    return target == offset;
  }
  position.applyDimensions(viewport, minExtent, maxExtent, dpr);
  return true;
}

}  // namespace orvia
