/*
 * Converts between packed sRGB colours, linear RGB, XYZ and CIE Lab. Colours pass through
 * linearized and the sRGB matrix to reach XYZ, and labF then turns ratios to the white point into
 * Lab values. The way back from a lightness runs through yFromLstar and delinearized and yields a
 * grey.
 */
#include "orvia_ui/hct/color_math.h"

#include <cmath>

namespace orvia {

namespace {
// Both branches of labF give 6/29 at this cut, so the curve has no jump there.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;
}  // namespace

// fmod keeps the sign of its input, so -390 leaves -30 and the added turn makes it 330.
double MathUtils::sanitizeDegreesDouble(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  return d;
}

int MathUtils::roundHalfAway(double x) { return int(std::round(x)); }

const Mat3 ColorUtils::kSrgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

const Vec3 ColorUtils::kWhitePointD65 = {95.047, 100.0, 108.883};

double ColorUtils::linearized(int rgbComponent) {
  const double normalized = rgbComponent / 255.0;
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int ColorUtils::delinearized(double rgbComponent) {
  const double normalized = rgbComponent / 100.0;
  double v;
  if (normalized <= 0.0031308) v = normalized * 12.92;
  else v = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  // NaN fails every comparison, so the negated test below sends it to 0 together with negative
  // values.
  const double scaled = v * 255.0;
  // Clamp before rounding to an int so that huge or non-finite inputs stay defined.
  if (!(scaled > 0)) return 0;
  if (scaled >= 255) return 255;
  return MathUtils::clampInt(0, 255, MathUtils::roundHalfAway(scaled));
}

Argb ColorUtils::argbFromLinrgb(const Vec3& linrgb) {
  return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// Lightness 50 gives a Y of about 18.4 and channel value 119 for red, green and blue alike.
Argb ColorUtils::argbFromLstar(double lstar) {
  const int c = delinearized(yFromLstar(lstar));
  return argbFromRgb(c, c, c);
}

Vec3 ColorUtils::xyzFromArgb(Argb argb) {
  const Vec3 lin = {linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)),
                    linearized(blueFromArgb(argb))};
  return MathUtils::matrixMultiply(lin, kSrgbToXyz);
}

Vec3 ColorUtils::labFromArgb(Argb argb) {
  const Vec3 xyz = xyzFromArgb(argb);
  const double fx = labF(xyz[0] / kWhitePointD65[0]);
  const double fy = labF(xyz[1] / kWhitePointD65[1]);
  const double fz = labF(xyz[2] / kWhitePointD65[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double ColorUtils::lstarFromArgb(Argb argb) {
  const double y = xyzFromArgb(argb)[1];
  return 116.0 * labF(y / 100.0) - 16.0;
}

double ColorUtils::lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double ColorUtils::yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double ColorUtils::labF(double t) {
  if (t > kEpsilon) return std::pow(t, 1.0 / 3.0);
  return (kKappa * t + 16.0) / 116.0;
}

// The cut is tested on the cube, the candidate result, so it matches the one labF applies to its
// input.
double ColorUtils::labInvf(double ft) {
  const double ft3 = ft * ft * ft;
  if (ft3 > kEpsilon) return ft3;
  return (116.0 * ft - 16.0) / kKappa;
}

}  // namespace orvia
