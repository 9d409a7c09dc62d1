#pragma once
// The dashboard's glyphs on the kit's 24-unit grid.
#include "orvia_ui/icons/glyph.h"

namespace veldra {

struct DashboardGlyphs {
  static const orvia::GlyphPtr& activity();      // a rounded box with a pulse line
  static const orvia::GlyphPtr& gauge();
  static const orvia::GlyphPtr& outbound();      // two branches from one stem
  static const orvia::GlyphPtr& shieldKeyhole();
  static const orvia::GlyphPtr& takeover();      // two crossing arrows
  static const orvia::GlyphPtr& shieldCheck();
  static const orvia::GlyphPtr& document();
  static const orvia::GlyphPtr& linkedNodes();
  static const orvia::GlyphPtr& screenHandset();
  static const orvia::GlyphPtr& memoryChip();
  static const orvia::GlyphPtr& minus();
  static const orvia::GlyphPtr& copy();
  static const orvia::GlyphPtr& wifi();
  static const orvia::GlyphPtr& swap();
  static const orvia::GlyphPtr& signalLost();
  static const orvia::GlyphPtr& framedList();
  static const orvia::GlyphPtr& directArcs();    // two arcs around a dot
  static const orvia::GlyphPtr& question();
  static const orvia::GlyphPtr& sliders();
  static const orvia::GlyphPtr& eye();
  static const orvia::GlyphPtr& broomRelease();  // memory release
  static const orvia::GlyphPtr& layers();
};

}  // namespace veldra
