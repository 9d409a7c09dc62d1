#pragma once
// The kit's colour vocabulary: 46 colour roles plus a brightness, in the
// Material 3 role vocabulary, with the derived roles that are never stored (success, warning,
// destructive, alert scrim, pure black) and the colour utilities.

#include <array>
#include <optional>
#include <span>

#include "orvia_ui/theme/color.h"

namespace orvia {

enum class Brightness { light, dark };

struct ColorScheme {
  Brightness brightness = Brightness::light;
  Color primary;
  Color onPrimary;
  Color primaryContainer;
  Color onPrimaryContainer;
  Color primaryFixed;
  Color primaryFixedDim;
  Color onPrimaryFixed;
  Color onPrimaryFixedVariant;
  Color secondary;
  Color onSecondary;
  Color secondaryContainer;
  Color onSecondaryContainer;
  Color secondaryFixed;
  Color secondaryFixedDim;
  Color onSecondaryFixed;
  Color onSecondaryFixedVariant;
  Color tertiary;
  Color onTertiary;
  Color tertiaryContainer;
  Color onTertiaryContainer;
  Color tertiaryFixed;
  Color tertiaryFixedDim;
  Color onTertiaryFixed;
  Color onTertiaryFixedVariant;
  Color error;
  Color onError;
  Color errorContainer;
  Color onErrorContainer;
  Color surface;
  Color onSurface;
  Color surfaceDim;
  Color surfaceBright;
  Color surfaceContainerLowest;
  Color surfaceContainerLow;
  Color surfaceContainer;
  Color surfaceContainerHigh;
  Color surfaceContainerHighest;
  Color onSurfaceVariant;
  Color outline;
  Color outlineVariant;
  Color shadow;
  Color scrim;
  Color inverseSurface;
  Color inverseOnSurface;
  Color inversePrimary;
  Color surfaceTint;

  bool isDark() const { return brightness == Brightness::dark; }

  // Brightness identical and the 46 colours equal one by one (identity first).
  bool operator==(const ColorScheme& other) const;

  // Only the eight surface roles can be replaced; every other field is copied.
  struct SurfaceRoles {
    std::optional<Color> surface = std::nullopt;
    std::optional<Color> surfaceBright = std::nullopt;
    std::optional<Color> surfaceContainer = std::nullopt;
    std::optional<Color> surfaceContainerHigh = std::nullopt;
    std::optional<Color> surfaceContainerHighest = std::nullopt;
    std::optional<Color> surfaceContainerLow = std::nullopt;
    std::optional<Color> surfaceContainerLowest = std::nullopt;
    std::optional<Color> surfaceDim = std::nullopt;
  };
  ColorScheme copyWith(const SurfaceRoles& replaced) const;

  // Every colour component-wise linear in t; the brightness is a's when t < 0.5, else b's
  // (also when t is not a number). When a and b are the same object the result equals a.
  static ColorScheme lerp(const ColorScheme& a, const ColorScheme& b, double t);

  // ---- ColorSchemeExtension: derived roles, computed on every read ----------------------
  Color success() const;             // success palette tone 40 / 80
  Color successContainer() const;    // 90 / 30
  Color onSuccessContainer() const;  // 30 / 90
  Color warning() const;             // warning palette tone 40 / 80
  Color warningContainer() const;    // 90 / 30
  Color onWarningContainer() const;  // 30 / 90
  Color destructive() const;         // opaque red (255, 56, 60) light, (255, 66, 69) dark
  Color alertScrim() const;          // scrim at alpha 0.2 light, 0.48 dark
  // The scheme unchanged unless enabled and dark; otherwise the pure-black surfaces.
  ColorScheme toPureBlack(bool enabled) const;

  // The 46 colour roles with their names, in declaration order (for lerp, hashing, the tool).
  struct Role {
    const char* name;
    Color ColorScheme::*field;
  };
  static std::span<const Role> roles();
};

std::size_t qHash(const ColorScheme& s, std::size_t seed = 0);

}  // namespace orvia
