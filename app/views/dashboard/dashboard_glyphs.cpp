/*
 * Builds the dashboard's drawings as immutable shared glyphs, each created the first time its
 * accessor is called and handed out by reference from then on. An accessor is one DASH_GLYPH line:
 * its shape list passes through `make`, and the result stays in a static inside the accessor. Arcs
 * go in through `arcDeg`, which turns compass-style degrees into what the kit's arc call takes.
 * The shapes carry only geometry and a role, so no colour or pixel size is settled here. A new
 * glyph needs both a declaration in DashboardGlyphs and a DASH_GLYPH line.
 */
#include "views/dashboard/dashboard_glyphs.h"

#include <cmath>

namespace veldra {

using orvia::Glyph;
using orvia::GlyphPtr;
using orvia::GlyphRole;
namespace g = orvia::glyph;

namespace {

// Takes the list by value and moves it into the glyph, so the vector is not copied a second time.
// The pointee is const because every caller of an accessor shares the same object; a change made
// through one pointer would show wherever that glyph is drawn.
GlyphPtr make(std::vector<orvia::GlyphShapePtr> shapes) { return std::make_shared<const Glyph>(Glyph{std::move(shapes), false}); }

// Angles in degrees counter-clockwise from three o'clock, as on a plain compass drawing.
orvia::GlyphShapePtr arcDeg(GlyphRole role, double cx, double cy, double r, double start, double sweep) {
  // Both angles are negated because y grows downwards on the glyph grid, which makes a positive
  // angle turn clockwise there. Start and sweep must change sign together, or the arc would be
  // mirrored or run the wrong way round. For `gauge`, start 200 and sweep -220 become about -3.49
  // and +3.84 radians: the arc begins left of the centre and a little below it, passes over the
  // top and ends at -20 degrees, a little below the centre on the right.
  return g::arc(role, cx, cy, r, -start * M_PI / 180.0, -sweep * M_PI / 180.0);
}

}  // namespace

// Variadic because the preprocessor does not treat braces as grouping: the commas between the
// shapes would otherwise split the list into separate macro arguments, and __VA_ARGS__ puts them
// back together. The function-local static is initialised once, even when several threads make the
// first call, and it lasts until the program ends, so the returned reference stays valid and
// repeated calls yield the same pointer.
#define DASH_GLYPH(name, ...)                       \
  const GlyphPtr& DashboardGlyphs::name() {         \
    static const GlyphPtr glyph = make(__VA_ARGS__); \
    return glyph;                                   \
  }

// A box is given by its left, top, right and bottom edges and then its corner radius, not by width
// and height: this one spans 3.5 to 20.5 across, so it is 17 wide. Coordinates that must meet are
// worked out by hand, so moving one shape means moving its neighbours. In `linkedNodes`, for
// example, the lower link starts at x 8.5 because the circle centred on 6 with radius 2.5 ends
// there, and it stops at 15.5, where the circle centred on 18 begins.
DASH_GLYPH(activity, {g::box(GlyphRole::line, 3.5, 4.5, 20.5, 19.5, 5),
                      g::polyline(GlyphRole::line, {{6.5, 12}, {9.5, 12}, {11, 8.5}, {13, 15.5}, {14.5, 12}, {17.5, 12}})})
DASH_GLYPH(gauge, {arcDeg(GlyphRole::line, 12, 14, 8.5, 200, -220), g::polyline(GlyphRole::line, {{12, 14}, {16, 9.5}}),
                   g::circle(GlyphRole::body, 12, 14, 1.6, true)})
DASH_GLYPH(outbound, {g::polyline(GlyphRole::line, {{12, 21}, {12, 12}, {6, 6}}), g::polyline(GlyphRole::line, {{12, 12}, {18, 6}}),
                      g::polyline(GlyphRole::line, {{6, 10}, {6, 6}, {10, 6}}), g::polyline(GlyphRole::line, {{14, 6}, {18, 6}, {18, 10}})})
DASH_GLYPH(shieldKeyhole, {g::svg(GlyphRole::line, "M12 3l7.5 3v5.5c0 4.6-3.2 8.2-7.5 9.5-4.3-1.3-7.5-4.9-7.5-9.5V6z"),
                           g::circle(GlyphRole::body, 12, 10.5, 1.8, true), g::polyline(GlyphRole::line, {{12, 12}, {12, 15}})})
DASH_GLYPH(takeover, {g::polyline(GlyphRole::line, {{4, 7}, {14, 7}, {20, 17}}), g::polyline(GlyphRole::line, {{17, 17}, {20, 17}, {20, 14}}),
                      g::polyline(GlyphRole::line, {{4, 17}, {14, 17}, {20, 7}}), g::polyline(GlyphRole::line, {{17, 7}, {20, 7}, {20, 10}})})
DASH_GLYPH(shieldCheck, {g::svg(GlyphRole::line, "M12 3l7.5 3v5.5c0 4.6-3.2 8.2-7.5 9.5-4.3-1.3-7.5-4.9-7.5-9.5V6z"),
                         g::polyline(GlyphRole::line, {{8.8, 12}, {11, 14.2}, {15.4, 9.8}})})
DASH_GLYPH(document, {g::svg(GlyphRole::line, "M7 3h7l5 5v11.5a1.5 1.5 0 0 1-1.5 1.5h-10.5A1.5 1.5 0 0 1 5.5 19.5v-15A1.5 1.5 0 0 1 7 3z"),
                      g::polyline(GlyphRole::line, {{9, 13}, {15, 13}}), g::polyline(GlyphRole::line, {{9, 16.5}, {13, 16.5}})})
DASH_GLYPH(linkedNodes, {g::circle(GlyphRole::line, 6, 17, 2.5), g::circle(GlyphRole::line, 18, 17, 2.5), g::circle(GlyphRole::line, 12, 6, 2.5),
                         g::link(GlyphRole::line, {8.5, 17}, {15.5, 17}), g::link(GlyphRole::line, {7.3, 14.8}, {10.7, 8.2}),
                         g::link(GlyphRole::line, {16.7, 14.8}, {13.3, 8.2})})
DASH_GLYPH(screenHandset, {g::box(GlyphRole::line, 2.5, 5, 15.5, 15.5, 2), g::polyline(GlyphRole::line, {{6.5, 19}, {11.5, 19}}),
                           g::box(GlyphRole::line, 17.5, 8, 21.5, 19, 1.2)})
DASH_GLYPH(memoryChip, {g::box(GlyphRole::line, 6, 6, 18, 18, 2.5), g::box(GlyphRole::body, 9.5, 9.5, 14.5, 14.5, 1, true),
                        g::polyline(GlyphRole::line, {{9, 3}, {9, 6}}), g::polyline(GlyphRole::line, {{15, 3}, {15, 6}}),
                        g::polyline(GlyphRole::line, {{9, 18}, {9, 21}}), g::polyline(GlyphRole::line, {{15, 18}, {15, 21}}),
                        g::polyline(GlyphRole::line, {{3, 9}, {6, 9}}), g::polyline(GlyphRole::line, {{3, 15}, {6, 15}}),
                        g::polyline(GlyphRole::line, {{18, 9}, {21, 9}}), g::polyline(GlyphRole::line, {{18, 15}, {21, 15}})})
DASH_GLYPH(minus, {g::polyline(GlyphRole::line, {{6, 12}, {18, 12}})})
DASH_GLYPH(copy, {g::box(GlyphRole::line, 8.5, 8.5, 19.5, 19.5, 2.5), g::svg(GlyphRole::line, "M15.5 5.5v-.5a1.5 1.5 0 0 0-1.5-1.5H6A1.5 1.5 0 0 0 4.5 5v9a1.5 1.5 0 0 0 1.5 1.5h.5")})
DASH_GLYPH(wifi, {arcDeg(GlyphRole::line, 12, 18, 12, 135, -90), arcDeg(GlyphRole::line, 12, 18, 8, 135, -90), arcDeg(GlyphRole::line, 12, 18, 4, 135, -90),
                  g::circle(GlyphRole::body, 12, 18.5, 1.4, true)})
DASH_GLYPH(swap, {g::polyline(GlyphRole::line, {{4, 8}, {19, 8}}), g::polyline(GlyphRole::line, {{15.5, 4.5}, {19, 8}, {15.5, 11.5}}),
                  g::polyline(GlyphRole::line, {{20, 16}, {5, 16}}), g::polyline(GlyphRole::line, {{8.5, 12.5}, {5, 16}, {8.5, 19.5}})})
DASH_GLYPH(signalLost, {arcDeg(GlyphRole::line, 12, 18, 12, 135, -90), arcDeg(GlyphRole::line, 12, 18, 7, 135, -90),
                        g::circle(GlyphRole::body, 12, 18.5, 1.4, true), g::link(GlyphRole::line, {4, 4}, {20, 20})})
DASH_GLYPH(framedList, {g::box(GlyphRole::line, 4, 4, 20, 20, 3.5), g::polyline(GlyphRole::line, {{8, 9}, {16, 9}}),
                        g::polyline(GlyphRole::line, {{8, 12}, {16, 12}}), g::polyline(GlyphRole::line, {{8, 15}, {13, 15}})})
DASH_GLYPH(directArcs, {g::circle(GlyphRole::body, 12, 12, 2, true), arcDeg(GlyphRole::line, 12, 12, 6, 135, 90),
                        arcDeg(GlyphRole::line, 12, 12, 6, -45, 90), arcDeg(GlyphRole::line, 12, 12, 9.5, 140, 80),
                        arcDeg(GlyphRole::line, 12, 12, 9.5, -40, 80)})
DASH_GLYPH(question, {g::circle(GlyphRole::line, 12, 12, 9), g::svg(GlyphRole::line, "M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.6v.6"),
                      g::circle(GlyphRole::body, 12, 17, 1.1, true)})
DASH_GLYPH(sliders, {g::polyline(GlyphRole::line, {{4, 7}, {20, 7}}), g::polyline(GlyphRole::line, {{4, 17}, {20, 17}}),
                     g::circle(GlyphRole::body, 9, 7, 2.4, true), g::circle(GlyphRole::body, 15, 17, 2.4, true)})
DASH_GLYPH(eye, {g::svg(GlyphRole::line, "M2.5 12s3.5-6.5 9.5-6.5 9.5 6.5 9.5 6.5-3.5 6.5-9.5 6.5S2.5 12 2.5 12z"),
                 g::circle(GlyphRole::line, 12, 12, 3)})
DASH_GLYPH(broomRelease, {g::svg(GlyphRole::line, "M19 12a7 7 0 1 1-2.05-4.95"), g::polyline(GlyphRole::line, {{17.5, 3.5}, {17.5, 7.5}, {13.5, 7.5}}),
                          g::polyline(GlyphRole::line, {{12, 9}, {12, 15}}), g::polyline(GlyphRole::line, {{9.5, 12.5}, {12, 15}, {14.5, 12.5}})})
DASH_GLYPH(layers, {g::polyline(GlyphRole::line, {{12, 4}, {20.5, 8.5}, {12, 13}, {3.5, 8.5}}, true),
                    g::polyline(GlyphRole::line, {{3.5, 12.5}, {12, 17}, {20.5, 12.5}}),
                    g::polyline(GlyphRole::line, {{3.5, 16}, {12, 20.5}, {20.5, 16}})})

}  // namespace veldra
