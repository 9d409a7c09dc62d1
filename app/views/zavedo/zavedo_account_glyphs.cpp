#include "views/zavedo/zavedo_account_glyphs.h"

#include <cmath>

namespace veldra::zavedo_glyphs {

namespace {
namespace g = orvia::glyph;
using R = orvia::GlyphRole;
orvia::GlyphPtr make(std::vector<orvia::GlyphShapePtr> shapes) {
  return std::make_shared<const orvia::Glyph>(orvia::Glyph{std::move(shapes), false});
}
}  // namespace

const orvia::GlyphPtr& person() {
  static const auto glyph = make({g::circle(R::body, 12, 8, 3.6), g::arc(R::line, 12, 20.5, 7, M_PI, M_PI)});
  return glyph;
}
const orvia::GlyphPtr& receipt() {
  static const auto glyph = make({g::polyline(R::body, {{5.5, 3, 0}, {18.5, 3, 0}, {18.5, 21, 0}, {15.3, 19, 0}, {12, 21, 0}, {8.7, 19, 0}, {5.5, 21, 0}}, true),
                                  g::link(R::detail, {9, 8}, {15, 8}), g::link(R::detail, {9, 12}, {15, 12})});
  return glyph;
}
const orvia::GlyphPtr& gift() {
  static const auto glyph = make({g::box(R::body, 4, 8.5, 20, 12.5, 1), g::box(R::body, 5.5, 12.5, 18.5, 20.5, 1),
                                  g::link(R::detail, {12, 8.5}, {12, 20.5}), g::circle(R::detail, 9.8, 6.3, 2.1),
                                  g::circle(R::detail, 14.2, 6.3, 2.1)});
  return glyph;
}
const orvia::GlyphPtr& send() {
  static const auto glyph = make({g::polyline(R::body, {{3, 11, 0}, {21, 4, 0.5}, {16, 20, 0.5}, {11.5, 13.5, 0}}, true),
                                  g::link(R::detail, {11.5, 13.5}, {21, 4})});
  return glyph;
}
const orvia::GlyphPtr& lock() {
  static const auto glyph = make({g::box(R::body, 5, 10.5, 19, 20.5, 2), g::arc(R::line, 12, 10.5, 4.2, M_PI, M_PI),
                                  g::link(R::detail, {12, 14.5}, {12, 16.5})});
  return glyph;
}
const orvia::GlyphPtr& signOut() {
  static const auto glyph = make({g::polyline(R::body, {{13, 4, 0}, {5, 4, 1.5}, {5, 20, 1.5}, {13, 20, 0}}),
                                  g::link(R::line, {10, 12}, {20, 12}), g::polyline(R::line, {{16.5, 8.5, 0}, {20, 12, 0}, {16.5, 15.5, 0}})});
  return glyph;
}
const orvia::GlyphPtr& mail() {
  static const auto glyph = make({g::box(R::body, 3.5, 5.5, 20.5, 18.5, 2), g::polyline(R::line, {{4, 6.5, 0}, {12, 12.5, 0}, {20, 6.5, 0}})});
  return glyph;
}
const orvia::GlyphPtr& plan() {
  static const auto glyph = make({g::box(R::body, 3.5, 5.5, 20.5, 18.5, 2), g::link(R::detail, {3.5, 9.5}, {20.5, 9.5}),
                                  g::link(R::detail, {7, 14.5}, {11, 14.5})});
  return glyph;
}
const orvia::GlyphPtr& traffic() {
  static const auto glyph = make({g::link(R::line, {8, 20}, {8, 5}), g::polyline(R::line, {{4.5, 8.5, 0}, {8, 5, 0}, {11.5, 8.5, 0}}),
                                  g::link(R::line, {16, 4}, {16, 19}), g::polyline(R::line, {{12.5, 15.5, 0}, {16, 19, 0}, {19.5, 15.5, 0}})});
  return glyph;
}
const orvia::GlyphPtr& calendar() {
  static const auto glyph = make({g::box(R::body, 4, 5.5, 20, 20.5, 2), g::link(R::detail, {4, 10}, {20, 10}),
                                  g::link(R::detail, {8.5, 3.5}, {8.5, 7}), g::link(R::detail, {15.5, 3.5}, {15.5, 7})});
  return glyph;
}
const orvia::GlyphPtr& hourglass() {
  static const auto glyph = make({g::link(R::line, {6, 3.5}, {18, 3.5}), g::link(R::line, {6, 20.5}, {18, 20.5}),
                                  g::polyline(R::body, {{7.5, 3.5, 0}, {7.5, 7, 0}, {12, 12, 0}, {7.5, 17, 0}, {7.5, 20.5, 0}}),
                                  g::polyline(R::body, {{16.5, 3.5, 0}, {16.5, 7, 0}, {12, 12, 0}, {16.5, 17, 0}, {16.5, 20.5, 0}})});
  return glyph;
}

}  // namespace veldra::zavedo_glyphs

#include "components/app_glyphs.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace veldra {
QWidget* zavedoChevron() {
  auto* icon = new orvia::GlyphIcon(AppGlyphs::chevronRight());
  icon->setIconSize(20);
  icon->setFixedSize(24, 24);
  return icon;
}
}  // namespace veldra
