// Worked examples of the colour science and the theme, in one table: HCT of given colours,
// viewing conditions and solver constants, contrast figures, palette tones, role values for
// known seeds, seeded-scheme and theme-data values. Each row computes its value.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <numbers>

#include "orvia_ui/hct/color_math.h"
#include "orvia_ui/hct/dynamic_color.h"
#include "orvia_ui/hct/dynamic_scheme.h"
#include "orvia_ui/hct/hct.h"
#include "orvia_ui/hct/hct_solver.h"
#include "orvia_ui/hct/material_dynamic_colors.h"
#include "orvia_ui/hct/tonal_palette.h"
#include "orvia_ui/hct/viewing_conditions.h"
#include "orvia_ui/theme/color_scheme.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"

namespace orvia {
namespace {

using MDC = MaterialDynamicColors;

// One checked number: what it is about, how to compute it, and what must come out. Colours, counts
// and yes/no answers are put into double as well, so one loop can check the whole table.
struct WorkedRow {
  // Joined with what into the failure trace as "topic: what", which is how a failing row is found;
  // the expectation itself sits in the shared loop and names no row.
  QString topic;
  QString what;
  // Runs after the table builder has returned. What a lambda uses must still exist then, which is
  // why the seeds are captured by copy and the shared schemes are static.
  std::function<double()> actual;
  // A 32-bit colour fits a double without loss: 0xFF6750A4 is 4284960932, well inside the 53 bits
  // of precision, so colour rows can be compared exactly.
  double expected;
  // digits(2) gives 0.005, so an expected 40.08 accepts about 40.075 to 40.085; digits(0) gives
  // 0.5.
  double tolerance;  // 0: exact
};

struct WorkedTextRow {
  QString topic;
  QString what;
  std::function<QString()> actual;
  QString expected;
};

// Half a unit of the last digit given.
double digits(int n) { return 0.5 * std::pow(10.0, -n) + 1e-12; }
// Zero is the mark that sends a row to EXPECT_EQ instead of EXPECT_NEAR.
double exact() { return 0.0; }
double yes() { return 1.0; }
// Lets a comparison stand in a numeric row. A failure then shows 0 against 1 and not the values
// compared, so the row's text has to say what was compared.
double truth(bool b) { return b ? 1.0 : 0.0; }

// Alpha is not looked at, and the match is exact: 0xFF777777 is a grey, 0xFF777677 is not, since
// green is one step off.
bool isGrey(Argb argb) {
  return ColorUtils::redFromArgb(argb) == ColorUtils::greenFromArgb(argb) &&
         ColorUtils::greenFromArgb(argb) == ColorUtils::blueFromArgb(argb);
}

Argb argbOf(const Color& c) { return c.toArgb(); }

// A role of its own with an empty memo (the shared roles' memos hold earlier schemes).
DynamicColor freshRole() {
  // The spelled-out return type TonalPalette& matters: without it the lambda would return a copy
  // of the palette. The tone is a constant 50, so the number of memo entries depends on the
  // schemes asked and not on the role.
  return DynamicColor([](const DynamicScheme& s) -> TonalPalette& { return *s.neutralVariantPalette; },
                      [](const DynamicScheme&) { return 50.0; });
}

// Builds two tables, the colour-science rows first and the seeded, colour-scheme and theme-data
// rows second, and returns them as one list. Building computes the expected values; the actual
// ones are computed later, when the test calls the lambdas.
std::vector<WorkedRow> workedNumberRows() {
  // Some figures in the rows hang together: n, 0.18419, is the luminance Y of L* 50, 18.419, over
  // 100, and the adapting luminance is 200 / pi * 18.419 / 100 = 11.726.
  const auto& vc = ViewingConditions::sRgb();
  // A plain local, so the lambdas that need it take it by copy with [seed]. The statics below are
  // reached without capture because they outlive the call.
  const Hct seed = Hct::fromInt(0xFF6750A4);
  // Shared schemes of the seed 0xFF6750A4 (kept alive for the rows' lambdas).
  static const DynamicScheme tonalLight = DynamicScheme::tonalSpot(seed, false);
  // Content keeps the seed's own tone, 40.08, in primaryContainer, so that role returns 0xFF6750A4
  // itself. primary is pushed 10 tones lower, to 30.08, which keeps it distinct from its
  // container.
  static const DynamicScheme contentLight = DynamicScheme::content(seed, false);
  // Monochrome puts primary at the ends of the scale: black here in light, white in the dark
  // scheme below. The grey check runs over both.
  static const DynamicScheme monoLight = DynamicScheme::monochrome(seed, false);
  static const DynamicScheme monoDark = DynamicScheme::monochrome(seed, true);
  // Used with tonalLight for highestSurface, which picks surfaceBright (tone 24) in dark and
  // surfaceDim (tone 87) in light. Those rows compare addresses, so the role getters must return
  // the same object on each call.
  static const DynamicScheme tonalDark = DynamicScheme::tonalSpot(seed, true);
  // A seed of tone 55 for the content pair rows.
  static const Hct seed55 = Hct::from(250.0, 40.0, 55.0);
  // Neither scheme keeps the seed's tone 55. Light moves the container down to 49 and puts primary
  // 10 below it, at 39; dark moves it up to 60 and puts primary 20 above, at 80.
  static const DynamicScheme content55Light = DynamicScheme::content(seed55, false);
  static const DynamicScheme content55Dark = DynamicScheme::content(seed55, true);
  // Black has chroma 0, the edge case for palettes derived from the source's chroma: four of them
  // stay at 0, while the neutral variant still ends at 4. Its analogue has to be black as well.
  static const DynamicScheme blackContent = DynamicScheme::content(Hct::fromInt(0xFF000000), false);

  // Contrast example: a ratio is (lighter Y + 5) / (darker Y + 5), so tones 0 and 100 give 105 / 5
  // = 21. Against tone 50, Y 18.419, white reaches 105 / 23.419 = 4.484, short of 4.5, so
  // lighter() answers -1 and foregroundTone() goes dark to 1.444, at 4.539. Against tone 40
  // neither white (6.46) nor black (3.25) reaches 7, and the better one, white, is taken. The
  // plain calls report failure as -1; the Unsafe ones return the end of the scale, 100 or 0.
  std::vector<WorkedRow> rows = {
      // ---- HCT and solver -------------------------------------------------------------
      {"HCT and solver", "viewing conditions n", [&] { return vc.n; }, 0.18419, digits(5)},
      {"HCT and solver", "viewing conditions aw", [&] { return vc.aw; }, 29.981, digits(3)},
      {"HCT and solver", "viewing conditions nbb", [&] { return vc.nbb; }, 1.0169, digits(4)},
      {"HCT and solver", "viewing conditions ncb", [&] { return vc.ncb; }, 1.0169, digits(4)},
      {"HCT and solver", "viewing conditions c", [&] { return vc.c; }, 0.69, 1e-12},
      {"HCT and solver", "viewing conditions rgbD[0]", [&] { return vc.rgbD[0]; }, 1.0212, digits(4)},
      {"HCT and solver", "viewing conditions rgbD[1]", [&] { return vc.rgbD[1]; }, 0.98631, digits(5)},
      {"HCT and solver", "viewing conditions rgbD[2]", [&] { return vc.rgbD[2]; }, 0.93396, digits(5)},
      {"HCT and solver", "viewing conditions fl", [&] { return vc.fl; }, 0.38848, digits(5)},
      {"HCT and solver", "viewing conditions z", [&] { return vc.z; }, 1.9092, digits(4)},
      {"HCT and solver", "adapting luminance (200/pi) Y(L* 50) / 100",
       [] { return 200.0 / std::numbers::pi * ColorUtils::yFromLstar(50.0) / 100.0; }, 11.726, digits(3)},
      {"HCT and solver", "solver matrix, first entry", [] { return HctSolver::scaledDiscountFromLinrgb()[0][0]; },
       0.001200833568784504, 1e-18},
      {"HCT and solver", "inverse solver matrix, first entry", [] { return HctSolver::linrgbFromScaledDiscount()[0][0]; },
       1373.2198709594231, 1e-9},
      {"HCT and solver", "critical plane 0", [] { return HctSolver::criticalPlanes()[0]; }, 0.015176349177441876, 1e-17},
      {"HCT and solver", "critical plane 1", [] { return HctSolver::criticalPlanes()[1]; }, 0.045529047532325624, 1e-17},
      {"HCT and solver", "critical plane 254", [] { return HctSolver::criticalPlanes()[254]; }, 99.55452497210776, 1e-12},
      {"HCT and solver", "chroma below 0.0001 gives a grey whatever the hue",
       [] { return truth(HctSolver::solveToInt(123.0, 0.00009, 50.0) == HctSolver::solveToInt(0.0, 0.0, 50.0)); },
       yes(), exact()},
      {"HCT and solver", "tone 0 gives black", [] { return double(HctSolver::solveToInt(200.0, 50.0, 0.0)); },
       double(0xFF000000u), exact()},
      {"HCT and solver", "tone below 0.0001 gives black", [] { return double(HctSolver::solveToInt(200.0, 50.0, 0.00005)); },
       double(0xFF000000u), exact()},
      {"HCT and solver", "tone 100 gives white", [] { return double(HctSolver::solveToInt(200.0, 50.0, 100.0)); },
       double(0xFFFFFFFFu), exact()},
      {"HCT and solver", "tone above 99.9999 gives white",
       [] { return double(HctSolver::solveToInt(200.0, 50.0, 99.99995)); }, double(0xFFFFFFFFu), exact()},
      {"HCT and solver", "tone 50 at chroma 0 is a grey of equal channels",
       [] { return truth(isGrey(HctSolver::solveToInt(77.0, 0.0, 50.0))); }, yes(), exact()},
      {"HCT and solver", "hue -30 and hue 330 give the same colour",
       [] { return truth(HctSolver::solveToInt(-30.0, 40.0, 60.0) == HctSolver::solveToInt(330.0, 40.0, 60.0)); },
       yes(), exact()},
      {"HCT and solver", "hue 390 gives the colour of hue 30",
       [] { return truth(HctSolver::solveToInt(390.0, 70.0, 45.0) == HctSolver::solveToInt(30.0, 70.0, 45.0)); },
       yes(), exact()},
      {"HCT and solver", "black: hue", [] { return Hct::fromInt(0xFF000000).hue(); }, 0.0, exact()},
      {"HCT and solver", "black: chroma", [] { return Hct::fromInt(0xFF000000).chroma(); }, 0.0, exact()},
      {"HCT and solver", "black: tone", [] { return Hct::fromInt(0xFF000000).tone(); }, 0.0, exact()},
      {"HCT and solver", "white: hue", [] { return Hct::fromInt(0xFFFFFFFF).hue(); }, 209.49, digits(2)},
      {"HCT and solver", "white: chroma", [] { return Hct::fromInt(0xFFFFFFFF).chroma(); }, 2.869, digits(3)},
      {"HCT and solver", "white: tone", [] { return Hct::fromInt(0xFFFFFFFF).tone(); }, 100.0, 1e-9},
      {"HCT and solver", "red: hue", [] { return Hct::fromInt(0xFFFF0000).hue(); }, 27.408, digits(3)},
      {"HCT and solver", "red: chroma", [] { return Hct::fromInt(0xFFFF0000).chroma(); }, 113.36, digits(2)},
      {"HCT and solver", "red: tone", [] { return Hct::fromInt(0xFFFF0000).tone(); }, 53.233, digits(3)},
      {"HCT and solver", "blue: hue", [] { return Hct::fromInt(0xFF0000FF).hue(); }, 282.79, digits(2)},
      {"HCT and solver", "blue: chroma", [] { return Hct::fromInt(0xFF0000FF).chroma(); }, 87.231, digits(3)},
      {"HCT and solver", "blue: tone", [] { return Hct::fromInt(0xFF0000FF).tone(); }, 32.303, digits(3)},
      {"HCT and solver", "Hct.from(120, 200, 50): chroma", [] { return Hct::from(120, 200, 50).chroma(); }, 52.8, digits(1)},
      {"HCT and solver", "Hct.from(120, 200, 50): tone", [] { return Hct::from(120, 200, 50).tone(); }, 50.0, digits(1)},
      {"HCT and solver", "Hct.from(120, 200, 50) is the most chromatic colour of hue 120 at tone 50",
       [] { return truth(Hct::from(120, 200, 50).argb() == Hct::from(120, 1000, 50).argb()); }, yes(), exact()},
      {"HCT and solver", "delinearized below 0 gives 0", [] { return double(ColorUtils::delinearized(-5.0)); }, 0.0, exact()},
      {"HCT and solver", "delinearized above 100 gives 255", [] { return double(ColorUtils::delinearized(150.0)); }, 255.0,
       exact()},

      // ---- contrast and palettes ------------------------------------------------------
      {"contrast and palettes", "ratioOfTones(0, 100)", [] { return Contrast::ratioOfTones(0, 100); }, 21.0, 1e-12},
      {"contrast and palettes", "ratioOfTones(50, 50)", [] { return Contrast::ratioOfTones(50, 50); }, 1.0, exact()},
      {"contrast and palettes", "a tone of -10 counts as 0",
       [] { return truth(Contrast::ratioOfTones(-10, 70) == Contrast::ratioOfTones(0, 70)); }, yes(), exact()},
      {"contrast and palettes", "a tone of 120 counts as 100",
       [] { return truth(Contrast::ratioOfTones(120, 30) == Contrast::ratioOfTones(100, 30)); }, yes(), exact()},
      {"contrast and palettes", "lighter(100, 1.5)", [] { return Contrast::lighter(100, 1.5); }, -1.0, exact()},
      {"contrast and palettes", "lighterUnsafe(100, 1.5)", [] { return Contrast::lighterUnsafe(100, 1.5); }, 100.0, exact()},
      {"contrast and palettes", "darker(0, 2)", [] { return Contrast::darker(0, 2); }, -1.0, exact()},
      {"contrast and palettes", "darkerUnsafe(0, 2)", [] { return Contrast::darkerUnsafe(0, 2); }, 0.0, exact()},
      {"contrast and palettes", "lighter(-1, 1.5)", [] { return Contrast::lighter(-1, 1.5); }, -1.0, exact()},
      {"contrast and palettes", "lighter(50, 4.5)", [] { return Contrast::lighter(50, 4.5); }, -1.0, exact()},
      {"contrast and palettes", "darker(50, 4.5)", [] { return Contrast::darker(50, 4.5); }, 1.444, digits(3)},
      {"contrast and palettes", "foregroundTone(50, 4.5)", [] { return DynamicColor::foregroundTone(50, 4.5); }, 1.444, digits(3)},
      {"contrast and palettes", "white against 50", [] { return Contrast::ratioOfTones(100, 50); }, 4.484, digits(3)},
      {"contrast and palettes", "tone 1.444 against 50",
       [] { return Contrast::ratioOfTones(Contrast::darker(50, 4.5), 50); }, 4.539, digits(3)},
      {"contrast and palettes", "foregroundTone(40, 7)", [] { return DynamicColor::foregroundTone(40, 7); }, 100.0, exact()},
      {"contrast and palettes", "white against 40", [] { return Contrast::ratioOfTones(100, 40); }, 6.46, digits(2)},
      {"contrast and palettes", "black against 40", [] { return Contrast::ratioOfTones(0, 40); }, 3.25, digits(2)},
      {"contrast and palettes", "tonePrefersLightForeground(59.49)",
       [] { return truth(DynamicColor::tonePrefersLightForeground(59.49)); }, 1.0, exact()},
      {"contrast and palettes", "tonePrefersLightForeground(59.5)",
       [] { return truth(DynamicColor::tonePrefersLightForeground(59.5)); }, 0.0, exact()},
      {"contrast and palettes", "palette (25, 84) tone 0", [] { return double(TonalPalette::of(25, 84)->get(0)); },
       double(0xFF000000u), exact()},
      {"contrast and palettes", "palette (25, 84) tone 100", [] { return double(TonalPalette::of(25, 84)->get(100)); },
       double(0xFFFFFFFFu), exact()},
      {"contrast and palettes", "palette (25, 84) tone -5", [] { return double(TonalPalette::of(25, 84)->get(-5)); },
       double(0xFF000000u), exact()},
      {"contrast and palettes", "palette (25, 84) tone 105", [] { return double(TonalPalette::of(25, 84)->get(105)); },
       double(0xFFFFFFFFu), exact()},
      {"contrast and palettes", "asking the same tone twice solves once",
       [] {
         // The count belongs to this palette object. Tone 40 is solved on the first call and read
         // back on the second, which leaves the count at 1.
         auto p = TonalPalette::of(25, 84);
         p->get(40);
         p->get(40);
         return double(p->solvedCount());
       },
       1.0, exact()},
      {"contrast and palettes", "a role against five schemes holds 5 entries",
       [seed] {
         const DynamicColor role = freshRole();
         // The five schemes are built before the first is asked for a colour, since a growing
         // vector may move its elements. Indices 0, 2 and 4 are light, 1 and 3 dark: two sets of
         // arguments, yet five entries are expected, so an entry stands for a scheme object and
         // not for its content.
         std::vector<DynamicScheme> schemes;
         for (int i = 0; i < 5; ++i) schemes.push_back(DynamicScheme::tonalSpot(seed, i % 2 == 1));
         for (const auto& s : schemes) role.getArgb(s);
         return double(role.cachedSchemeCount());
       },
       5.0, exact()},
      {"contrast and palettes", "the sixth scheme empties the cache, which holds it alone",
       [seed] {
         const DynamicColor role = freshRole();
         std::vector<DynamicScheme> schemes;
         // Index 5 is the scheme too many. The first five calls bring the memo to 5 entries, the
         // sixth clears it and stores its own, leaving 1. Dropping just the oldest entry would
         // leave 5.
         for (int i = 0; i < 6; ++i) schemes.push_back(DynamicScheme::tonalSpot(seed, i % 2 == 1));
         for (const auto& s : schemes) role.getArgb(s);
         return double(role.cachedSchemeCount());
       },
       1.0, exact()},
      {"contrast and palettes", "asking again for the first scheme solves its colour again (a new entry)",
       [seed] {
         const DynamicColor role = freshRole();
         std::vector<DynamicScheme> schemes;
         for (int i = 0; i < 6; ++i) schemes.push_back(DynamicScheme::tonalSpot(seed, i % 2 == 1));
         for (const auto& s : schemes) role.getArgb(s);
         // schemes[0] lost its entry when the sixth scheme cleared the memo, so this call adds one
         // next to the sixth's: 2. If the old entry had survived, the count would not change.
         role.getArgb(schemes[0]);
         return double(role.cachedSchemeCount());
       },
       2.0, exact()},
      {"contrast and palettes", "content light 6750A4: primaryContainer keeps tone 40.08",
       [] { return MDC::primaryContainer().getTone(contentLight); }, 40.08, digits(2)},
      {"contrast and palettes", "content light 6750A4: primary pushed to 30.08",
       [] { return MDC::primary().getTone(contentLight); }, 30.08, digits(2)},

      // ---- dynamic scheme -------------------------------------------------------------
      {"dynamic scheme", "seed 6750A4: hue", [seed] { return seed.hue(); }, 298.98, digits(2)},
      {"dynamic scheme", "seed 6750A4: chroma", [seed] { return seed.chroma(); }, 47.86, digits(2)},
      {"dynamic scheme", "seed 6750A4: tone", [seed] { return seed.tone(); }, 40.08, digits(2)},
      {"dynamic scheme", "tonal spot light: onPrimary", [] { return double(MDC::onPrimary().getArgb(tonalLight)); },
       double(0xFFFFFFFFu), exact()},
      {"dynamic scheme", "content light: primaryContainer is the seed",
       [] { return double(MDC::primaryContainer().getArgb(contentLight)); }, double(0xFF6750A4u), exact()},
      {"dynamic scheme", "content light: primaryContainer tone",
       [] { return MDC::primaryContainer().getHct(contentLight).tone(); }, 40.08, digits(2)},
      {"dynamic scheme", "content light: primary tone", [] { return MDC::primary().getTone(contentLight); }, 30.08,
       digits(2)},
      {"dynamic scheme", "content light: secondaryContainer tone (chroma search)",
       [] { return MDC::secondaryContainer().getTone(contentLight); }, 87.0, exact()},
      {"dynamic scheme", "monochrome light: primary", [] { return double(MDC::primary().getArgb(monoLight)); },
       double(0xFF000000u), exact()},
      {"dynamic scheme", "monochrome dark: primary", [] { return double(MDC::primary().getArgb(monoDark)); },
       double(0xFFFFFFFFu), exact()},
      {"dynamic scheme", "monochrome dark: onTertiaryContainer",
       [] { return double(MDC::onTertiaryContainer().getArgb(monoDark)); }, double(0xFF000000u), exact()},
      // Every monochrome role is a grey except the error family: its palette is always hue 25,
      // chroma 84, as in the published library.
      {"dynamic scheme", "monochrome light and dark: roles outside the error family that are not grey",
       [] {
         // Counts offenders instead of stopping at the first, so a failure shows how many checks
         // went wrong; a role that is coloured in both schemes adds 2.
         int notGrey = 0;
         for (const auto& r : MDC::all()) {
           // The search leaves out the first letter so that it matches both error and Error,
           // wherever they stand in the name.
           if (QByteArray(r.name).contains("rror")) continue;
           for (const DynamicScheme* s : {&monoLight, &monoDark}) notGrey += isGrey(r.role().getArgb(*s)) ? 0 : 1;
         }
         return double(notGrey);
       },
       0.0, exact()},
      {"dynamic scheme", "seed of tone 55: its tone", [] { return seed55.tone(); }, 55.0, digits(0)},
      {"dynamic scheme", "content light, seed tone 55: primaryContainer tone",
       [] { return MDC::primaryContainer().getTone(content55Light); }, 49.0, exact()},
      {"dynamic scheme", "content light, seed tone 55: primary tone", [] { return MDC::primary().getTone(content55Light); },
       39.0, exact()},
      {"dynamic scheme", "content dark, seed tone 55: primaryContainer tone",
       [] { return MDC::primaryContainer().getTone(content55Dark); }, 60.0, exact()},
      {"dynamic scheme", "content dark, seed tone 55: primary tone", [] { return MDC::primary().getTone(content55Dark); },
       80.0, exact()},
      {"dynamic scheme", "fixIfDisliked(hue 100, chroma 40, tone 50) is that hue and chroma at tone 70",
       [] {
         // Hct::from can land on another hue or chroma than asked for, as the row for chroma 200
         // shows by reporting 52.8. The expected colour is therefore built from in's own hue and
         // chroma; 100 and 40 could miss by a step.
         const Hct in = Hct::from(100, 40, 50);
         return truth(fixIfDisliked(in).argb() == Hct::from(in.hue(), in.chroma(), 70).argb());
       },
       yes(), exact()},
      {"dynamic scheme", "fixIfDisliked(hue 100, chroma 40, tone 50): tone",
       [] { return fixIfDisliked(Hct::from(100, 40, 50)).tone(); }, 70.0, digits(0)},
      {"dynamic scheme", "fixIfDisliked of hue 112 is unchanged",
       [] {
         // Asked for with the same chroma and tone as the changed colour above, so it is the hue,
         // 112, that keeps it out of the correction.
         const Hct in = Hct::from(112, 40, 50);
         return truth(fixIfDisliked(in).argb() == in.argb());
       },
       yes(), exact()},
      {"dynamic scheme", "fixIfDisliked of tone 65 is unchanged",
       [] {
         // Hue and chroma are those asked for in the corrected colour; tone 65 by itself is enough
         // to leave it alone.
         const Hct in = Hct::from(100, 40, 65);
         return truth(fixIfDisliked(in).argb() == in.argb());
       },
       yes(), exact()},
      {"dynamic scheme", "black source content: primary palette chroma", [] { return blackContent.primaryPalette->chroma(); },
       0.0, exact()},
      {"dynamic scheme", "black source content: secondary palette chroma",
       [] { return blackContent.secondaryPalette->chroma(); }, 0.0, exact()},
      {"dynamic scheme", "black source content: tertiary palette chroma",
       [] { return blackContent.tertiaryPalette->chroma(); }, 0.0, exact()},
      {"dynamic scheme", "black source content: neutral palette chroma", [] { return blackContent.neutralPalette->chroma(); },
       0.0, exact()},
      {"dynamic scheme", "black source content: neutral variant palette chroma",
       [] { return blackContent.neutralVariantPalette->chroma(); }, 4.0, exact()},
      {"dynamic scheme", "black source: the analogue is black",
       [] { return double(analogueOf(Hct::fromInt(0xFF000000)).argb()); }, double(0xFF000000u), exact()},
      {"dynamic scheme", "highestSurface of a dark scheme is surfaceBright",
       [] { return truth(&MDC::highestSurface(tonalDark) == &MDC::surfaceBright()); }, yes(), exact()},
      {"dynamic scheme", "highestSurface of a dark scheme: tone",
       [] { return MDC::highestSurface(tonalDark).getTone(tonalDark); }, 24.0, exact()},
      {"dynamic scheme", "highestSurface of a light scheme is surfaceDim",
       [] { return truth(&MDC::highestSurface(tonalLight) == &MDC::surfaceDim()); }, yes(), exact()},
      {"dynamic scheme", "highestSurface of a light scheme: tone",
       [] { return MDC::highestSurface(tonalLight).getTone(tonalLight); }, 87.0, exact()},
  };

  // ---- seeded scheme ----------------------------------------------------------------
  const Color seedColor = Color::fromArgb(0xFF6750A4);
  // Vivid does not keep a seed this light. Light solves primary at tone 60 with white on it; dark
  // solves it at 75, where onPrimary becomes tone 10. The expected values use the hue and chroma
  // read back from light90, not 300 and 20.
  const Hct light90 = Hct::from(300.0, 20.0, 90.0);
  const Color seed90 = Color::fromArgb(light90.argb());
  const Hct vividRed = Hct::fromInt(0xFFFF0000);  // chroma 113 (>= 90): neutral chroma 10
  // Tinted takes a sixth of the seed's chroma here, capped at 10: 30 / 6 = 5, whereas 113.36 / 6 =
  // 18.9 for the red is cut to 10. The solved chroma need not be exactly 30, hence the tolerance
  // on the 5.
  const Hct chroma30 = Hct::from(200.0, 30.0, 50.0);
  // Captures nothing, so the [=] rows can copy it freely. It also has each call name its style
  // outright.
  auto seeded = [](Brightness b, const Color& s, ColorStyle st) { return seededColorScheme(b, s, st); };
  const std::vector<WorkedRow> seededRows = {
      {"seeded scheme", "vivid light 6750A4: primary is the seed itself",
       [=] { return double(argbOf(seeded(Brightness::light, seedColor, ColorStyle::vivid).primary)); },
       double(0xFF6750A4u), exact()},
      {"seeded scheme", "vivid light 6750A4: onPrimary white",
       [=] { return double(argbOf(seeded(Brightness::light, seedColor, ColorStyle::vivid).onPrimary)); },
       double(0xFFFFFFFFu), exact()},
      {"seeded scheme", "vivid dark 6750A4: primary is the seed solved at tone 50",
       [=] { return double(argbOf(seeded(Brightness::dark, seedColor, ColorStyle::vivid).primary)); },
       double(HctSolver::solveToInt(seed.hue(), seed.chroma(), 50.0)), exact()},
      {"seeded scheme", "vivid dark 6750A4: onPrimary white",
       [=] { return double(argbOf(seeded(Brightness::dark, seedColor, ColorStyle::vivid).onPrimary)); },
       double(0xFFFFFFFFu), exact()},
      {"seeded scheme", "seed of tone 90: its tone", [=] { return light90.tone(); }, 90.0, digits(0)},
      {"seeded scheme", "vivid light, seed tone 90: primary at target tone 60",
       [=] { return double(argbOf(seeded(Brightness::light, seed90, ColorStyle::vivid).primary)); },
       double(HctSolver::solveToInt(light90.hue(), light90.chroma(), 60.0)), exact()},
      {"seeded scheme", "vivid light, seed tone 90: onPrimary white",
       [=] { return double(argbOf(seeded(Brightness::light, seed90, ColorStyle::vivid).onPrimary)); },
       double(0xFFFFFFFFu), exact()},
      {"seeded scheme", "vivid dark, seed tone 90: primary at target tone 75",
       [=] { return double(argbOf(seeded(Brightness::dark, seed90, ColorStyle::vivid).primary)); },
       double(HctSolver::solveToInt(light90.hue(), light90.chroma(), 75.0)), exact()},
      {"seeded scheme", "vivid dark, seed tone 90: onPrimary is tone 10 of the seed's palette",
       [=] { return double(argbOf(seeded(Brightness::dark, seed90, ColorStyle::vivid).onPrimary)); },
       double(TonalPalette::of(light90.hue(), light90.chroma())->get(10)), exact()},
      {"seeded scheme", "soft: primary is the dynamic primary",
       [=] {
         // Order matters: the call leaves the scheme it derived from in lastDynamicScheme(), and
         // the next line reads it back. Other rows overwrite that slot, so a row has to make its
         // own call first.
         const ColorScheme s = seeded(Brightness::light, seedColor, ColorStyle::soft);
         return truth(argbOf(s.primary) == MDC::primary().getArgb(*detail::lastDynamicScheme()));
       },
       yes(), exact()},
      {"seeded scheme", "monochrome: primary is the dynamic primary",
       [=] {
         const ColorScheme s = seeded(Brightness::dark, seedColor, ColorStyle::monochrome);
         return truth(argbOf(s.primary) == MDC::primary().getArgb(*detail::lastDynamicScheme()));
       },
       yes(), exact()},
      {"seeded scheme", "tinted, seed chroma >= 90: neutral chroma 10 on every surface role (max 1.5 too)",
       [=] {
         const ColorScheme s = seeded(Brightness::light, Color::fromArgb(vividRed.argb()), ColorStyle::tinted);
         const auto d = detail::lastDynamicScheme();
         // The neutral palette's hue serves eight of the nine roles; outlineVariant belongs to the
         // neutral variant palette and gets that hue in the loop.
         const double hue = d->neutralPalette->hue();
         int wrong = 0;
         // Sets each listed colour of the finished scheme beside the dynamic role that supplies
         // its tone. Pointers to the shared roles are enough, and let the loop recognise
         // outlineVariant by address.
         const std::pair<Color, const DynamicColor*> roles[] = {
             {s.surface, &MDC::surface()},
             {s.surfaceBright, &MDC::surfaceBright()},
             {s.surfaceDim, &MDC::surfaceDim()},
             {s.surfaceContainerLowest, &MDC::surfaceContainerLowest()},
             {s.surfaceContainerLow, &MDC::surfaceContainerLow()},
             {s.surfaceContainer, &MDC::surfaceContainer()},
             {s.surfaceContainerHigh, &MDC::surfaceContainerHigh()},
             {s.surfaceContainerHighest, &MDC::surfaceContainerHighest()},
             {s.outlineVariant, &MDC::outlineVariant()}};
         for (const auto& [c, role] : roles) {
           const double h = role == &MDC::outlineVariant() ? d->neutralVariantPalette->hue() : hue;
           // Rebuilds the colour from three sources: hue from the palette, chroma fixed at 10,
           // tone from the role. The whole ARGB value has to match, and mismatches are counted, so
           // 9 would mean that none of the roles follows the rule.
           wrong += argbOf(c) == HctSolver::solveToInt(h, 10.0, role->getTone(*d)) ? 0 : 1;
         }
         return double(wrong);
       },
       0.0, exact()},
      {"seeded scheme", "tinted, seed of chroma 30: neutral chroma", [=] { return std::min(chroma30.chroma() / 6.0, 10.0); },
       5.0, digits(1)},
      {"seeded scheme", "tinted, seed of chroma 30: surface solved at that chroma",
       [=] {
         // chroma30 lies under the cap, so the expected colour uses a sixth of its chroma
         // directly. The unrounded value goes in, about 5, because the comparison is exact.
         const ColorScheme s = seeded(Brightness::dark, Color::fromArgb(chroma30.argb()), ColorStyle::tinted);
         const auto d = detail::lastDynamicScheme();
         return truth(argbOf(s.surface) == HctSolver::solveToInt(d->neutralPalette->hue(), chroma30.chroma() / 6.0,
                                                                  MDC::surface().getTone(*d)));
       },
       yes(), exact()},
      {"seeded scheme", "dark: surfaceContainer tone",
       [=] { return seeded(Brightness::dark, seedColor, ColorStyle::vivid).surfaceContainer.tone(); }, 15.0,
       digits(0)},
      {"seeded scheme", "dark: surfaceContainerHigh tone",
       [=] { return seeded(Brightness::dark, seedColor, ColorStyle::soft).surfaceContainerHigh.tone(); }, 21.0,
       digits(0)},
      {"seeded scheme", "dark: surfaceContainerHighest tone",
       [=] { return seeded(Brightness::dark, seedColor, ColorStyle::tinted).surfaceContainerHighest.tone(); }, 27.0,
       digits(0)},
      {"seeded scheme", "dark: onSurface tone",
       [=] { return seeded(Brightness::dark, seedColor, ColorStyle::monochrome).onSurface.tone(); }, 97.0,
       digits(0)},
      {"seeded scheme", "surfaceTint equals primary",
       [=] {
         const ColorScheme s = seeded(Brightness::light, Color::fromArgb(0xFF007AFF), ColorStyle::vivid);
         return truth(s.surfaceTint == s.primary);
       },
       yes(), exact()},
      {"seeded scheme", "dark right after light, same seed and style: the same secondary palette object",
       [=] {
         // The returned scheme is dropped; the call is made for the dynamic scheme it leaves
         // behind. No other row uses this seed, so the pair of calls does not lean on earlier
         // rows.
         seeded(Brightness::light, Color::fromArgb(0xFF123456), ColorStyle::vivid);
         // Kept before the dark call replaces the last scheme; read later, it would be the dark
         // one.
         const auto light = detail::lastDynamicScheme();
         seeded(Brightness::dark, Color::fromArgb(0xFF123456), ColorStyle::vivid);
         const auto dark = detail::lastDynamicScheme();
         // light != dark guards the second half: with one and the same scheme, equal palettes
         // would prove nothing. Together they show that a new scheme is made for dark while the
         // palette object is shared.
         return truth(light != dark && light->secondaryPalette == dark->secondaryPalette);
       },
       yes(), exact()},
      {"seeded scheme", "default scheme twice: the same object",
       [] { return truth(&defaultColorScheme(Brightness::dark) == &defaultColorScheme(Brightness::dark)); }, yes(),
       exact()},

      // ---- colour scheme --------------------------------------------------------------
      {"colour scheme", "lerp at 0.49 has a's brightness",
       [] {
         // Brightness cannot be blended, so it switches halfway. 0.49 still falls to the first
         // scheme.
         return truth(ColorScheme::lerp(defaultColorScheme(Brightness::light), defaultColorScheme(Brightness::dark),
                                        0.49)
                          .brightness == Brightness::light);
       },
       yes(), exact()},
      {"colour scheme", "lerp at 0.5 has b's brightness",
       [] {
         // The exact middle belongs to the second scheme, so the first one holds for t below 0.5.
         return truth(ColorScheme::lerp(defaultColorScheme(Brightness::light), defaultColorScheme(Brightness::dark),
                                        0.5)
                          .brightness == Brightness::dark);
       },
       yes(), exact()},
      {"colour scheme", "a scheme lerped with itself is itself",
       [] {
         const ColorScheme& a = defaultColorScheme(Brightness::light);
         // Compared without tolerance, so blending a value with itself at 0.3 must not leave a
         // rounding error in the result.
         return truth(ColorScheme::lerp(a, a, 0.3) == a);
       },
       yes(), exact()},
      {"colour scheme", "toPureBlack, dark surface tone 6: surfaceContainer of tone 12 becomes tone",
       [] {
         // Both colours are set by hand to make the arithmetic visible: the surface falls from 6
         // to 0, and the container is lowered by the same 6, from 12 to 6. It does not turn black,
         // so it still stands out from the page.
         const ColorScheme d = defaultColorScheme(Brightness::dark).copyWith(
             {.surface = Color::fromArgb(HctSolver::solveToInt(280, 2, 6)),
              .surfaceContainer = Color::fromArgb(HctSolver::solveToInt(280, 2, 12))});
         return d.toPureBlack(true).surfaceContainer.tone();
       },
       6.0, digits(0)},
      {"colour scheme", "toPureBlack: surface becomes black",
       [] { return double(argbOf(defaultColorScheme(Brightness::dark).toPureBlack(true).surface)); },
       double(0xFF000000u), exact()},
      {"colour scheme", "alertScrim of opaque black scrim: alpha in dark",
       [] { return defaultColorScheme(Brightness::dark).alertScrim().a; }, 0.48, exact()},
      {"colour scheme", "alertScrim of opaque black scrim: alpha in light",
       [] { return defaultColorScheme(Brightness::light).alertScrim().a; }, 0.2, exact()},
      {"colour scheme", "alertScrim of opaque black scrim: still black",
       [] { return double(argbOf(defaultColorScheme(Brightness::light).alertScrim().withAlpha(1.0))); },
       double(0xFF000000u), exact()},

      // ---- theme data -----------------------------------------------------------------
      {"theme data", "default theme: horizontal density", [] { return ThemeData().visualDensity().horizontal; }, -2.0,
       exact()},
      {"theme data", "default theme: vertical density", [] { return ThemeData().visualDensity().vertical; }, -2.0,
       exact()},
      {"theme data", "default theme: base size adjustment (x)",
       [] { return ThemeData().visualDensity().baseSizeAdjustment().x(); }, -8.0, exact()},
      {"theme data", "default theme: tap target shrinkWrap",
       [] { return truth(ThemeData().tapTargetSize() == TapTargetSize::shrinkWrap); }, yes(), exact()},
      {"theme data", "default theme: platform windows",
       [] { return truth(ThemeData().platform() == TargetPlatform::windows); }, yes(), exact()},
      {"theme data", "default theme: the light default scheme",
       [] { return truth(ThemeData().colorScheme() == defaultColorScheme(Brightness::light)); }, yes(), exact()},
      {"theme data", "default theme: scaffold colour is its surfaceContainer",
       [] {
         const ThemeData t;
         return truth(t.scaffoldBackgroundColor() == t.colorScheme().surfaceContainer);
       },
       yes(), exact()},
      {"theme data", "android theme: density (0, 0)",
       [] { return truth(ThemeData({.platform = TargetPlatform::android}).visualDensity() == VisualDensity{}); },
       yes(), exact()},
      {"theme data", "android theme: tap target padded",
       [] {
         return truth(ThemeData({.platform = TargetPlatform::android}).tapTargetSize() == TapTargetSize::padded);
       },
       yes(), exact()},
      {"theme data", "copyWith(scheme s) on an explicit scaffold colour: the page colour of s",
       [] {
         // An explicit scaffold colour does not survive a new scheme: the copy takes the page
         // colour of s, which for a dark scheme is surface. Keeping 0xFF112233 would put a page of
         // the old scheme under colours of the new one.
         const ThemeDataPtr t = ThemeData::create({.scaffoldBackgroundColor = Color::fromArgb(0xFF112233)});
         const ColorScheme& s = defaultColorScheme(Brightness::dark);
         return truth(t->copyWith({.colorScheme = s})->scaffoldBackgroundColor() == s.surface);
       },
       yes(), exact()},
      {"theme data", "copyWith(density) keeps the scaffold colour",
       [] {
         // The counterpart: no scheme is given, so nothing calls for a new page colour and
         // 0xFF112233 stays.
         const ThemeDataPtr t = ThemeData::create({.scaffoldBackgroundColor = Color::fromArgb(0xFF112233)});
         return double(argbOf(t->copyWith({.visualDensity = VisualDensity{1, 1}})->scaffoldBackgroundColor()));
       },
       double(0xFF112233u), exact()},
      {"theme data", "estimateBrightnessForColor(white) is light",
       [] { return truth(ThemeData::estimateBrightnessForColor(Color::fromArgb(0xFFFFFFFF)) == Brightness::light); },
       yes(), exact()},
      {"theme data", "estimateBrightnessForColor(black) is dark",
       [] { return truth(ThemeData::estimateBrightnessForColor(Color::fromArgb(0xFF000000)) == Brightness::dark); },
       yes(), exact()},
      {"theme data", "a grey of relative luminance 0.3: (0.35)^2",
       [] {
         // sRGB level whose linear value is 0.3.
         const double v = 1.055 * std::pow(0.3, 1 / 2.4) - 0.055;
         // v is the encoded level, about 0.584. The channels stay fractions, since rounding to 8
         // bits would shift the luminance by more than the 1e-9 allowed. Equal channels give a
         // luminance equal to their linear value, 0.3.
         const Color grey{1.0, v, v, v};
         const double l = grey.computeLuminance();
         // (0.3 + 0.05)^2 = 0.1225; the next row expects a grey with this figure to count as dark.
         return (l + 0.05) * (l + 0.05);
       },
       0.1225, 1e-9},
      {"theme data", "a grey of relative luminance 0.3 is dark",
       [] {
         const double v = 1.055 * std::pow(0.3, 1 / 2.4) - 0.055;
         return truth(ThemeData::estimateBrightnessForColor(Color{1.0, v, v, v}) == Brightness::dark);
       },
       yes(), exact()},
      {"theme data", "motionDuration of 300 ms with animations disabled",
       [] {
         ThemeScopeNode ctx;
         ctx.setDisableAnimations(true);
         return double(motionDuration(ctx, std::chrono::milliseconds(300)).count());
       },
       0.0, exact()},
      {"theme data", "motionDuration of 300 ms with animations enabled",
       [] { return double(motionDuration(ThemeScopeNode(), std::chrono::milliseconds(300)).count()); }, 300.0,
       exact()},
  };
  rows.insert(rows.end(), seededRows.begin(), seededRows.end());
  return rows;
}

// The rows pin the text forms: hex() drops alpha, writes capitals and keeps leading zeros, so
// 0x800A0B0C becomes #0A0B0C. toString() yields type and enumerator, as in Variant.tonalSpot.
std::vector<WorkedTextRow> workedTextRows() {
  // The linux fallback is an optional list; value_or turns a missing one into an empty list, and
  // join makes one string of it, so order and spelling are checked together.
  return {
      {"colour scheme", "hex of 0xFF6750A4", [] { return Color::fromArgb(0xFF6750A4).hex(); }, "#6750A4"},
      {"colour scheme", "hex of alpha 0x80, 0A 0B 0C", [] { return Color::fromArgb(0x800A0B0C).hex(); }, "#0A0B0C"},
      {"dynamic scheme", "Variant text form", [] { return QString::fromLatin1(toString(Variant::tonalSpot)); },
       "Variant.tonalSpot"},
      {"contrast and palettes", "TonePolarity text form", [] { return QString::fromLatin1(toString(TonePolarity::nearer)); },
       "TonePolarity.nearer"},
      {"seeded scheme", "ColorStyle text form", [] { return QString::fromLatin1(toString(ColorStyle::monochrome)); },
       "ColorStyle.monochrome"},
      {"theme data", "ThemeMode text form", [] { return QString::fromLatin1(toString(ThemeMode::system)); },
       "ThemeMode.system"},
      {"theme data", "systemFontOf(windows)", [] { return systemFontOf(TargetPlatform::windows).family; }, "Segoe UI"},
      {"theme data", "systemFontOf(iOS, display)",
       [] { return systemFontOf(TargetPlatform::iOS, true).family; }, "CupertinoSystemDisplay"},
      {"theme data", "systemFontOf(linux) fallback",
       [] { return systemFontOf(TargetPlatform::linux).fallback.value_or(QStringList{}).join(','); },
       "Ubuntu,Cantarell,DejaVu Sans,Liberation Sans,Arial"},
  };
}

// Runs the tables row by row with EXPECT, not ASSERT, so one wrong figure does not hide the rest.
TEST(WorkedExamples, EveryWorkedExampleHolds) {
  const std::vector<WorkedRow> rows = workedNumberRows();
  // A floor, not the exact size: it catches a table that has lost a large part of its rows, yet
  // new rows need no change here.
  EXPECT_GE(rows.size(), 60u);
  int checked = 0;
  for (const WorkedRow& row : rows) {
    // Evaluated once and kept, since some rows change state as they run, such as the last dynamic
    // scheme; a second call for the message could differ.
    const double actual = row.actual();
    // Lives until the end of the iteration, so the label is attached to this row's failure in
    // either branch.
    SCOPED_TRACE((row.topic + ": " + row.what).toStdString());
    if (row.tolerance == 0.0) {
      // The hex form makes colour rows readable; for fractional rows it shows just the integer
      // part, and the full value stands in the message before it.
      EXPECT_EQ(actual, row.expected) << std::hex << "actual 0x" << std::uint32_t(actual) << " expected 0x"
                                      << std::uint32_t(row.expected);
    } else {
      // The bound is inclusive, and digits() adds 1e-12 so that a value exactly half a unit off
      // does not fail through rounding.
      EXPECT_NEAR(actual, row.expected, row.tolerance);
    }
    ++checked;
  }
  for (const WorkedTextRow& row : workedTextRows()) {
    SCOPED_TRACE((row.topic + ": " + row.what).toStdString());
    EXPECT_EQ(row.actual(), row.expected);
    ++checked;
  }
  // Puts the number of rows from both tables into the test report under the key rows.
  RecordProperty("rows", checked);
}

}  // namespace
}  // namespace orvia
