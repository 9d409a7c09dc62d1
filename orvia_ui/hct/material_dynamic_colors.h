#pragma once
// The colour roles (one DynamicColor per role, each created on first use and
// shared by every scheme for the rest of the process).

#include "orvia_ui/hct/dynamic_color.h"
#include "orvia_ui/hct/dynamic_scheme.h"

namespace orvia {

class MaterialDynamicColors {
 public:
  MaterialDynamicColors() = delete;

  // surfaceBright in a dark scheme, surfaceDim in a light one.
  static const DynamicColor& highestSurface(const DynamicScheme& s);

  static const DynamicColor& primary();
  static const DynamicColor& onPrimary();
  static const DynamicColor& primaryContainer();
  static const DynamicColor& inversePrimary();
  static const DynamicColor& primaryFixed();
  static const DynamicColor& primaryFixedDim();
  static const DynamicColor& onPrimaryFixed();
  static const DynamicColor& onPrimaryFixedVariant();

  static const DynamicColor& secondary();
  static const DynamicColor& onSecondary();
  static const DynamicColor& secondaryContainer();
  static const DynamicColor& onSecondaryContainer();
  static const DynamicColor& secondaryFixed();
  static const DynamicColor& secondaryFixedDim();
  static const DynamicColor& onSecondaryFixed();
  static const DynamicColor& onSecondaryFixedVariant();

  static const DynamicColor& tertiary();
  static const DynamicColor& onTertiary();
  static const DynamicColor& tertiaryContainer();
  static const DynamicColor& onTertiaryContainer();
  static const DynamicColor& tertiaryFixed();
  static const DynamicColor& tertiaryFixedDim();
  static const DynamicColor& onTertiaryFixed();
  static const DynamicColor& onTertiaryFixedVariant();

  static const DynamicColor& error();
  static const DynamicColor& onError();
  static const DynamicColor& errorContainer();
  static const DynamicColor& onErrorContainer();

  static const DynamicColor& surface();
  static const DynamicColor& surfaceDim();
  static const DynamicColor& surfaceBright();
  static const DynamicColor& surfaceContainerLowest();
  static const DynamicColor& surfaceContainerLow();
  static const DynamicColor& surfaceContainer();
  static const DynamicColor& surfaceContainerHigh();
  static const DynamicColor& surfaceContainerHighest();
  static const DynamicColor& onSurface();
  static const DynamicColor& onSurfaceVariant();
  static const DynamicColor& inverseSurface();
  static const DynamicColor& inverseOnSurface();
  static const DynamicColor& outline();
  static const DynamicColor& outlineVariant();
  static const DynamicColor& shadow();
  static const DynamicColor& scrim();

  // The tone at which the palette's colour comes closest to the asked chroma.
  static double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone);
  // The same search over a palette's hue and chroma, memoised on the palette (its candidate
  // tones come from the palette's tone memo).
  static double findDesiredChromaByTone(TonalPalette& palette, double tone, bool byDecreasingTone);

  // Every role with its name, in the order of the role table (for tests and the tool).
  struct NamedRole {
    const char* name;
    const DynamicColor& (*role)();
  };
  static const std::vector<NamedRole>& all();
};

}  // namespace orvia
