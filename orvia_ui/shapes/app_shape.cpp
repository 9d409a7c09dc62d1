/*
 * Makes the pill shape on first call; callers share that object.
 */
#include "orvia_ui/shapes/app_shape.h"

namespace orvia {

const AppShape& AppShape::pill() {
  static const AppShape shape = AppShape::all(kPill);
  return shape;
}

}  // namespace orvia
