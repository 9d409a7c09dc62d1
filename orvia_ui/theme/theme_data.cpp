/*
 * Resolves optional theme parameters into complete values and derives page colour, icon colour and
 * base text styles from them. The constructor fills the gaps, and several defaults depend on the
 * scheme or platform resolved before them. copyWith passes the resolved values back through the
 * same constructor, so what it keeps is not derived again.
 */
#include "orvia_ui/theme/theme_data.h"

#include <algorithm>
#include <map>

#include "orvia_ui/theme/seeded_color_scheme.h"

namespace orvia {

const char* toString(ThemeMode m) {
  switch (m) {
    case ThemeMode::system: return "ThemeMode.system";
    case ThemeMode::light: return "ThemeMode.light";
    case ThemeMode::dark: return "ThemeMode.dark";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "ThemeMode.?";
}

VisualDensity::Constraints VisualDensity::effectiveConstraints(const Constraints& c) const {
  // With density -2 the adjustment is -8, so a minimum of 48 becomes 40 and a minimum of 4 stops
  // at 0. The maxima must not be negative, since std::clamp needs its lower bound to be no greater
  // than its upper one.
  const QPointF adjust = baseSizeAdjustment();
  Constraints out = c;
  out.minWidth = std::clamp(c.minWidth + adjust.x(), 0.0, c.maxWidth);
  out.minHeight = std::clamp(c.minHeight + adjust.y(), 0.0, c.maxHeight);
  return out;
}

Color ThemeData::pageColorOf(const ColorScheme& scheme) {
  return scheme.isDark() ? scheme.surface : scheme.surfaceContainer;
}

// Members initialise in declaration order, so the scheme and platform are ready when density, tap
// target and scaffold colour read them. Keep that order in the class when adding fields.
ThemeData::ThemeData(const ThemeDataParams& p)
    : colorScheme_(p.colorScheme ? *p.colorScheme : defaultColorScheme(p.brightness.value_or(Brightness::light))),
      platform_(p.platform.value_or(TargetPlatform::windows)),
      fontFamily_(p.fontFamily),
      fontFamilyFallback_(p.fontFamilyFallback),
      visualDensity_(p.visualDensity ? *p.visualDensity
                                     : (isDesktopPlatform(platform_) ? VisualDensity{-2.0, -2.0} : VisualDensity{})),
      tapTargetSize_(p.tapTargetSize ? *p.tapTargetSize
                                     : (isDesktopPlatform(platform_) ? TapTargetSize::shrinkWrap : TapTargetSize::padded)),
      scaffoldBackgroundColor_(p.scaffoldBackgroundColor ? *p.scaffoldBackgroundColor : pageColorOf(colorScheme_)),
      elevatedColorScheme_(p.elevatedColorScheme) {}

ThemeDataPtr ThemeData::create(const ThemeDataParams& params) { return std::make_shared<const ThemeData>(params); }

BaseTextStyle ThemeData::buildTextStyle(bool display) const {
  const SystemFont system = systemFontOf(platform_, display);
  BaseTextStyle style;
  style.inherit = false;
  style.color = colorScheme_.onSurface;
  style.decorationColor = colorScheme_.onSurface;
  style.baseline = BaseTextStyle::Baseline::alphabetic;
  style.leadingDistribution = BaseTextStyle::LeadingDistribution::even;
  style.decorationNone = true;
  style.fontFamily = fontFamily_ ? *fontFamily_ : system.family;
  // A list that is given but empty still counts as given, so the system's fallback fonts are not
  // used then.
  style.fontFamilyFallback = fontFamilyFallback_ ? *fontFamilyFallback_ : system.fallback.value_or(QStringList{});
  return style;
}

const BaseTextStyle& ThemeData::displayTextStyle() const {
  // The kept style cannot go stale, because no method changes the scheme, platform or fonts after
  // construction.
  if (!displayTextStyle_) displayTextStyle_ = buildTextStyle(true);
  return *displayTextStyle_;
}

const BaseTextStyle& ThemeData::bodyTextStyle() const {
  if (!bodyTextStyle_) bodyTextStyle_ = buildTextStyle(false);
  return *bodyTextStyle_;
}

IconThemeData ThemeData::iconTheme() const {
  return {colorScheme_.isDark() ? Color::fromArgb(0xFFFFFFFF) : Color::fromArgb(0xDD000000), std::nullopt};
}

ThemeDataPtr ThemeData::copyWith(const ThemeDataChanges& changes) const {
  ThemeDataParams p;
  p.colorScheme = changes.colorScheme ? *changes.colorScheme : colorScheme_;
  // Not among the possible changes, so the elevated scheme carries over even when the main scheme
  // is replaced.
  p.elevatedColorScheme = elevatedColorScheme_;
  p.fontFamily = fontFamily_;
  p.fontFamilyFallback = fontFamilyFallback_;
  p.platform = platform_;
  p.tapTargetSize = tapTargetSize_;
  p.visualDensity = changes.visualDensity ? *changes.visualDensity : visualDensity_;
  // An explicit colour wins over a new scheme. With neither, the current colour is passed on by
  // name, because leaving it out would make the constructor derive one and lose a custom colour.
  if (changes.scaffoldBackgroundColor) p.scaffoldBackgroundColor = *changes.scaffoldBackgroundColor;
  else if (changes.colorScheme) p.scaffoldBackgroundColor = pageColorOf(*changes.colorScheme);
  else p.scaffoldBackgroundColor = scaffoldBackgroundColor_;
  return create(p);
}

Brightness ThemeData::estimateBrightnessForColor(const Color& color) {
  const double l = color.computeLuminance();
  // The limit lies near a luminance of 0.337: 0.3 gives 0.1225 and counts as dark, 0.4 gives
  // 0.2025 and counts as light.
  return (l + 0.05) * (l + 0.05) > 0.15 ? Brightness::light : Brightness::dark;
}

ThemeDataPtr ThemeData::fallback() {
  // Keyed by platform; only the windows entry is ever used.
  static std::map<TargetPlatform, ThemeDataPtr> fallbacks;
  // The lookup inserts a null entry the first time, and the reference lets it be filled in place.
  // Later calls answer the same object, which matters because themes are compared by identity.
  ThemeDataPtr& entry = fallbacks[TargetPlatform::windows];
  if (!entry) entry = create();
  return entry;
}

}  // namespace orvia
