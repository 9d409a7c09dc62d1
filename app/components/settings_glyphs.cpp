/*
 * Builds the vector glyphs behind the `SettingsGlyphs` accessors from circles, arcs, boxes,
 * polylines and SVG paths. Each accessor makes its glyph on the first call and then returns a
 * reference to that same shared, immutable object. The shapes are laid out around the point 12,
 * 12, so a new one has to use the same coordinates to match the others in size and place.
 */
#include "components/settings_glyphs.h"

#include <cmath>

namespace veldra {

using orvia::Glyph;
using orvia::GlyphPtr;
using orvia::GlyphRole;
using orvia::GlyphVertex;
namespace g = orvia::glyph;

namespace {

GlyphPtr make(std::vector<orvia::GlyphShapePtr> shapes) { return std::make_shared<const Glyph>(Glyph{std::move(shapes), false}); }

// Eight teeth around a ring.
GlyphPtr gearGlyph() {
  std::vector<GlyphVertex> outline;
  for (int i = 0; i < 16; ++i) {
    // Steps of 22.5 degrees, turned back by 11.25: points 0 and 1 lie at -11.25 and 11.25 degrees,
    // either side of the horizontal axis. The last, at 326.25, stops one step short of the first,
    // so no point is repeated.
    const double a = (i / 16.0) * 2 * M_PI - M_PI / 16;
    // Even points are the tips and odd ones the notches, so the sixteen points give eight teeth:
    // point 0 lands near (21.4, 10.1), point 1 near (19.3, 13.4).
    const double r = (i % 2 == 0) ? 9.6 : 7.4;
    outline.push_back({12 + r * std::cos(a), 12 + r * std::sin(a), 0.8});
  }
  return make({g::polyline(GlyphRole::body, std::move(outline), true), g::circle(GlyphRole::detail, 12, 12, 3)});
}

}  // namespace

// The function-local static is initialised once, even with concurrent first calls, and keeps the
// returned reference valid until static destruction.
#define VELDRA_SETTINGS_GLYPH(name, ...)       \
  const GlyphPtr& SettingsGlyphs::name() {      \
    static const GlyphPtr glyph = __VA_ARGS__; \
    return glyph;                              \
  }

// In `wifi` below, the three arcs and the dot share the centre 12, 19; move them together or they
// stop being concentric.
VELDRA_SETTINGS_GLYPH(gear, gearGlyph())
VELDRA_SETTINGS_GLYPH(wifi, make({g::arc(GlyphRole::line, 12, 19, 14, 3.93, 1.57), g::arc(GlyphRole::line, 12, 19, 9.5, 3.93, 1.57),
                                   g::arc(GlyphRole::line, 12, 19, 5, 3.93, 1.57), g::circle(GlyphRole::body, 12, 19, 1.4, true)}))
VELDRA_SETTINGS_GLYPH(help, make({g::circle(GlyphRole::body, 12, 12, 9),
                                   g::svg(GlyphRole::detail, "M9.6 9.4C9.8 8 10.8 7.2 12.1 7.2C13.5 7.2 14.5 8.1 14.5 9.3C14.5 11.3 12 11.4 12 13.6"),
                                   g::circle(GlyphRole::detail, 12, 16.6, 1.1, true)}))
VELDRA_SETTINGS_GLYPH(restart, make({g::arc(GlyphRole::line, 12, 12, 7.5, 4.5, 5.3),
                                      g::polyline(GlyphRole::line, {{7.2, 3.6}, {8.9, 6.5, 0.5}, {5.8, 7.9}})}))
VELDRA_SETTINGS_GLYPH(check, make({g::polyline(GlyphRole::line, {{5, 12.5}, {10, 17.5, 0.5}, {19, 7}})}))
VELDRA_SETTINGS_GLYPH(checkCircle, make({g::circle(GlyphRole::body, 12, 12, 9),
                                          g::polyline(GlyphRole::detail, {{8, 12.3}, {11, 15.3, 0.4}, {16.2, 9.2}})}))
VELDRA_SETTINGS_GLYPH(plusCircle, make({g::circle(GlyphRole::body, 12, 12, 9), g::polyline(GlyphRole::detail, {{12, 8}, {12, 16}}),
                                         g::polyline(GlyphRole::detail, {{8, 12}, {16, 12}})}))
VELDRA_SETTINGS_GLYPH(quickEdit, make({g::box(GlyphRole::body, 3.5, 4.5, 20.5, 19.5, 3), g::polyline(GlyphRole::detail, {{7.5, 9}, {10.5, 12}, {7.5, 15}}),
                                        g::polyline(GlyphRole::detail, {{12.5, 15}, {16.5, 15}})}))
VELDRA_SETTINGS_GLYPH(location, make({g::svg(GlyphRole::body, "M12 21.5C12 21.5 5 14.8 5 9.8C5 5.9 8.1 3 12 3C15.9 3 19 5.9 19 9.8C19 14.8 12 21.5 12 21.5Z"),
                                       g::circle(GlyphRole::detail, 12, 9.8, 2.6)}))

#undef VELDRA_SETTINGS_GLYPH

}  // namespace veldra
