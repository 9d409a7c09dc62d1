#pragma once
// Every colour scheme of the system grown from one seed colour, a brightness and
// a ColorStyle, through a dynamic scheme (orvia_ui/hct) with the kit's own overrides.

#include <memory>
#include <optional>

#include "orvia_ui/hct/dynamic_scheme.h"
#include "orvia_ui/theme/color_scheme.h"

namespace orvia {

enum class ColorStyle { vivid, tinted, soft, monochrome };
const char* toString(ColorStyle s);  // "ColorStyle.vivid", ...
// The style named by its value name ("vivid", ...), none for any other text.
std::optional<ColorStyle> colorStyleFromName(QStringView name);

// The dynamic-scheme variant of a style: vivid and tinted content, soft tonalSpot,
// monochrome monochrome.
Variant variantOf(ColorStyle style);

// Pure apart from the one-entry dynamic-scheme cache: the same inputs give equal schemes.
ColorScheme seededColorScheme(Brightness brightness, const Color& seed, ColorStyle style = ColorStyle::vivid);

// The cached scheme of the seed 0xFF6750A4 with style soft: built once per brightness and
// then returned as the same object.
const ColorScheme& defaultColorScheme(Brightness brightness);

namespace detail {
// The dynamic scheme the last seededColorScheme call used (the one-entry cache), for tests.
std::shared_ptr<const DynamicScheme> lastDynamicScheme();
}  // namespace detail

}  // namespace orvia
