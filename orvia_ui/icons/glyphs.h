#pragma once
// The catalogue of glyph designs (shared constants, made on first use). Screens name the glyph
// they show by its look.

#include "orvia_ui/icons/glyph.h"

namespace orvia {

struct Glyphs {
  static const GlyphPtr& check();        // the selection check mark
  static const GlyphPtr& search();       // a magnifier
  static const GlyphPtr& chevronDown();  // the expand chevron
  static const GlyphPtr& pin();
  static const GlyphPtr& globe();
  static const GlyphPtr& graph();        // three nodes joined by links
  static const GlyphPtr& clock();
  static const GlyphPtr& inbox();
  static const GlyphPtr& bolt();
  static const GlyphPtr& heart();        // SVG path data
  static const GlyphPtr& info();
  static const GlyphPtr& warning();
  // The sidebar pane, narrow at t = 0 and wide at 1; mirrored in right-to-left text.
  static GlyphPtr sidebar(double t);
};

}  // namespace orvia
