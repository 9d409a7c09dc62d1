#pragma once
// The one set of CAM16 viewing conditions the kit uses (the published default
// sRGB conditions), and the CAM16 cone matrix.

#include "orvia_ui/hct/color_math.h"

namespace orvia {

// The CAM16 cone-response matrix M16 from XYZ (Li et al., "Comprehensive colour solutions:
// CAM16, CAT16 and CAM16-UCS", Color Res. Appl. 42(6), 2017, eq. 2).
inline constexpr Mat3 kCam16ConeMatrix = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

class ViewingConditions {
 public:
  double n;    // background Y over white Y
  double aw;   // achromatic response to the white
  double nbb;  // brightness induction factor
  double ncb;  // chromatic induction factor (equal to nbb)
  double c;    // exponential non-linearity
  Vec3 rgbD;   // per-channel discount factors
  double fl;   // luminance-level adaptation factor
  double z;    // base exponential non-linearity

  // The one instance, made on first use and kept until the process ends.
  static const ViewingConditions& sRgb();

 private:
  static ViewingConditions make();
};

}  // namespace orvia
