/*
 * Builds the fixed icons as lists of shapes on the painter's 24-unit grid, each shape tagged body,
 * line or detail. The painter works from those roles: bodies flood inwards as the fill rises, open
 * lines widen from 1.8 to 2.2, and details are drawn on the outlined form but cut out of the solid
 * one. Fixed glyphs live in function-local statics, so repeated calls return the same pointer,
 * which the raster cache uses in its key. The sidebar depends on a parameter and is built afresh
 * on every call.
 */
#include "orvia_ui/icons/glyphs.h"

#include <cmath>

namespace orvia {
namespace {

using R = GlyphRole;

// List order is paint order in the painter's outline pass, and the first shape's address is the
// key to its cached outlines.
GlyphPtr makeGlyph(std::vector<GlyphShapePtr> shapes, bool matchTextDirection = false) {
  return std::make_shared<const Glyph>(Glyph{std::move(shapes), matchTextDirection});
}

}  // namespace

const GlyphPtr& Glyphs::check() {
  static const GlyphPtr g = makeGlyph({glyph::polyline(R::line, {{4.8, 12.5, 0}, {9.6, 17.3, 0}, {19.4, 6.7, 0}})});
  return g;
}

const GlyphPtr& Glyphs::search() {
  // The handle starts on the ring at 45 degrees: 10.3 + 6.9 × 0.7071 ≈ 15.18 on both axes. If the
  // circle changes, this point has to follow.
  static const GlyphPtr g = makeGlyph({glyph::circle(R::line, 10.3, 10.3, 6.9),
                                       glyph::polyline(R::line, {{15.18, 15.18, 0}, {20.6, 20.6, 0}})});
  return g;
}

const GlyphPtr& Glyphs::chevronDown() {
  static const GlyphPtr g =
      makeGlyph({glyph::polyline(R::body, {{5.2, 8.0, 1}, {18.8, 8.0, 1}, {12.0, 16.0, 1}}, true)});
  return g;
}

const GlyphPtr& Glyphs::pin() {
  // The head is symmetric about the diagonal x + y = 24: (15.42, 3.5) mirrors to (20.5, 8.58). The
  // needle lies on that diagonal, so move points in pairs.
  static const GlyphPtr g = makeGlyph({glyph::polyline(R::body,
                                                       {{15.42, 3.5, 1.5},
                                                        {20.5, 8.58, 1.5},
                                                        {15.73, 13.35, 1.4},
                                                        {14.94, 19.55, 1.0},
                                                        {4.45, 9.06, 1.0},
                                                        {10.65, 8.27, 1.4}},
                                                       true),
                                       glyph::polyline(R::line, {{9.7, 14.3, 0}, {3.5, 20.5, 0}})});
  return g;
}

const GlyphPtr& Glyphs::globe() {
  static const GlyphPtr g = makeGlyph({glyph::circle(R::body, 12, 12, 8.8), glyph::oval(R::detail, 8.2, 3.2, 15.8, 20.8),
                                       glyph::polyline(R::detail, {{3.2, 12, 0}, {20.8, 12, 0}})});
  return g;
}

const GlyphPtr& Glyphs::graph() {
  // Links repeat the centres of the circles, so moving a node means editing its circle and two
  // links.
  static const GlyphPtr g = makeGlyph({glyph::circle(R::body, 12, 5.2, 2.4), glyph::circle(R::body, 5.2, 17.6, 2.4),
                                       glyph::circle(R::body, 18.8, 17.6, 2.4),
                                       glyph::link(R::line, {12, 5.2}, {5.2, 17.6}),
                                       glyph::link(R::line, {12, 5.2}, {18.8, 17.6}),
                                       glyph::link(R::line, {5.2, 17.6}, {18.8, 17.6})});
  return g;
}

const GlyphPtr& Glyphs::clock() {
  static const GlyphPtr g = makeGlyph({glyph::circle(R::body, 12, 12, 8.8),
                                       glyph::polyline(R::detail, {{12, 7.2, 0}, {12, 12, 0}, {15.4, 14, 0}})});
  return g;
}

const GlyphPtr& Glyphs::inbox() {
  // The tray line stops 0.4 inside the box; with its round cap it reaches 3.6 - 0.9 = 2.7, short
  // of the border's outer edge at 2.3.
  static const GlyphPtr g = makeGlyph({glyph::box(R::body, 3.2, 4.2, 20.8, 19.8, 4.0),
                                       glyph::polyline(R::detail, {{3.6, 13.2, 0}, {8.4, 13.2, 0}, {9.6, 15.6, 0},
                                                                   {14.4, 15.6, 0}, {15.6, 13.2, 0}, {20.4, 13.2, 0}})});
  return g;
}

const GlyphPtr& Glyphs::bolt() {
  static const GlyphPtr g = makeGlyph({glyph::polyline(
      R::body, {{13.2, 2.8, 0.8}, {5.2, 13.6, 0.8}, {11.4, 13.6, 0}, {10.6, 21.2, 0.8}, {18.8, 10.2, 0.8}, {12.6, 10.2, 0}},
      true)});
  return g;
}

const GlyphPtr& Glyphs::heart() {
  // The second literal opens with a space because the two are joined: without it, 1.9 and 1 would
  // read as 1.91.
  static const GlyphPtr g = makeGlyph({glyph::svg(
      R::body, "M12 19.6c-.3 0-.6-.1-.8-.3C6.6 15.4 3.6 12.7 3.6 9.2 3.6 6.6 5.6 4.6 8.1 4.6c1.5 0 2.9.7 3.9 1.9"
               " 1-1.2 2.4-1.9 3.9-1.9 2.5 0 4.5 2 4.5 4.6 0 3.5-3 6.2-7.6 10.1-.2.2-.5.3-.8.3z")});
  return g;
}

const GlyphPtr& Glyphs::info() {
  static const GlyphPtr g = makeGlyph({glyph::circle(R::body, 12, 12, 8.8),
                                       glyph::polyline(R::detail, {{12, 11, 0}, {12, 16.4, 0}}),
                                       glyph::circle(R::detail, 12, 7.8, 1.1, true)});
  return g;
}

const GlyphPtr& Glyphs::warning() {
  static const GlyphPtr g = makeGlyph({glyph::polyline(R::body, {{12, 3.4, 2.2}, {21.2, 19.6, 2.2}, {2.8, 19.6, 2.2}}, true),
                                       glyph::polyline(R::detail, {{12, 9.4, 0}, {12, 13.6, 0}}),
                                       glyph::circle(R::detail, 12, 16.6, 1.1, true)});
  return g;
}

GlyphPtr Glyphs::sidebar(double t) {
  // The divider moves from 8.5 to 11.5 and the rows end 2.5 before it: at t = 0.5 it stands at 10
  // and they run from 5.5 to 7.5.
  const double x = 8.5 + (11.5 - 8.5) * t;
  std::vector<GlyphShapePtr> shapes{glyph::box(R::body, 3.0, 4.5, 21.0, 19.5, 3.5),
                                    glyph::polyline(R::detail, {{x, 4.5, 0}, {x, 19.5, 0}})};
  for (double y : {8.5, 11.0, 13.5}) shapes.push_back(glyph::polyline(R::detail, {{5.5, y, 0}, {x - 2.5, y, 0}}));
  return makeGlyph(std::move(shapes), true);
}

}  // namespace orvia
