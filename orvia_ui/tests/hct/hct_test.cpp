// The HCT model and solver.
#include <gtest/gtest.h>

#include <random>

#include "orvia_ui/hct/color_math.h"
#include "orvia_ui/hct/hct.h"
#include "orvia_ui/hct/hct_solver.h"
#include "orvia_ui/hct/viewing_conditions.h"

namespace orvia {
namespace {

TEST(Hct, RoundTripOfTenThousandRandomColoursIsExact) {
  // The fixed seed repeats the same colours on every run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<std::uint32_t> dist(0, 0xFFFFFF);
  int mismatches = 0;
  for (int i = 0; i < 10000; ++i) {
    // The draw fills the 24 RGB bits and the OR makes alpha opaque, since the comparison below
    // covers the whole 32-bit value.
    const Argb argb = 0xFF000000u | dist(rng);
    const Hct hct = Hct::fromInt(argb);
    const Argb back = HctSolver::solveToInt(hct.hue(), hct.chroma(), hct.tone());
    if (back != argb) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "0x" << argb << " -> h " << hct.hue() << " c " << hct.chroma() << " t "
                    << hct.tone() << " -> 0x" << back;
      // Gives up at the eleventh mismatch, so a broken solver does not flood the log.
      if (mismatches > 10) break;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Hct, RoundTripOfEveryGreyAndPrimaryRamp) {
  for (int v = 0; v < 256; ++v) {
    // Ramps along the gamut's edges, where rounding has least room: v = 0 gives black four times,
    // then pure red and cyan.
    for (Argb argb : {ColorUtils::argbFromRgb(v, v, v), ColorUtils::argbFromRgb(v, 0, 0),
                      ColorUtils::argbFromRgb(0, v, 0), ColorUtils::argbFromRgb(0, 0, v),
                      ColorUtils::argbFromRgb(255, v, 0), ColorUtils::argbFromRgb(v, 255, 255)}) {
      const Hct hct = Hct::fromInt(argb);
      EXPECT_EQ(HctSolver::solveToInt(hct.hue(), hct.chroma(), hct.tone()), argb) << std::hex << argb;
    }
  }
}

TEST(Hct, FromKeepsTheSolvedColoursOwnValues) {
  // Chroma 200 is more than sRGB can show here, so the result must report the chroma reached, not
  // the one requested.
  const Hct hct = Hct::from(120, 200, 50);
  const Hct again = Hct::fromInt(hct.argb());
  EXPECT_EQ(hct.hue(), again.hue());
  EXPECT_EQ(hct.chroma(), again.chroma());
  EXPECT_EQ(hct.tone(), again.tone());
}

TEST(Hct, SolverMatricesAreInverses) {
  const Mat3& a = HctSolver::scaledDiscountFromLinrgb();
  const Mat3& b = HctSolver::linrgbFromScaledDiscount();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Row i of a times column j of b; for square matrices one order of multiplication is enough
      // to prove the inverse.
      const double p = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
      EXPECT_NEAR(p, i == j ? 1.0 : 0.0, 1e-12);
    }
}

TEST(Hct, OutOfGamutChromaIsMostChromaticAtThatToneAndHue) {
  // Any chroma above the reachable one gives the same colour.
  for (double hue : {0.0, 45.0, 120.0, 200.0, 282.0, 330.0})
    for (double tone : {10.0, 35.0, 50.0, 75.0, 95.0}) {
      const Argb a = HctSolver::solveToInt(hue, 200, tone);
      const Argb b = HctSolver::solveToInt(hue, 500, tone);
      EXPECT_EQ(a, b) << hue << " " << tone;
      const Hct h = Hct::fromInt(a);
      // Rounding to 8-bit channels shifts the tone slightly, hence the tolerance.
      EXPECT_NEAR(h.tone(), tone, 1.0);
    }
}

}  // namespace
}  // namespace orvia
