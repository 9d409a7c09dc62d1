#include "orvia_ui/hct/viewing_conditions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvia {

const ViewingConditions& ViewingConditions::sRgb() {
  static const ViewingConditions conditions = make();
  return conditions;
}

// The default conditions: D65 white, adapting luminance (200/pi) * Y(L* 50) / 100,
// background L* 50, average surround (2.0), illuminant not discounted.
ViewingConditions ViewingConditions::make() {
  const Vec3& white = ColorUtils::kWhitePointD65;
  const double adaptingLuminance = (200.0 / std::numbers::pi) * ColorUtils::yFromLstar(50.0) / 100.0;
  const double backgroundLstar = 50.0;
  const double surround = 2.0;

  const Vec3 rgbW = MathUtils::matrixMultiply(white, kCam16ConeMatrix);
  const double f = 0.8 + surround / 10.0;
  const double c = f >= 0.9 ? MathUtils::lerp(0.59, 0.69, (f - 0.9) * 10.0)
                            : MathUtils::lerp(0.525, 0.59, (f - 0.8) * 10.0);
  double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
  d = std::clamp(d, 0.0, 1.0);
  const Vec3 rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                     d * (100.0 / rgbW[2]) + 1.0 - d};
  const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
  const double k4 = k * k * k * k;
  const double k4F = 1.0 - k4;
  const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::pow(5.0 * adaptingLuminance, 1.0 / 3.0);
  const double n = ColorUtils::yFromLstar(backgroundLstar) / white[1];
  const double z = 1.48 + std::sqrt(n);
  const double nbb = 0.725 / std::pow(n, 0.2);
  const double ncb = nbb;
  Vec3 rgbA;
  for (int i = 0; i < 3; ++i) {
    const double x = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
    rgbA[i] = 400.0 * x / (x + 27.13);
  }
  const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
  return ViewingConditions{n, aw, nbb, ncb, c, rgbD, fl, z};
}

}  // namespace orvia
