#pragma once
// Two behaviours of the kit's scroll positions: a position that the kit scrollbar marks while
// its thumb is dragged (sheets then leave scroll input to the content), and bringing a
// restored or initial offset into range before the first layout settles.

#include <limits>
#include <optional>

#include "orvia_ui/runtime/scroll_position.h"

namespace orvia {

class ScrubbableScrollPosition : public ScrollPosition {
 public:
  using ScrollPosition::ScrollPosition;
  bool scrubbing = false;
};

// Applies the first dimensions to a position that starts from `initialOffset` (which may not
// fit the content, or may be NaN): the offset is clamped into [min, max] before the dimensions
// are applied, so the view starts there without an overscroll or a settling motion. Later
// calls apply the dimensions as usual.
class InitialPixelsInRange {
 public:
  explicit InitialPixelsInRange(double initialOffset) : initial_(initialOffset) {}
  // Returns whether the dimensions were final (false: the offset was brought into range).
  bool apply(ScrollPosition& position, double viewport, double minExtent, double maxExtent, double dpr = 1.0);
  static double inRange(double offset, double minExtent, double maxExtent);

 private:
  std::optional<double> initial_;
};

}  // namespace orvia
