/*
 * Measures an ARGB colour as hue, chroma and tone. fromInt takes hue and chroma from
 * hueAndChromaOf and tone straight from L*, while from first lets the solver pick an ARGB colour
 * and then measures that, so an Hct describes the colour it holds and not the one asked for.
 */
#include "orvia_ui/hct/hct.h"

#include <cmath>
#include <numbers>

#include "orvia_ui/hct/hct_solver.h"
#include "orvia_ui/hct/viewing_conditions.h"

namespace orvia {

// XYZ -> cone responses -> discount -> compression -> opponent a, b -> hue; achromatic
// response -> J -> eccentricity -> t -> alpha -> chroma (the CAM16 forward transform,
// carried only as far as hue and chroma).
HueAndChroma hueAndChromaOf(Argb argb) {
  const ViewingConditions& vc = ViewingConditions::sRgb();
  const Vec3 xyz = ColorUtils::xyzFromArgb(argb);
  const Vec3 cone = MathUtils::matrixMultiply(xyz, kCam16ConeMatrix);

  Vec3 adapted;
  for (int i = 0; i < 3; ++i) {
    const double discounted = vc.rgbD[i] * cone[i];
    // pow needs a non-negative base for a fractional exponent, so the magnitude is compressed and
    // the sign put back after.
    const double af = std::pow(vc.fl * std::fabs(discounted) / 100.0, 0.42);
    adapted[i] = MathUtils::signum(discounted) * 400.0 * af / (af + 27.13);
  }
  const double rA = adapted[0], gA = adapted[1], bA = adapted[2];

  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

  const double atanDegrees = std::atan2(b, a) * 180.0 / std::numbers::pi;
  const double hue = atanDegrees < 0 ? atanDegrees + 360.0
                     : atanDegrees >= 360 ? atanDegrees - 360.0
                                          : atanDegrees;

  const double ac = p2 * vc.nbb;
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);

  // The cosine repeats every 360 degrees, so turning hue 10 into 370 moves eHue by rounding at
  // most.
  const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
  const double p1 = 50000.0 / 13.0 * eHue * vc.ncb;  // the surround factor Nc is 1
  // The 0.305 keeps the divisor above zero for black, where a, b and u are 0 and t comes out as 0.
  const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
  const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double chroma = alpha * std::sqrt(j / 100.0);
  return {chroma, hue};
}

Hct Hct::fromInt(Argb argb) {
  const HueAndChroma hc = hueAndChromaOf(argb);
  return Hct(argb, hc.hue, hc.chroma, ColorUtils::lstarFromArgb(argb));
}

Hct Hct::from(double hue, double chroma, double tone) {
  return fromInt(HctSolver::solveToInt(hue, chroma, tone));
}

}  // namespace orvia
