#pragma once
// The navigation of panel mode: four items (home, node list, shop, general settings) with their
// glyphs, plus the small glyphs the sign-in page uses.
#include <vector>

#include "enum/page_label.h"
#include "models/navigation_item.h"
#include "orvia_ui/icons/glyph.h"

namespace veldra {

// The item glyph of a panel navigation label; null for labels outside the panel's four.
const orvia::GlyphPtr& zavedoNavigationGlyph(PageLabel label);
// The four items in order, for both layouts, with their glyphs; their builders are left to the
// home page (pages built later take their places there).
std::vector<NavigationItem> zavedoNavigationItems();

struct ZAvedoGlyphs {
  static const orvia::GlyphPtr& headset();
};

}  // namespace veldra
