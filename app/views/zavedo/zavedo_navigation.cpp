/*
 * Draws the panel's own glyphs from shape coordinates and assembles the navigation items that use
 * them. Each glyph made here is a function-local static, built on first use and shared from then
 * on. That lasting ownership matters because the accessors return references and the navigation
 * items keep only raw glyph pointers.
 */
#include "views/zavedo/zavedo_navigation.h"

#include <cmath>

#include "orvia_ui/icons/glyphs.h"

namespace veldra {

namespace {

namespace g = orvia::glyph;
using R = orvia::GlyphRole;

orvia::GlyphPtr makeGlyph(std::vector<orvia::GlyphShapePtr> shapes) {
  return std::make_shared<const orvia::Glyph>(orvia::Glyph{std::move(shapes), false});
}

// Four tiles in two columns, 3.5 to 10.5 and 13.5 to 20.5. The left column splits at 11.5 and
// 14.5, the right at 9.5 and 12.5, so the gap is 3 units everywhere while the tile heights differ.
const orvia::GlyphPtr& dashboardGlyph() {
  static const orvia::GlyphPtr glyph = makeGlyph({g::box(R::body, 3.5, 3.5, 10.5, 11.5, 2), g::box(R::body, 13.5, 3.5, 20.5, 9.5, 2),
                                                  g::box(R::body, 3.5, 14.5, 10.5, 20.5, 2),
                                                  g::box(R::body, 13.5, 12.5, 20.5, 20.5, 2)});
  return glyph;
}

const orvia::GlyphPtr& cartGlyph() {
  static const orvia::GlyphPtr glyph = makeGlyph({
      g::polyline(R::body, {{5.2, 6.5, 0}, {21.0, 6.5, 0.8}, {19.1, 12.5, 0.8}, {6.6, 12.5, 0}}, true),
      g::polyline(R::line, {{2.5, 3.5, 0}, {4.5, 3.5, 0.5}, {7.5, 16.0, 1.2}, {19.0, 16.0, 0}}),
      g::circle(R::body, 9, 20, 1.4, true),
      g::circle(R::body, 18, 20, 1.4, true),
  });
  return glyph;
}

// The closed outline has 24 points, four for each of six teeth, and is symmetric about (12, 12):
// the top tooth reaches y 3 and the bottom one y 21. Moving one point means moving its mirror
// images too.
const orvia::GlyphPtr& gearGlyph() {
  static const orvia::GlyphPtr glyph = makeGlyph({
      g::polyline(R::body,
                  {{9.87, 5.44, 0.6},   {10.09, 3.0, 0.9},  {13.91, 3.0, 0.9},  {14.13, 5.44, 0.6}, {16.62, 6.87, 0.6},
                   {18.84, 5.84, 0.9},  {20.75, 9.16, 0.9}, {18.75, 10.57, 0.6}, {18.75, 13.43, 0.6}, {20.75, 14.84, 0.9},
                   {18.84, 18.16, 0.9}, {16.62, 17.13, 0.6}, {14.13, 18.56, 0.6}, {13.91, 21.0, 0.9}, {10.09, 21.0, 0.9},
                   {9.87, 18.56, 0.6},  {7.38, 17.13, 0.6}, {5.16, 18.16, 0.9},  {3.25, 14.84, 0.9},  {5.25, 13.43, 0.6},
                   {5.25, 10.57, 0.6},  {3.25, 9.16, 0.9},  {5.16, 5.84, 0.9},   {7.38, 6.87, 0.6}},
                  true),
      g::circle(R::detail, 12, 12, 3),
  });
  return glyph;
}

}  // namespace

const orvia::GlyphPtr& zavedoNavigationGlyph(PageLabel label) {
  // A lasting null pointer, needed because the function returns a reference and a local would be
  // gone by then.
  static const orvia::GlyphPtr none;
  switch (label) {
    case PageLabel::dashboard: return dashboardGlyph();
    case PageLabel::proxies: return orvia::Glyphs::globe();
    case PageLabel::zavedoShop: return cartGlyph();
    case PageLabel::zavedoAccount: return gearGlyph();
    default: break;
  }
  return none;
}

std::vector<NavigationItem> zavedoNavigationItems() {
  std::vector<NavigationItem> items;
  // The order of this list is the order of the items returned. A label added here also needs a
  // case in zavedoNavigationGlyph, or its item gets a null glyph.
  for (PageLabel label : {PageLabel::dashboard, PageLabel::proxies, PageLabel::zavedoShop, PageLabel::zavedoAccount}) {
    NavigationItem item;
    item.label = label;
    item.glyph = zavedoNavigationGlyph(label).get();
    items.push_back(std::move(item));
  }
  return items;
}

// The half-circle band has radius 7.6 about (12, 13), so its ends fall at x 4.4 and 19.6, inside
// the two ear boxes that start at y 12.6.
const orvia::GlyphPtr& ZAvedoGlyphs::headset() {
  static const orvia::GlyphPtr glyph = makeGlyph({
      g::arc(R::line, 12, 13, 7.6, M_PI, M_PI),
      g::box(R::body, 3.6, 12.6, 7.6, 19.4, 1.6),
      g::box(R::body, 16.4, 12.6, 20.4, 19.4, 1.6),
  });
  return glyph;
}

}  // namespace veldra
