#pragma once
// Glyphs of the system settings, the about page and the update pill, on the kit's 24-unit grid.
#include "orvia_ui/icons/glyph.h"

namespace veldra {

struct SettingsGlyphs {
  static const orvia::GlyphPtr& gear();
  static const orvia::GlyphPtr& wifi();
  static const orvia::GlyphPtr& help();
  // A circular arrow (restart).
  static const orvia::GlyphPtr& restart();
  static const orvia::GlyphPtr& check();
  static const orvia::GlyphPtr& checkCircle();
  static const orvia::GlyphPtr& plusCircle();
  static const orvia::GlyphPtr& quickEdit();
  static const orvia::GlyphPtr& location();
};

}  // namespace veldra
