// Every role that has a background role meets the one ratio the role table gives
// it, measured on the resolved 8-bit colours (the kit has no contrast levels).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "orvia_ui/hct/dynamic_color.h"
#include "orvia_ui/hct/dynamic_scheme.h"
#include "orvia_ui/hct/material_dynamic_colors.h"

namespace orvia {
namespace {

using MDC = MaterialDynamicColors;

// The role table: role -> (background, second background, ratio).
// "highest" is surfaceBright in a dark scheme, surfaceDim in a light one.
struct Requirement {
  std::string background;
  std::string secondBackground;
  double ratio;
};
const std::map<std::string, Requirement>& partTable() {
  static const std::map<std::string, Requirement> t = {
      {"primary", {"highest", "", 4.5}},
      {"onPrimary", {"primary", "", 7}},
      {"primaryContainer", {"highest", "", 1}},
      {"inversePrimary", {"inverseSurface", "", 4.5}},
      {"primaryFixed", {"highest", "", 1}},
      {"primaryFixedDim", {"highest", "", 1}},
      {"onPrimaryFixed", {"primaryFixedDim", "primaryFixed", 7}},
      {"onPrimaryFixedVariant", {"primaryFixedDim", "primaryFixed", 4.5}},
      {"secondary", {"highest", "", 4.5}},
      {"onSecondary", {"secondary", "", 7}},
      {"secondaryContainer", {"highest", "", 1}},
      {"onSecondaryContainer", {"secondaryContainer", "", 4.5}},
      {"secondaryFixed", {"highest", "", 1}},
      {"secondaryFixedDim", {"highest", "", 1}},
      {"onSecondaryFixed", {"secondaryFixedDim", "secondaryFixed", 7}},
      {"onSecondaryFixedVariant", {"secondaryFixedDim", "secondaryFixed", 4.5}},
      {"tertiary", {"highest", "", 4.5}},
      {"onTertiary", {"tertiary", "", 7}},
      {"tertiaryContainer", {"highest", "", 1}},
      {"onTertiaryContainer", {"tertiaryContainer", "", 4.5}},
      {"tertiaryFixed", {"highest", "", 1}},
      {"tertiaryFixedDim", {"highest", "", 1}},
      {"onTertiaryFixed", {"tertiaryFixedDim", "tertiaryFixed", 7}},
      {"onTertiaryFixedVariant", {"tertiaryFixedDim", "tertiaryFixed", 4.5}},
      {"error", {"highest", "", 4.5}},
      {"onError", {"error", "", 7}},
      {"errorContainer", {"highest", "", 1}},
      {"onErrorContainer", {"errorContainer", "", 4.5}},
      {"onSurface", {"highest", "", 7}},
      {"onSurfaceVariant", {"highest", "", 4.5}},
      {"inverseOnSurface", {"inverseSurface", "", 7}},
      {"outline", {"highest", "", 3}},
      {"outlineVariant", {"highest", "", 1}},
  };
  return t;
}

const DynamicColor& roleNamed(const std::string& name, const DynamicScheme& s) {
  if (name == "highest") return MDC::highestSurface(s);
  for (const auto& r : MDC::all())
    if (name == r.name) return r.role();
  throw std::logic_error("no role " + name);
}

double yOf(Argb argb) { return ColorUtils::xyzFromArgb(argb)[1]; }
double measuredRatio(Argb a, Argb b) { return Contrast::ratioOfYs(yOf(a), yOf(b)); }

// The best ratio any colour can reach against a background colour: white or black.
double bestPossible(Argb background) {
  return std::max(measuredRatio(background, 0xFFFFFFFF), measuredRatio(background, 0xFF000000));
}

TEST(RoleContrast, TheTableOfThePartIsTheRolesOwn) {
  // Every role with a background is in the transcribed table with the same ratio, and the
  // roles without one (surfaces, inverseSurface, shadow, scrim) have none.
  const DynamicScheme s = DynamicScheme::tonalSpot(Hct::fromInt(0xFF6750A4), false);
  int withBackground = 0;
  for (const auto& r : MDC::all()) {
    const auto it = partTable().find(r.name);
    if (!r.role().background) {
      EXPECT_EQ(it, partTable().end()) << r.name;
      EXPECT_FALSE(r.role().contrast.has_value()) << r.name;
      continue;
    }
    ++withBackground;
    ASSERT_NE(it, partTable().end()) << r.name;
    EXPECT_EQ(r.role().contrast.value_or(-1), it->second.ratio) << r.name;
    EXPECT_EQ(&r.role().background(s), &roleNamed(it->second.background, s)) << r.name;
    EXPECT_EQ(bool(r.role().secondBackground), !it->second.secondBackground.empty()) << r.name;
  }
  EXPECT_EQ(withBackground, int(partTable().size()));
}

struct Tally {
  int checks = 0;
  int metExactly = 0;
  int impossible = 0;  // no colour reaches the ratio: the role takes the best extreme
  std::map<std::string, int> impossibleByRole;
};

void checkScheme(const DynamicScheme& s, Tally& tally) {
  for (const auto& [name, req] : partTable()) {
    const DynamicColor& role = roleNamed(name, s);
    const Argb fg = role.getArgb(s);
    for (const std::string& bgName : {req.background, req.secondBackground}) {
      if (bgName.empty()) continue;
      const Argb bg = roleNamed(bgName, s).getArgb(s);
      const double ratio = measuredRatio(fg, bg);
      ++tally.checks;
      if (ratio >= req.ratio) {
        ++tally.metExactly;
        continue;
      }
      // Only allowed when the ratio cannot be reached at all against this background: then
      // the role must be the extreme (white or black) that comes closest, within the 8-bit
      // rounding of the extreme tone.
      const double best = bestPossible(bg);
      if (best < req.ratio) {
        ++tally.impossible;
        ++tally.impossibleByRole[name + " on " + bgName + " (" + std::to_string(req.ratio).substr(0, 3) + ")"];
        EXPECT_GE(ratio, best - 0.05) << name << " on " << bgName << " seed " << std::hex << s.sourceColorArgb
                                      << " " << toString(s.variant) << (s.isDark ? " dark" : " light");
        continue;
      }
      ADD_FAILURE() << name << " on " << bgName << ": ratio " << ratio << " < " << req.ratio << " seed " << std::hex
                    << s.sourceColorArgb << std::dec << " " << toString(s.variant) << (s.isDark ? " dark" : " light")
                    << " fg tone " << role.getTone(s) << " bg tone " << roleNamed(bgName, s).getTone(s);
    }
  }
}

TEST(RoleContrast, EveryRoleMeetsItsRatioOverManySeeds) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::uint32_t> dist(0, 0xFFFFFF);
  std::vector<Argb> seeds = {0xFF6750A4, 0xFF007AFF, 0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,
                             0xFF0000FF, 0xFFFFFF00, 0xFF8D8A1F, 0xFF808080};
  for (int i = 0; i < 300; ++i) seeds.push_back(0xFF000000u | dist(rng));
  Tally tally;
  for (Argb seed : seeds)
    for (Variant v : {Variant::tonalSpot, Variant::content, Variant::monochrome})
      for (bool dark : {false, true}) checkScheme(DynamicScheme::ofVariant(v, Hct::fromInt(seed), dark), tally);
  RecordProperty("checks", tally.checks);
  RecordProperty("impossible", tally.impossible);
  std::printf("contrast checks %d, met %d, unreachable ratio (best extreme taken) %d\n", tally.checks,
              tally.metExactly, tally.impossible);
  for (const auto& [what, count] : tally.impossibleByRole) std::printf("  unreachable: %s x%d\n", what.c_str(), count);
  EXPECT_EQ(tally.checks, tally.metExactly + tally.impossible);
}

}  // namespace
}  // namespace orvia
