#pragma once
// The theme of one brightness (colour scheme, target platform, density,
// tap-target policy, scaffold colour, optional elevated scheme, font family) and its small
// value types.

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "orvia_ui/runtime/target_platform.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/color_scheme.h"

namespace orvia {


enum class TapTargetSize { padded, shrinkWrap };

enum class ThemeMode { system, light, dark };
const char* toString(ThemeMode m);  // "ThemeMode.system", ...

// Density in steps (negative is denser); one step is 4 logical pixels.
struct VisualDensity {
  double horizontal = 0.0;
  double vertical = 0.0;

  bool operator==(const VisualDensity&) const = default;

  // (horizontal x 4, vertical x 4) logical pixels.
  QPointF baseSizeAdjustment() const { return {horizontal * 4.0, vertical * 4.0}; }

  struct Constraints {
    double minWidth = 0.0;
    double maxWidth = 0.0;
    double minHeight = 0.0;
    double maxHeight = 0.0;
    bool operator==(const Constraints&) const = default;
  };
  // The minima grown by the adjustment and clamped to 0..maximum; the maxima unchanged.
  Constraints effectiveConstraints(const Constraints& c) const;
};

// The icon theme a Theme publishes: white on dark schemes, black at alpha 0xDD on light ones.
// A fill or opacity set here applies to the glyphs below that set none of their own.
struct IconThemeData {
  Color color;
  std::optional<double> size;
  std::optional<double> fill;
  std::optional<double> opacity;
  bool operator==(const IconThemeData&) const = default;
};

// The two base text styles of a theme, from which the typography derives every
// text style: no size, weight or height here.
struct BaseTextStyle {
  bool inherit = false;
  Color color;
  Color decorationColor;
  enum class Baseline { alphabetic, ideographic } baseline = Baseline::alphabetic;
  enum class LeadingDistribution { proportional, even } leadingDistribution = LeadingDistribution::even;
  bool decorationNone = true;
  QString fontFamily;
  QStringList fontFamilyFallback;
};

// The constructor's named parameters, each optional.
struct ThemeDataParams {
  std::optional<Brightness> brightness = std::nullopt;  // only chooses the default scheme
  std::optional<ColorScheme> colorScheme = std::nullopt;
  std::optional<ColorScheme> elevatedColorScheme = std::nullopt;
  std::optional<QString> fontFamily = std::nullopt;
  std::optional<QStringList> fontFamilyFallback = std::nullopt;
  std::optional<TargetPlatform> platform = std::nullopt;
  std::optional<Color> scaffoldBackgroundColor = std::nullopt;
  std::optional<TapTargetSize> tapTargetSize = std::nullopt;
  std::optional<VisualDensity> visualDensity = std::nullopt;
};

struct ThemeDataChanges {
  std::optional<ColorScheme> colorScheme = std::nullopt;
  std::optional<Color> scaffoldBackgroundColor = std::nullopt;
  std::optional<VisualDensity> visualDensity = std::nullopt;
};

class ThemeData;
// Themes are shared immutable objects: two themes are the same only when they are the same
// object (no equality of their own).
using ThemeDataPtr = std::shared_ptr<const ThemeData>;

class ThemeData {
 public:
  explicit ThemeData(const ThemeDataParams& params);
  ThemeData() : ThemeData(ThemeDataParams{}) {}
  static ThemeDataPtr create(const ThemeDataParams& params = ThemeDataParams{});

  const ColorScheme& colorScheme() const { return colorScheme_; }
  TargetPlatform platform() const { return platform_; }
  const std::optional<QString>& fontFamily() const { return fontFamily_; }
  const std::optional<QStringList>& fontFamilyFallback() const { return fontFamilyFallback_; }
  const VisualDensity& visualDensity() const { return visualDensity_; }
  TapTargetSize tapTargetSize() const { return tapTargetSize_; }
  const Color& scaffoldBackgroundColor() const { return scaffoldBackgroundColor_; }
  const std::optional<ColorScheme>& elevatedColorScheme() const { return elevatedColorScheme_; }
  Brightness brightness() const { return colorScheme_.brightness; }

  // Built on first read and then kept.
  const BaseTextStyle& displayTextStyle() const;
  const BaseTextStyle& bodyTextStyle() const;
  IconThemeData iconTheme() const;

  // Absent changes keep the current values, except that a new scheme without a new scaffold
  // colour recomputes the scaffold colour from the new scheme.
  ThemeDataPtr copyWith(const ThemeDataChanges& changes) const;

  // Light when (L + 0.05)^2 > 0.15 for the colour's relative luminance L, else dark.
  static Brightness estimateBrightnessForColor(const Color& color);
  // The page colour of a scheme: surfaceContainer when light, surface when dark.
  static Color pageColorOf(const ColorScheme& scheme);
  // The theme Theme::of answers when no Theme is above: built once with every default.
  static ThemeDataPtr fallback();

 private:
  BaseTextStyle buildTextStyle(bool display) const;

  ColorScheme colorScheme_;
  TargetPlatform platform_;
  std::optional<QString> fontFamily_;
  std::optional<QStringList> fontFamilyFallback_;
  VisualDensity visualDensity_;
  TapTargetSize tapTargetSize_;
  Color scaffoldBackgroundColor_;
  std::optional<ColorScheme> elevatedColorScheme_;
  mutable std::optional<BaseTextStyle> displayTextStyle_;
  mutable std::optional<BaseTextStyle> bodyTextStyle_;
};

}  // namespace orvia
