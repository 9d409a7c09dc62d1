/*
 * Treats a colour scheme as a table of named roles, so that comparing, hashing and interpolating
 * are loops over one list. Colours outside that list, such as success and warning, are worked out
 * on demand from fixed palettes or constants and the scheme's brightness. The scheme functions
 * return new values and leave their inputs unchanged.
 */
#include "orvia_ui/theme/color_scheme.h"

#include <QHashFunctions>

#include <cmath>

#include "orvia_ui/hct/hct.h"
#include "orvia_ui/hct/tonal_palette.h"

namespace orvia {

namespace {

// Takes the role's name and its member pointer from the same token, so the two cannot drift apart.
#define ORVIA_ROLE(name) ColorScheme::Role{#name, &ColorScheme::name}
// Equality, hashing, lerp and roles() see only what is listed here. A colour field left out would
// be ignored by the first two and stay at its default after a lerp. The array size has to be
// changed together with the list.
constexpr std::array<ColorScheme::Role, 46> kRoles = {
    ORVIA_ROLE(primary), ORVIA_ROLE(onPrimary), ORVIA_ROLE(primaryContainer), ORVIA_ROLE(onPrimaryContainer),
    ORVIA_ROLE(primaryFixed), ORVIA_ROLE(primaryFixedDim), ORVIA_ROLE(onPrimaryFixed),
    ORVIA_ROLE(onPrimaryFixedVariant), ORVIA_ROLE(secondary), ORVIA_ROLE(onSecondary),
    ORVIA_ROLE(secondaryContainer), ORVIA_ROLE(onSecondaryContainer), ORVIA_ROLE(secondaryFixed),
    ORVIA_ROLE(secondaryFixedDim), ORVIA_ROLE(onSecondaryFixed), ORVIA_ROLE(onSecondaryFixedVariant),
    ORVIA_ROLE(tertiary), ORVIA_ROLE(onTertiary), ORVIA_ROLE(tertiaryContainer), ORVIA_ROLE(onTertiaryContainer),
    ORVIA_ROLE(tertiaryFixed), ORVIA_ROLE(tertiaryFixedDim), ORVIA_ROLE(onTertiaryFixed),
    ORVIA_ROLE(onTertiaryFixedVariant), ORVIA_ROLE(error), ORVIA_ROLE(onError), ORVIA_ROLE(errorContainer),
    ORVIA_ROLE(onErrorContainer), ORVIA_ROLE(surface), ORVIA_ROLE(onSurface), ORVIA_ROLE(surfaceDim),
    ORVIA_ROLE(surfaceBright), ORVIA_ROLE(surfaceContainerLowest), ORVIA_ROLE(surfaceContainerLow),
    ORVIA_ROLE(surfaceContainer), ORVIA_ROLE(surfaceContainerHigh), ORVIA_ROLE(surfaceContainerHighest),
    ORVIA_ROLE(onSurfaceVariant), ORVIA_ROLE(outline), ORVIA_ROLE(outlineVariant), ORVIA_ROLE(shadow),
    ORVIA_ROLE(scrim), ORVIA_ROLE(inverseSurface), ORVIA_ROLE(inverseOnSurface), ORVIA_ROLE(inversePrimary),
    ORVIA_ROLE(surfaceTint),
};
#undef ORVIA_ROLE

// The success and warning palettes: process-wide, created on first use, memoising tones.
TonalPalette& successPalette() {
  static const TonalPalettePtr p = TonalPalette::fromHct(Hct::fromInt(0xFF4CAF50));
  return *p;
}
TonalPalette& warningPalette() {
  static const TonalPalettePtr p = TonalPalette::fromHct(Hct::fromInt(0xFFFF9800));
  return *p;
}

// The OR forces full alpha, whatever the palette returns in the top byte.
Color toneOf(const ColorScheme& s, TonalPalette& palette, int lightTone, int darkTone) {
  return Color::fromArgb(0xFF000000u | palette.get(s.isDark() ? darkTone : lightTone));
}

}  // namespace

std::span<const ColorScheme::Role> ColorScheme::roles() { return kRoles; }

// Brightness is compared separately because it is not a colour and so has no entry in the table.
bool ColorScheme::operator==(const ColorScheme& other) const {
  if (this == &other) return true;
  if (brightness != other.brightness) return false;
  for (const Role& role : kRoles)
    if (!(this->*role.field == other.*role.field)) return false;
  return true;
}

std::size_t qHash(const ColorScheme& s, std::size_t seed) {
  // The leading :: is needed: inside this namespace the local qHash overloads hide the global one
  // for int.
  std::size_t h = ::qHash(int(s.brightness), seed);
  // Each role's hash seeds the next, so two schemes with the same colours in swapped roles will
  // normally hash differently.
  for (const auto& role : ColorScheme::roles()) h = qHash(s.*role.field, h);
  return h;
}

// An unset role keeps this scheme's colour. Only the eight surface roles can be replaced this way;
// brightness and the rest are carried over.
ColorScheme ColorScheme::copyWith(const SurfaceRoles& x) const {
  ColorScheme c = *this;
  if (x.surface) c.surface = *x.surface;
  if (x.surfaceBright) c.surfaceBright = *x.surfaceBright;
  if (x.surfaceContainer) c.surfaceContainer = *x.surfaceContainer;
  if (x.surfaceContainerHigh) c.surfaceContainerHigh = *x.surfaceContainerHigh;
  if (x.surfaceContainerHighest) c.surfaceContainerHighest = *x.surfaceContainerHighest;
  if (x.surfaceContainerLow) c.surfaceContainerLow = *x.surfaceContainerLow;
  if (x.surfaceContainerLowest) c.surfaceContainerLowest = *x.surfaceContainerLowest;
  if (x.surfaceDim) c.surfaceDim = *x.surfaceDim;
  return c;
}

ColorScheme ColorScheme::lerp(const ColorScheme& a, const ColorScheme& b, double t) {
  // For one and the same object the result is exact for any t, without rounding or clamping.
  if (&a == &b) return a;
  ColorScheme out;
  // Brightness has no value in between, so it flips halfway: t = 0.49 keeps a's and 0.5 takes b's.
  out.brightness = t < 0.5 ? a.brightness : b.brightness;  // NaN < 0.5 is false: b's
  for (const Role& role : kRoles) out.*role.field = Color::lerp(a.*role.field, b.*role.field, t);
  return out;
}

// Light schemes use tone 40 for the accent, 90 for its container and 30 for content on that
// container; dark ones use 80, 30 and 90. Container and content thus stay 60 tones apart in both.
Color ColorScheme::success() const { return toneOf(*this, successPalette(), 40, 80); }
Color ColorScheme::successContainer() const { return toneOf(*this, successPalette(), 90, 30); }
Color ColorScheme::onSuccessContainer() const { return toneOf(*this, successPalette(), 30, 90); }
Color ColorScheme::warning() const { return toneOf(*this, warningPalette(), 40, 80); }
Color ColorScheme::warningContainer() const { return toneOf(*this, warningPalette(), 90, 30); }
Color ColorScheme::onWarningContainer() const { return toneOf(*this, warningPalette(), 30, 90); }

// Fixed values, so this colour depends on brightness alone and not on the scheme's own roles.
Color ColorScheme::destructive() const {
  return isDark() ? Color::fromRgb(255, 66, 69) : Color::fromRgb(255, 56, 60);
}

// Replaces the scrim's alpha instead of multiplying it, so any alpha already in the role is lost.
Color ColorScheme::alertScrim() const { return scrim.withAlpha(isDark() ? 0.48 : 0.2); }

// Light schemes come back unchanged, even when enabled.
ColorScheme ColorScheme::toPureBlack(bool enabled) const {
  if (!enabled || !isDark()) return *this;
  // Read from the original surface and taken off the other containers, so their distances from it
  // survive. With a surface at tone 6, containers at 12 and 17 drop to about 6 and 11. Tones stop
  // at 0, so a container darker than the surface would end up black anyway.
  const double t = surface.tone();
  const Color black = Color::fromArgb(0xFF000000);
  return copyWith({.surface = black,
                   .surfaceBright = surfaceBright.shiftTone(-t),
                   .surfaceContainer = surfaceContainer.shiftTone(-t),
                   .surfaceContainerHigh = surfaceContainerHigh.shiftTone(-t),
                   .surfaceContainerHighest = surfaceContainerHighest.shiftTone(-t),
                   .surfaceContainerLow = surfaceContainerLow.shiftTone(-t),
                   .surfaceContainerLowest = black,
                   .surfaceDim = black});
}

}  // namespace orvia
