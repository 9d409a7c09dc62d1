/*
 * Builds the application's icons as vector shapes on a 24-unit grid. The play and pause icon is
 * computed anew from its progress value on each call: two outlines are mixed between a start and
 * an end table, and each mixed point is then turned about the centre of the grid. The other icons
 * are constant; a macro gives each an accessor that builds its glyph on first use and hands out
 * the same pointer from then on. Both kinds go through make(), which wraps the shapes in an
 * immutable shared glyph.
 */
#include "components/app_glyphs.h"

#include <algorithm>
#include <cmath>

namespace veldra {

using orvia::Glyph;
using orvia::GlyphPtr;
using orvia::GlyphRole;
using orvia::GlyphVertex;
namespace g = orvia::glyph;

namespace {

// Takes over the shape list and fixes it in a const Glyph, so holders of the pointer can share it
// without one changing it for the others. The mirror flag is false unless the caller passes true,
// as back, sort, chevronRight and speedBall do.
GlyphPtr make(std::vector<orvia::GlyphShapePtr> shapes, bool mirror = false) {
  return std::make_shared<const Glyph>(Glyph{std::move(shapes), mirror});
}

}  // namespace

// Turns a point about (12, 12) by a radians: it is moved so that the centre is the origin, rotated
// and moved back. At a quarter turn (18.8, 12) has the offset (6.8, 0) and lands on (12, 18.8).
GlyphVertex AppGlyphs::turnedVertex(double x, double y, double a) {
  const double qx = x - 12, qy = y - 12;
  return GlyphVertex{qx * std::cos(a) - qy * std::sin(a) + 12, qx * std::sin(a) + qy * std::cos(a) + 12, 1.2};
}

GlyphPtr AppGlyphs::playPause(double t) {
  const double v = std::clamp(t, 0.0, 1.0);
  // The angle follows t itself while the shape uses the clamped v. A t of 1.1 therefore keeps the
  // full pause shape but turns it by 99 degrees.
  const double angle = t * M_PI / 2;
  // At the start, and for a negative t, the two halves below would share the edge at y = 12. A
  // single three-point outline takes their place, so no dividing line runs through the triangle.
  if (v == 0) {
    return make({g::polyline(GlyphRole::body,
                             {turnedVertex(8.3, 5.6, angle), turnedVertex(18.8, 12.0, angle),
                              turnedVertex(8.3, 18.4, angle)},
                             true)});
  }
  // The triangle cut along y = 12 into an upper and a lower half. Each half has three corners, but
  // the tip (18.8, 12) is listed twice to give four, so that every point has a partner at the same
  // index in the end table and the tip can open into the short side of a bar.
  static const double from[2][4][2] = {{{8.3, 5.6}, {18.8, 12.0}, {18.8, 12.0}, {8.3, 12.0}},
                                       {{8.3, 12.0}, {18.8, 12.0}, {18.8, 12.0}, {8.3, 18.4}}};
  // Both bars lie flat here, 12.2 wide and 2.2 high, because the quarter turn at t = 1 stands them
  // up. The first, at y 6.9 to 9.1, ends at x 14.9 to 17.1 and so becomes the right bar; the
  // second ends at x 6.9 to 9.1.
  static const double to[2][4][2] = {{{5.9, 6.9}, {18.1, 6.9}, {18.1, 9.1}, {5.9, 9.1}},
                                     {{5.9, 14.9}, {18.1, 14.9}, {18.1, 17.1}, {5.9, 17.1}}};
  std::vector<orvia::GlyphShapePtr> shapes;
  for (int k = 0; k < 2; ++k) {
    std::vector<GlyphVertex> vertices;
    for (int i = 0; i < 4; ++i) {
      // Points are mixed in the unturned frame first and rotated after that, since both tables are
      // written without the turn. For v = 0.5 the second point of the upper half lies midway
      // between (18.8, 12) and (18.1, 6.9), at (18.45, 9.45), and the 45 degree turn puts it near
      // (18.36, 14.76).
      const double x = from[k][i][0] + (to[k][i][0] - from[k][i][0]) * v;
      const double y = from[k][i][1] + (to[k][i][1] - from[k][i][1]) * v;
      vertices.push_back(turnedVertex(x, y, angle));
    }
    shapes.push_back(g::polyline(GlyphRole::body, std::move(vertices), true));
  }
  return make(std::move(shapes));
}

// Defines one accessor per icon; the name must also be declared in AppGlyphs, and what follows it
// becomes the initialiser as written. A function-local static is built once, at the first call,
// even when several threads arrive together, and the returned reference stays valid until static
// objects are destroyed at exit.
#define VELDRA_GLYPH(name, ...)               \
  const GlyphPtr& AppGlyphs::name() {         \
    static const GlyphPtr glyph = __VA_ARGS__; \
    return glyph;                             \
  }

// The shaft stops 0.8 short of the tip, at x = 4.8 against 4; arrowUp (4.8 against 4) and
// arrowDown (19.2 against 20) keep the same distance, so move tip and shaft together. The closing
// true belongs to make() and sets the mirror flag, whereas a true inside polyline() joins the last
// point to the first.
VELDRA_GLYPH(back, make({g::polyline(GlyphRole::line, {{11, 5}, {4, 12, 0.8}, {11, 19}}),
                          g::polyline(GlyphRole::line, {{4.8, 12}, {20, 12}})},
                         true))
VELDRA_GLYPH(close, make({g::polyline(GlyphRole::line, {{6, 6}, {18, 18}}),
                           g::polyline(GlyphRole::line, {{18, 6}, {6, 18}})}))
VELDRA_GLYPH(more, make({g::circle(GlyphRole::body, 12, 5.5, 1.8, true), g::circle(GlyphRole::body, 12, 12, 1.8, true),
                          g::circle(GlyphRole::body, 12, 18.5, 1.8, true)}))
VELDRA_GLYPH(sort, make({g::polyline(GlyphRole::line, {{4, 7}, {20, 7}}), g::polyline(GlyphRole::line, {{4, 12}, {15, 12}}),
                          g::polyline(GlyphRole::line, {{4, 17}, {10, 17}})},
                         true))
VELDRA_GLYPH(chevronRight, make({g::polyline(GlyphRole::line, {{9, 5.5}, {15.5, 12, 0.8}, {9, 18.5}})}, true))
VELDRA_GLYPH(upDown, make({g::polyline(GlyphRole::line, {{7.5, 9.5}, {12, 5, 0.6}, {16.5, 9.5}}),
                            g::polyline(GlyphRole::line, {{7.5, 14.5}, {12, 19, 0.6}, {16.5, 14.5}})}))
VELDRA_GLYPH(brush, make({g::polyline(GlyphRole::body, {{19.5, 3.5, 1.2}, {21, 5, 1.2}, {12.5, 14.5, 1}, {10, 12, 1}}, true),
                           g::polyline(GlyphRole::body, {{9, 13.2, 1.5}, {11.3, 15.5, 1.5}, {10, 19.5, 2}, {4, 21, 1}, {5.5, 16, 2}},
                                       true)}))
VELDRA_GLYPH(speechBubble,
             make({g::polyline(GlyphRole::body, {{3, 5, 3}, {21, 5, 3}, {21, 16, 3}, {11, 16, 1}, {6, 20, 0.5}, {7, 16, 0.5}, {3, 16, 3}},
                               true),
                   g::polyline(GlyphRole::detail, {{8, 10.5}, {16, 10.5}})}))
VELDRA_GLYPH(sun, make({g::circle(GlyphRole::body, 12, 12, 4.4),
                         g::polyline(GlyphRole::line, {{12, 2.5}, {12, 4.5}}), g::polyline(GlyphRole::line, {{12, 19.5}, {12, 21.5}}),
                         g::polyline(GlyphRole::line, {{2.5, 12}, {4.5, 12}}), g::polyline(GlyphRole::line, {{19.5, 12}, {21.5, 12}}),
                         g::polyline(GlyphRole::line, {{5.3, 5.3}, {6.7, 6.7}}), g::polyline(GlyphRole::line, {{17.3, 17.3}, {18.7, 18.7}}),
                         g::polyline(GlyphRole::line, {{5.3, 18.7}, {6.7, 17.3}}), g::polyline(GlyphRole::line, {{17.3, 6.7}, {18.7, 5.3}})}))
VELDRA_GLYPH(monitor, make({g::box(GlyphRole::body, 2.5, 4, 21.5, 16.5, 2.5), g::polyline(GlyphRole::line, {{8, 20.5}, {16, 20.5}}),
                             g::polyline(GlyphRole::line, {{12, 16.5}, {12, 20.5}})}))
VELDRA_GLYPH(layers, make({g::polyline(GlyphRole::body, {{12, 3, 1}, {21, 8, 1}, {12, 13, 1}, {3, 8, 1}}, true),
                            g::polyline(GlyphRole::line, {{3.5, 12.5}, {12, 17.2, 0.8}, {20.5, 12.5}}),
                            g::polyline(GlyphRole::line, {{3.5, 16.5}, {12, 21.2, 0.8}, {20.5, 16.5}})}))
VELDRA_GLYPH(speedBall, make({g::circle(GlyphRole::body, 14.5, 12, 6.5), g::polyline(GlyphRole::line, {{2.5, 9}, {6, 9}}),
                               g::polyline(GlyphRole::line, {{1.5, 12.5}, {5.5, 12.5}}), g::polyline(GlyphRole::line, {{3, 16}, {6.5, 16}})},
                              true))
VELDRA_GLYPH(drop, make({g::svg(GlyphRole::body, "M12 2.8C12 2.8 5 10.2 5 14.6A7 7 0 0 0 19 14.6C19 10.2 12 2.8 12 2.8Z")}))
VELDRA_GLYPH(dotGrid, make({g::circle(GlyphRole::body, 6.5, 6.5, 2, true), g::circle(GlyphRole::body, 17.5, 6.5, 2, true),
                             g::circle(GlyphRole::body, 6.5, 17.5, 2, true), g::circle(GlyphRole::body, 17.5, 17.5, 2, true)}))
VELDRA_GLYPH(letterA, make({g::polyline(GlyphRole::line, {{5.2, 19.6}, {12, 4.4, 0.6}, {18.8, 19.6}}),
                             g::polyline(GlyphRole::line, {{7.7, 14}, {16.3, 14}})}))
VELDRA_GLYPH(textSize, make({g::polyline(GlyphRole::line, {{3, 6}, {14, 6}}), g::polyline(GlyphRole::line, {{8.5, 6}, {8.5, 19}}),
                              g::polyline(GlyphRole::line, {{14, 12}, {21, 12}}), g::polyline(GlyphRole::line, {{17.5, 12}, {17.5, 19}})}))
VELDRA_GLYPH(reset, make({g::arc(GlyphRole::line, 12, 12, 7.5, 3.6, 4.9),
                           g::polyline(GlyphRole::line, {{4, 4.5}, {4.6, 9.6, 0.5}, {9.5, 8.6}})}))
VELDRA_GLYPH(palette, make({g::svg(GlyphRole::body, "M12 3A9 9 0 0 0 12 21C13.4 21 14 20 13.4 18.8C12.8 17.6 13.6 16 15 16H17A4 4 0 0 0 21 12A9 9 0 0 0 12 3Z"),
                             g::circle(GlyphRole::detail, 7.5, 11.5, 1.4, true), g::circle(GlyphRole::detail, 10, 7.5, 1.4, true),
                             g::circle(GlyphRole::detail, 15, 7.5, 1.4, true)}))
VELDRA_GLYPH(plus, make({g::polyline(GlyphRole::line, {{12, 5}, {12, 19}}), g::polyline(GlyphRole::line, {{5, 12}, {19, 12}})}))
VELDRA_GLYPH(pencil, make({g::polyline(GlyphRole::body, {{16, 3.5, 1.5}, {20.5, 8, 1.5}, {9, 19.5, 0.5}, {3.5, 20.5, 0.5}, {4.5, 15, 0.5}},
                                        true)}))
VELDRA_GLYPH(bin, make({g::polyline(GlyphRole::line, {{3.5, 6}, {20.5, 6}}), g::polyline(GlyphRole::line, {{9, 6}, {9.5, 3.5, 0.5}, {14.5, 3.5, 0.5}, {15, 6}}),
                         g::polyline(GlyphRole::body, {{5.5, 6}, {18.5, 6}, {17.5, 20.5, 2}, {6.5, 20.5, 2}}, true)}))
VELDRA_GLYPH(eyedropper, make({g::polyline(GlyphRole::body, {{15, 4.5, 2}, {19.5, 9, 2}, {17, 11.5, 0.5}, {12.5, 7, 0.5}}, true),
                                g::polyline(GlyphRole::line, {{13.5, 10}, {5.5, 18}, {4.5, 19.5, 0.5}, {6, 18.5}})}))
VELDRA_GLYPH(crosshair, make({g::circle(GlyphRole::body, 12, 12, 7.5), g::circle(GlyphRole::detail, 12, 12, 2, true),
                               g::polyline(GlyphRole::line, {{12, 2}, {12, 6}}), g::polyline(GlyphRole::line, {{12, 18}, {12, 22}}),
                               g::polyline(GlyphRole::line, {{2, 12}, {6, 12}}), g::polyline(GlyphRole::line, {{18, 12}, {22, 12}})}))

VELDRA_GLYPH(filter, make({g::polyline(GlyphRole::body, {{3.5, 5, 1}, {20.5, 5, 1}, {14, 12.5, 0.8}, {14, 19, 0.5}, {10, 21, 0.5}, {10, 12.5, 0.8}},
                                        true)}))
VELDRA_GLYPH(groupBy, make({g::box(GlyphRole::body, 3, 3.5, 10.5, 11, 2), g::box(GlyphRole::body, 3, 13, 10.5, 20.5, 2),
                             g::polyline(GlyphRole::line, {{14, 6}, {21, 6}}), g::polyline(GlyphRole::line, {{14, 9}, {19, 9}}),
                             g::polyline(GlyphRole::line, {{14, 15.5}, {21, 15.5}}), g::polyline(GlyphRole::line, {{14, 18.5}, {19, 18.5}})}))
VELDRA_GLYPH(arrowUp, make({g::polyline(GlyphRole::line, {{12, 20}, {12, 4.8}}),
                             g::polyline(GlyphRole::line, {{5.5, 10.5}, {12, 4, 0.8}, {18.5, 10.5}})}))
VELDRA_GLYPH(arrowDown, make({g::polyline(GlyphRole::line, {{12, 4}, {12, 19.2}}),
                               g::polyline(GlyphRole::line, {{5.5, 13.5}, {12, 20, 0.8}, {18.5, 13.5}})}))
VELDRA_GLYPH(refresh, make({g::arc(GlyphRole::line, 12, 12, 7.5, 3.9, 5.2),
                             g::polyline(GlyphRole::line, {{20, 4.5}, {19.4, 9.6, 0.5}, {14.5, 8.6}})}))
VELDRA_GLYPH(broom, make({g::polyline(GlyphRole::line, {{19.5, 3.5}, {12.5, 10.5}}),
                           g::polyline(GlyphRole::body, {{10, 9.5, 1}, {14.5, 14, 1}, {12, 20.5, 1}, {3.5, 12, 1}}, true),
                           g::polyline(GlyphRole::detail, {{7.5, 15}, {10, 12.5}})}))
VELDRA_GLYPH(closeAll, make({g::circle(GlyphRole::body, 12, 12, 9), g::polyline(GlyphRole::detail, {{9, 9}, {15, 15}}),
                              g::polyline(GlyphRole::detail, {{15, 9}, {9, 15}})}))
VELDRA_GLYPH(headset, make({g::svg(GlyphRole::line, "M4 14V11a8 8 0 0 1 16 0v5a4 4 0 0 1-4 4h-2"),
                             g::box(GlyphRole::body, 3, 11, 7, 17, 1.5), g::box(GlyphRole::body, 17, 11, 21, 17, 1.5),
                             g::box(GlyphRole::body, 10, 18.5, 15, 21.5, 1.5)}))

VELDRA_GLYPH(bell, make({g::svg(GlyphRole::body, "M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z"),
                          g::svg(GlyphRole::line, "M10 20.5a2.2 2.2 0 0 0 4 0")}))

#undef VELDRA_GLYPH

}  // namespace veldra
