/*
 * Finds the ARGB colour for a hue, chroma and L*. solveToInt fixes the luminance Y, then
 * findResultByJ iterates on J to reach the full chroma. If that fails, the chroma is given up and
 * bisectToLimit looks for the hue on the outline that the plane of constant Y cuts from the linear
 * RGB cube. Both paths share the matrices of tables(), built once from the viewing conditions, and
 * polygonAt keeps the last polygon of each thread.
 */
#include "orvia_ui/hct/hct_solver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvia_ui/hct/viewing_conditions.h"

namespace orvia {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

struct SolverTables {
  Mat3 scaledDiscountFromLinrgb;
  Mat3 linrgbFromScaledDiscount;
  // Linear values midway between neighbouring 8-bit levels: plane i parts level i from level i +
  // 1, so two points with no plane between them round to the same level.
  std::array<double, 255> criticalPlanes;
  double tInnerCoeff;  // 1 / (1.64 - 0.29^n)^0.73
  double jExponent;    // 1 / c / z
};

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return out;
}

Mat3 inverse(const Mat3& m) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  const double inv = 1.0 / det;
  Mat3 r;
  r[0] = {c00 * inv, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv};
  r[1] = {c01 * inv, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv};
  r[2] = {c02 * inv, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv};
  return r;
}

const SolverTables& tables() {
  static const SolverTables t = [] {
    const ViewingConditions& vc = ViewingConditions::sRgb();
    SolverTables s;
    s.scaledDiscountFromLinrgb = multiply(kCam16ConeMatrix, ColorUtils::kSrgbToXyz);
    // Row i produces cone i, so scaling the row folds in the discount and the fl / 100 factor.
    // chromaticAdaptation therefore takes its input as it is and must not apply them again.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s.scaledDiscountFromLinrgb[i][j] *= vc.rgbD[i] * vc.fl / 100.0;
    s.linrgbFromScaledDiscount = inverse(s.scaledDiscountFromLinrgb);
    // The linear value of level i + 0.5, without rounding (the inverse sRGB transfer).
    for (int i = 0; i < 255; ++i) {
      const double normalized = (i + 0.5) / 255.0;
      s.criticalPlanes[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                                      : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
    }
    s.tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    s.jExponent = 1.0 / vc.c / vc.z;
    return s;
  }();
  return t;
}

// fmod keeps the sign of its argument, so four full turns are added first: -pi / 2 becomes 3 pi /
// 2. The angle must be above -8 pi.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8.0, kPi * 2.0); }

double trueDelinearized(double rgbComponent) {
  const double normalized = rgbComponent / 100.0;
  const double v = normalized <= 0.0031308 ? normalized * 12.92
                                           : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return v * 255.0;
}

double chromaticAdaptation(double component) {
  const double af = std::pow(std::fabs(component), 0.42);
  return MathUtils::signum(component) * 400.0 * af / (af + 27.13);
}

// The CAM16 hue angle (radians) of a linear RGB colour.
double hueOf(const Vec3& linrgb) {
  const Vec3 sd = MathUtils::matrixMultiply(linrgb, tables().scaledDiscountFromLinrgb);
  const double rA = chromaticAdaptation(sd[0]);
  const double gA = chromaticAdaptation(sd[1]);
  const double bA = chromaticAdaptation(sd[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// Tells whether b comes before c when going up from a, across the wrap: for 350, 10 and 30 degrees
// the distances are 20 and 40, so true. When a equals c the answer is false for any b.
bool areInCyclicOrder(double a, double b, double c) {
  const double deltaAB = sanitizeRadians(b - a);
  const double deltaAC = sanitizeRadians(c - a);
  return deltaAB < deltaAC;
}

double intercept(double source, double mid, double target) { return (mid - source) / (target - source); }

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

// The two points must differ on the axis, or intercept divides by zero. Going from 20 to 60,
// coordinate 30 gives t = 0.25, and the other channels move by the same quarter.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  return lerpPoint(source, intercept(source[axis], coordinate, target[axis]), target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The nth of the 12 intersections of the plane of constant Y with the cube's edges, or
// (-1, -1, -1) when it lies outside the cube.
Vec3 nthVertex(double y, int n) {
  const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  // Each group of four edges fixes two channels at 0 or 100 and solves for the third. n = 6 gives
  // b = 100 and r = 0, and at y = 50 g is (50 - 7.22) / 0.7152, about 59.8, which is in range.
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    const double g = coordA, b = coordB;
    const double r = (y - g * kG - b * kB) / kR;
    if (isBounded(r)) return {r, g, b};
  } else if (n < 8) {
    const double b = coordA, r = coordB;
    const double g = (y - r * kR - b * kB) / kG;
    if (isBounded(g)) return {r, g, b};
  } else {
    const double r = coordA, g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    if (isBounded(b)) return {r, g, b};
  }
  return {-1.0, -1.0, -1.0};
}

// The vertices of the constant-Y polygon (the plane's intersections with the cube's edges,
// in the order n = 0..11, those outside the cube skipped) with their hues. They depend on Y
// alone, so the last Y's are kept: the content variant's analogue solves 361 hues at one Y.
struct YPolygon {
  double y = -1.0;
  int count = 0;
  std::array<Vec3, 12> vertex;
  std::array<double, 12> hue;
};

const YPolygon& polygonAt(double y) {
  thread_local YPolygon last;
  // The match is exact, with no tolerance. The returned polygon is overwritten by the next call on
  // this thread with another y, so a caller must finish with it first.
  if (last.y == y && last.count > 0) return last;
  last.y = y;
  last.count = 0;
  for (int n = 0; n < 12; ++n) {
    const Vec3 v = nthVertex(y, n);
    if (v[0] < 0) continue;
    last.vertex[size_t(last.count)] = v;
    last.hue[size_t(last.count)] = hueOf(v);
    ++last.count;
  }
  return last;
}

// The two vertices of the constant-Y polygon that bracket the target hue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
  const YPolygon& polygon = polygonAt(y);
  Vec3 left = {-1.0, -1.0, -1.0};
  Vec3 right = left;
  double leftHue = 0.0, rightHue = 0.0;
  bool initialized = false;
  bool uncut = true;
  for (int k = 0; k < polygon.count; ++k) {
    const Vec3& mid = polygon.vertex[size_t(k)];
    const double midHue = polygon.hue[size_t(k)];
    if (!initialized) {
      left = mid;
      right = mid;
      leftHue = midHue;
      rightHue = midHue;
      initialized = true;
      continue;
    }
    // The first vertex is both ends, an empty arc that areInCyclicOrder rejects, so uncut lets the
    // second vertex through. With hues 0, 120, 240 and target 200, 120 becomes left and then 240
    // right.
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

Vec3 midpoint(const Vec3& a, const Vec3& b) {
  return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

// Level 100.3 lies between plane 99 (at 99.5) and plane 100 (at 100.5). Levels 0 and 255 can give
// -1 and 255, which are not table indices.
int criticalPlaneBelow(double x) { return int(std::floor(x - 0.5)); }
int criticalPlaneAbove(double x) { return int(std::ceil(x - 0.5)); }

// Both ends lie on the plane of constant Y, so points between them keep Y. Each axis in turn
// narrows the segment towards neighbouring planes while the target hue stays between the ends.
Vec3 bisectToLimit(double y, double targetHue) {
  const auto& planes = tables().criticalPlanes;
  const std::array<Vec3, 2> segment = bisectToSegment(y, targetHue);
  Vec3 left = segment[0];
  double leftHue = hueOf(left);
  Vec3 right = segment[1];
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    int lPlane, rPlane;
    if (left[axis] < right[axis]) {
      lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
      rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
    } else {
      lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
      rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
    }
    // The widest gap, -1 to 255, is 256, and eight halvings bring it to 1. mPlane lies strictly
    // between two planes more than one apart, so it stays within 0..254.
    for (int i = 0; i < 8; ++i) {
      if (std::abs(rPlane - lPlane) <= 1) break;
      const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
      const double midPlaneCoordinate = planes[mPlane];
      const Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
      const double midHue = hueOf(mid);
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return midpoint(left, right);
}

double inverseChromaticAdaptation(double adapted) {
  const double adaptedAbs = std::fabs(adapted);
  // A magnitude above 400, beyond the forward curve's limit, makes the quotient negative; max
  // turns it into 0, as pow would give NaN.
  const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return MathUtils::signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Newton iteration on J with the CAM16 inverse inlined; 0 when it finds no in-gamut answer.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  const ViewingConditions& vc = ViewingConditions::sRgb();
  const SolverTables& tb = tables();
  double j = std::sqrt(y) * 11.0;
  const double tInnerCoeff = tb.tInnerCoeff;
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.ncb;  // the surround factor Nc is 1
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  for (int iteration = 0; iteration < 5; ++iteration) {
    const double jNormalized = j / 100.0;
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(jNormalized, tb.jExponent);
    const double p2 = ac / vc.nbb;
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                         inverseChromaticAdaptation(bA)};
    const Vec3 linrgb = MathUtils::matrixMultiply(scaled, tb.linrgbFromScaledDiscount);
    // A negative channel ends the search at once, while one above 100 is judged only on the
    // accepted pass, since J may still move down.
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    // A Y within 0.002 is accepted early, and the fifth pass whatever its error. Otherwise J is
    // corrected: j = 50, fnj = 20 and y = 18 give 50 - 2 * 50 / 40 = 47.5.
    if (iteration == 4 || std::fabs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return ColorUtils::argbFromLinrgb(linrgb);
    }
    // Newton step: Y grows roughly with J squared.
    j = j - (fnj - y) * j / (2.0 * fnj);
  }
  return 0;
}

}  // namespace

const Mat3& HctSolver::scaledDiscountFromLinrgb() { return tables().scaledDiscountFromLinrgb; }
const Mat3& HctSolver::linrgbFromScaledDiscount() { return tables().linrgbFromScaledDiscount; }
const std::array<double, 255>& HctSolver::criticalPlanes() { return tables().criticalPlanes; }

Argb HctSolver::solveToInt(double hueDegrees, double chroma, double lstar) {
  // Hue means nothing for a near-grey, black or white, so L* alone decides. The test also keeps Y
  // strictly between 0 and 100 further down, where the plane does cut the cube.
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return ColorUtils::argbFromLstar(lstar);
  hueDegrees = MathUtils::sanitizeDegreesDouble(hueDegrees);
  const double hueRadians = hueDegrees / 180.0 * kPi;
  const double y = ColorUtils::yFromLstar(lstar);
  const Argb exact = findResultByJ(hueRadians, chroma, y);
  if (exact != 0) return exact;
  return ColorUtils::argbFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace orvia
