#pragma once
// The dynamic scheme: one source colour turned into five tonal palettes (plus
// the fixed error palette) for a light or a dark theme, in one of three variants.

#include <cstdint>

#include "orvia_ui/hct/hct.h"
#include "orvia_ui/hct/tonal_palette.h"

namespace orvia {

enum class Variant { monochrome, tonalSpot, content };
const char* toString(Variant v);  // "Variant.monochrome", ...

class DynamicScheme {
 public:
  // The unnamed constructor: shares the palettes passed in and creates a new error palette.
  DynamicScheme(const Hct& sourceColorHct, Variant variant, bool isDark, TonalPalettePtr primaryPalette,
                TonalPalettePtr secondaryPalette, TonalPalettePtr tertiaryPalette,
                TonalPalettePtr neutralPalette, TonalPalettePtr neutralVariantPalette);

  static DynamicScheme tonalSpot(const Hct& source, bool isDark);
  static DynamicScheme content(const Hct& source, bool isDark);
  static DynamicScheme monochrome(const Hct& source, bool isDark);
  static DynamicScheme ofVariant(Variant variant, const Hct& source, bool isDark);

  const Argb sourceColorArgb;
  const Hct sourceColorHct;
  const Variant variant;
  const bool isDark;
  const TonalPalettePtr primaryPalette;
  const TonalPalettePtr secondaryPalette;
  const TonalPalettePtr tertiaryPalette;
  const TonalPalettePtr neutralPalette;
  const TonalPalettePtr neutralVariantPalette;
  const TonalPalettePtr errorPalette;  // hue 25, chroma 84; new for every scheme

  // The scheme's identity, for the role caches (a scheme has no equality of its own).
  std::uint64_t id() const { return id_; }

 private:
  std::uint64_t id_;
};

// The colour itself, or its replacement at tone 70 when it is a disliked dark yellow-green.
Hct fixIfDisliked(const Hct& hct);
// A colour of the same chroma and tone at a neighbouring hue (the content variant's tertiary
// source), chosen by colour temperature.
Hct analogueOf(const Hct& source);
double rawTemperature(const Hct& hct);

}  // namespace orvia
