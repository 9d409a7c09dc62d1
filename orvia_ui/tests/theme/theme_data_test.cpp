// Theme data, the theme lookup, motion durations and the kit's texts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {
namespace {

// With nothing given the platform is windows, and density and tap target size follow from it,
// while the colour scheme follows from the brightness. The checks vary one input at a time.
TEST(ThemeDataTest, Defaults) {
  const ThemeData t;
  EXPECT_EQ(t.platform(), TargetPlatform::windows);
  EXPECT_EQ(t.visualDensity(), (VisualDensity{-2, -2}));
  EXPECT_EQ(t.tapTargetSize(), TapTargetSize::shrinkWrap);
  EXPECT_EQ(t.colorScheme(), defaultColorScheme(Brightness::light));
  // The page colour hangs on the brightness: surfaceContainer in light, surface in the dark theme
  // below.
  EXPECT_EQ(t.scaffoldBackgroundColor(), t.colorScheme().surfaceContainer);
  EXPECT_FALSE(t.elevatedColorScheme().has_value());
  EXPECT_FALSE(t.fontFamily().has_value());
  const ThemeData dark({.brightness = Brightness::dark});
  EXPECT_EQ(dark.colorScheme(), defaultColorScheme(Brightness::dark));
  EXPECT_EQ(dark.scaffoldBackgroundColor(), dark.colorScheme().surface);
  for (TargetPlatform p : {TargetPlatform::macOS, TargetPlatform::linux})
    EXPECT_EQ(ThemeData({.platform = p}).tapTargetSize(), TapTargetSize::shrinkWrap);
  // These three take padded targets and zero density, the opposite of windows on both counts.
  for (TargetPlatform p : {TargetPlatform::android, TargetPlatform::iOS, TargetPlatform::fuchsia}) {
    EXPECT_EQ(ThemeData({.platform = p}).tapTargetSize(), TapTargetSize::padded);
    EXPECT_EQ(ThemeData({.platform = p}).visualDensity(), (VisualDensity{0, 0}));
  }
  // Given values win.
  const ThemeData given({.platform = TargetPlatform::android, .tapTargetSize = TapTargetSize::shrinkWrap,
                         .visualDensity = VisualDensity{1, -1}});
  // android alone would yield padded and (0, 0), so both values read here must come from the
  // arguments. The unequal pair (1, -1) would also expose swapped axes.
  EXPECT_EQ(given.tapTargetSize(), TapTargetSize::shrinkWrap);
  EXPECT_EQ(given.visualDensity(), (VisualDensity{1, -1}));
}

TEST(ThemeDataTest, CopyWithKeepsWhatIsNotGiven) {
  const ColorScheme other = seededColorScheme(Brightness::light, Color::fromArgb(0xFF007AFF));
  // linux alone would give shrinkWrap. The explicit padded therefore shows, after the copy, that
  // copyWith carries the value over and does not derive it afresh from the platform.
  const ThemeDataPtr t = ThemeData::create({.elevatedColorScheme = other,
                                            .fontFamily = QStringLiteral("Inter"),
                                            .platform = TargetPlatform::linux,
                                            .tapTargetSize = TapTargetSize::padded});
  const ThemeDataPtr c = t->copyWith({.colorScheme = other});
  EXPECT_NE(c.get(), t.get());
  EXPECT_EQ(c->colorScheme(), other);
  // The scaffold colour was not given, so it is derived again from the new scheme; keeping t's
  // colour would leave the page in the old palette.
  EXPECT_EQ(c->scaffoldBackgroundColor(), other.surfaceContainer);
  EXPECT_EQ(c->platform(), TargetPlatform::linux);
  EXPECT_EQ(c->fontFamily(), QStringLiteral("Inter"));
  EXPECT_EQ(c->tapTargetSize(), TapTargetSize::padded);
  EXPECT_EQ(c->elevatedColorScheme(), other);
  EXPECT_EQ(c->visualDensity(), t->visualDensity());
  const ThemeDataPtr s = t->copyWith({.scaffoldBackgroundColor = Color::fromArgb(0xFF010203)});
  EXPECT_EQ(s->scaffoldBackgroundColor(), Color::fromArgb(0xFF010203));
  EXPECT_EQ(s->colorScheme(), t->colorScheme());
}

TEST(ThemeDataTest, BaseTextStylesAreBuiltOnceFromThePlatformFont) {
  const ThemeData win;
  // Bound as a reference so that the address comparison can tell a stored style from an equal one
  // built anew on each call.
  const BaseTextStyle& body = win.bodyTextStyle();
  EXPECT_EQ(&body, &win.bodyTextStyle());
  EXPECT_EQ(body.fontFamily, "Segoe UI");
  EXPECT_TRUE(body.fontFamilyFallback.isEmpty());
  EXPECT_FALSE(body.inherit);
  EXPECT_EQ(body.color, win.colorScheme().onSurface);
  EXPECT_EQ(body.decorationColor, win.colorScheme().onSurface);
  EXPECT_EQ(body.leadingDistribution, BaseTextStyle::LeadingDistribution::even);
  const ThemeData ios({.platform = TargetPlatform::iOS});
  EXPECT_EQ(ios.displayTextStyle().fontFamily, "CupertinoSystemDisplay");
  EXPECT_EQ(ios.bodyTextStyle().fontFamily, "CupertinoSystemText");
  const ThemeData linux({.platform = TargetPlatform::linux});
  EXPECT_EQ(linux.bodyTextStyle().fontFamily, "Roboto");
  // The five are Ubuntu, Cantarell, DejaVu Sans, Liberation Sans and Arial; windows has none.
  EXPECT_EQ(linux.bodyTextStyle().fontFamilyFallback.size(), 5);
  const ThemeData own({.fontFamily = QStringLiteral("Inter"), .fontFamilyFallback = QStringList{"Noto Sans"},
                       .platform = TargetPlatform::linux});
  // The given family and fallback list replace the platform's; the five linux fallbacks are not
  // appended.
  EXPECT_EQ(own.displayTextStyle().fontFamily, "Inter");
  EXPECT_EQ(own.displayTextStyle().fontFamilyFallback, QStringList{"Noto Sans"});
  EXPECT_EQ(systemFontOf(TargetPlatform::android).family, "Roboto");
  EXPECT_EQ(systemFontOf(TargetPlatform::macOS).family, ".AppleSystemUIFont");
}

TEST(ThemeDataTest, IconTheme) {
  // 0xDD is 221 of 255, so a light theme draws icons in black at about 87 % opacity, while a dark
  // one uses opaque white.
  EXPECT_EQ(ThemeData().iconTheme().color, Color::fromArgb(0xDD000000));
  EXPECT_EQ(ThemeData({.brightness = Brightness::dark}).iconTheme().color, Color::fromArgb(0xFFFFFFFF));
  EXPECT_FALSE(ThemeData().iconTheme().size.has_value());
}

TEST(VisualDensityTest, EffectiveConstraints) {
  const VisualDensity d{-2, -2};
  // One density step is worth 4 units: -2 * 4 = -8 on both axes.
  EXPECT_EQ(d.baseSizeAdjustment(), QPointF(-8, -8));
  const auto c = d.effectiveConstraints({.minWidth = 40, .maxWidth = 100, .minHeight = 4, .maxHeight = 30});
  // Minimums shift, maximums stay: 40 - 8 = 32, and 4 - 8 = -4 is raised to 0.
  EXPECT_EQ(c.minWidth, 32);
  EXPECT_EQ(c.minHeight, 0);
  EXPECT_EQ(c.maxWidth, 100);
  EXPECT_EQ(c.maxHeight, 30);
  const auto grown = VisualDensity{4, 4}.effectiveConstraints({.minWidth = 90, .maxWidth = 100, .minHeight = 0,
                                                               .maxHeight = 10});
  // Growth stops at the maximum: 90 + 16 = 106 is cut to 100, and 0 + 16 to 10, which keeps the
  // minimum within the maximum.
  EXPECT_EQ(grown.minWidth, 100);
  EXPECT_EQ(grown.minHeight, 10);
}

TEST(ThemeLookup, NearestThemeOrTheOneFallback) {
  ThemeScopeNode root;
  const ThemeDataPtr fallback = Theme::of(root);
  EXPECT_EQ(fallback.get(), Theme::of(root).get());  // built once, reused
  EXPECT_EQ(fallback.get(), ThemeData::fallback().get());
  EXPECT_EQ(fallback->colorScheme(), defaultColorScheme(Brightness::light));

  const ThemeDataPtr outer = ThemeData::create({.brightness = Brightness::dark});
  const ThemeDataPtr inner = ThemeData::create({.platform = TargetPlatform::android});
  root.setTheme(outer);
  ThemeScopeNode middle(&root);
  ThemeScopeNode leaf(&middle);
  EXPECT_EQ(Theme::of(leaf).get(), outer.get());
  EXPECT_EQ(Theme::brightnessOf(leaf), Brightness::dark);
  EXPECT_EQ(colorSchemeOf(leaf), outer->colorScheme());
  // leaf already exists and is not rebuilt; the same lookup from it must now stop at inner instead
  // of going on to root.
  middle.setTheme(inner);
  EXPECT_EQ(Theme::of(leaf).get(), inner.get());
  EXPECT_GE(leaf.themeDependencies(), 3);  // every lookup registered a dependency

  EXPECT_FALSE(Theme::updateShouldNotify(inner, inner));
  // These two also differ in content, so this shows that a changed theme notifies, but not that
  // identity alone decides.
  EXPECT_TRUE(Theme::updateShouldNotify(inner, ThemeData::create()));
}

TEST(ThemeLookup, MotionDuration) {
  using std::chrono::milliseconds;
  ThemeScopeNode root;
  ThemeScopeNode leaf(&root);
  EXPECT_EQ(motionDuration(leaf, milliseconds(300)), milliseconds(300));
  root.setDisableAnimations(true);
  EXPECT_EQ(motionDuration(leaf, milliseconds(300)), milliseconds(0));
  // An explicit false on leaf beats root's true, so the setting has three states: unset, which
  // inherits, true and false.
  leaf.setDisableAnimations(false);
  EXPECT_EQ(motionDuration(leaf, milliseconds(200)), milliseconds(200));
}

class EnglishTexts : public UiLocalizations {
 public:
  QString back() const override { return "Back"; }
  QString cancel() const override { return "Cancel"; }
  QString clearSearch() const override { return "Clear search"; }
  QString close() const override { return "Close"; }
  QString copy() const override { return "Copy"; }
  QString cut() const override { return "Cut"; }
  QString dialog() const override { return "Dialog"; }
  QString hidePassword() const override { return "Hide password"; }
  QString more() const override { return "More"; }
  QString noSearchResults() const override { return "No results"; }
  QString paste() const override { return "Paste"; }
  QString reset() const override { return "Reset"; }
  QString search() const override { return "Search"; }
  QString select() const override { return "Select"; }
  QString selectAll() const override { return "Select all"; }
  QString showLess() const override { return "Show less"; }
  QString showMore() const override { return "Show more"; }
  QString showPassword() const override { return "Show password"; }
  QString sort() const override { return "Sort"; }
  QString submit() const override { return "Submit"; }
};

TEST(UiLocalizationsTest, OfFindsTheInstalledTextsOrFails) {
  ThemeScopeNode root;
  ThemeScopeNode leaf(&root);
  // With nothing installed on the path to root, of() throws rather than returning some default
  // text, so the texts must be installed before they are asked for.
  EXPECT_THROW(UiLocalizations::of(leaf), std::logic_error);
  const EnglishTexts texts;
  root.setUiLocalizations(&texts);
  EXPECT_EQ(UiLocalizations::of(leaf).selectAll(), "Select all");
  // The same address comes back: no copy is made, so texts has to live as long as lookups go
  // through root.
  EXPECT_EQ(&UiLocalizations::of(leaf), &texts);
}

}  // namespace
}  // namespace orvia
