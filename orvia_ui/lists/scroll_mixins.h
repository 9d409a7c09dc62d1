#pragma once
// Two behaviours of the kit's scroll positions: a position that the kit scrollbar marks while
// its thumb is dragged (sheets then leave scroll input to the content), and bringing a
// restored or initial offset into range before the first layout settles.

#include "orvia_ui/runtime/scroll_position.h"

namespace orvia {

class ScrubbableScrollPosition : public ScrollPosition {
 public:
  using ScrollPosition::ScrollPosition;
  bool scrubbing = false;
};

// Brings a restored or initial offset into range before the first layout settles: mixed into
// a position as its content-dimensions step, it clamps the pixels into [min, max] (a pixels
// value that is not a number becomes max) while the position has no dimensions yet, and has
// the view lay out again at the clamped pixels. So the first painted offset is already in
// range: no overscroll and no settling motion.
class InitialPixelsInRange {
 public:
  // Mixes the step into `position`.
  static void mixInto(ScrollPosition& position);
  // Starts `position` from `offset`: before its first dimensions the offset is kept for the
  // step to bring into range; afterwards it jumps to the offset clamped into its range.
  static void start(ScrollPosition& position, double offset);
  // The step itself: whether the dimensions are final.
  static bool contentDimensions(ScrollPosition& position, double minExtent, double maxExtent);
  static double inRange(double offset, double minExtent, double maxExtent);
};

}  // namespace orvia
