#pragma once
// The colour-math routines of the kit's HCT port (ColorUtils, MathUtils).
// ARGB colours are 32-bit 0xAARRGGBB values; linear RGB channels are scaled to 0..100 and
// XYZ is CIE XYZ (D65) with the white at Y = 100.

#include <array>
#include <cstdint>

namespace orvia {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

struct MathUtils {
  // The angle in [0, 360): floating modulo by 360, plus 360 when the remainder is negative.
  static double sanitizeDegreesDouble(double degrees);
  // Each result is the dot product of the vector with one row of the matrix.
  static Vec3 matrixMultiply(const Vec3& v, const Mat3& m) {
    return {v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2],
            v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
            v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2]};
  }
  static double clampDouble(double lo, double hi, double x) { return x < lo ? lo : (x > hi ? hi : x); }
  static int clampInt(int lo, int hi, int x) { return x < lo ? lo : (x > hi ? hi : x); }
  static int signum(double x) { return x < 0 ? -1 : (x == 0 ? 0 : 1); }
  static double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }
  // Nearest integer, halves away from zero.
  static int roundHalfAway(double x);
};

struct ColorUtils {
  // The sRGB-to-XYZ matrix (D65) and its luminance row.
  static const Mat3 kSrgbToXyz;
  // The D65 white point (95.047, 100.0, 108.883).
  static const Vec3 kWhitePointD65;

  static Argb argbFromRgb(int r, int g, int b) {
    return 0xFF000000u | (Argb(r & 255) << 16) | (Argb(g & 255) << 8) | Argb(b & 255);
  }
  static int redFromArgb(Argb argb) { return int((argb >> 16) & 255); }
  static int greenFromArgb(Argb argb) { return int((argb >> 8) & 255); }
  static int blueFromArgb(Argb argb) { return int(argb & 255); }
  static int alphaFromArgb(Argb argb) { return int((argb >> 24) & 255); }

  // 8-bit channel 0..255 -> linear channel 0..100.
  static double linearized(int rgbComponent);
  // Linear channel 0..100 -> 8-bit channel, nearest integer, clamped to 0..255.
  static int delinearized(double rgbComponent);
  static Argb argbFromLinrgb(const Vec3& linrgb);
  static Argb argbFromLstar(double lstar);
  static Vec3 xyzFromArgb(Argb argb);
  static Vec3 labFromArgb(Argb argb);
  static double lstarFromArgb(Argb argb);
  static double lstarFromY(double y);
  static double yFromLstar(double lstar);
  // The CIE Lab companding function and its inverse.
  static double labF(double t);
  static double labInvf(double ft);
};

}  // namespace orvia
