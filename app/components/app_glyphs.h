#pragma once
// The application's own glyphs on the kit's 24-unit grid (the kit's catalogue holds only the
// glyphs its own components draw).
#include "orvia_ui/icons/glyph.h"

namespace veldra {

struct AppGlyphs {
  // A play triangle (t = 0) morphing into a pause sign (t = 1) while turning a quarter turn.
  static orvia::GlyphPtr playPause(double t);
  static orvia::GlyphVertex turnedVertex(double x, double y, double angle);

  static const orvia::GlyphPtr& back();
  static const orvia::GlyphPtr& close();
  static const orvia::GlyphPtr& more();
  static const orvia::GlyphPtr& sort();
  static const orvia::GlyphPtr& chevronRight();
  static const orvia::GlyphPtr& upDown();
  static const orvia::GlyphPtr& brush();
  static const orvia::GlyphPtr& speechBubble();
  static const orvia::GlyphPtr& sun();
  static const orvia::GlyphPtr& monitor();
  static const orvia::GlyphPtr& layers();
  static const orvia::GlyphPtr& speedBall();
  static const orvia::GlyphPtr& drop();
  static const orvia::GlyphPtr& dotGrid();
  static const orvia::GlyphPtr& letterA();
  static const orvia::GlyphPtr& textSize();
  static const orvia::GlyphPtr& reset();
  static const orvia::GlyphPtr& palette();
  // A target ring with ticks (scroll to the selected item).
  static const orvia::GlyphPtr& crosshair();
  static const orvia::GlyphPtr& plus();
  static const orvia::GlyphPtr& pencil();
  static const orvia::GlyphPtr& bin();
  static const orvia::GlyphPtr& eyedropper();
  static const orvia::GlyphPtr& filter();
  static const orvia::GlyphPtr& groupBy();
  static const orvia::GlyphPtr& arrowUp();
  static const orvia::GlyphPtr& arrowDown();
  static const orvia::GlyphPtr& refresh();
  static const orvia::GlyphPtr& broom();
  static const orvia::GlyphPtr& closeAll();
  // A headset (live support).
  static const orvia::GlyphPtr& headset();
  // A bell (announcements).
  static const orvia::GlyphPtr& bell();
};

}  // namespace veldra
