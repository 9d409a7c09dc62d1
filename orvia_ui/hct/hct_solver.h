#pragma once
// The HCT-to-sRGB solver: Newton iteration on CAM16 lightness J, falling back
// to bisecting the sRGB cube along its critical planes when the colour is out of gamut.

#include <array>

#include "orvia_ui/hct/color_math.h"

namespace orvia {

class HctSolver {
 public:
  // The ARGB of the colour with this hue (degrees, wrapped), chroma and tone (L*). A chroma
  // beyond the gamut gives the most chromatic colour of that hue and tone.
  static Argb solveToInt(double hueDegrees, double chroma, double lstar);

  // Linear RGB -> scaled, discounted cone responses: the CAM16 cone matrix times the
  // sRGB-to-XYZ matrix, row i then multiplied by rgbD[i] * fl / 100; and its inverse.
  static const Mat3& scaledDiscountFromLinrgb();
  static const Mat3& linrgbFromScaledDiscount();
  // Plane i is the linear value (x100) of the 8-bit level i + 0.5, i = 0..254.
  static const std::array<double, 255>& criticalPlanes();
};

}  // namespace orvia
