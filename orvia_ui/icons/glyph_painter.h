#pragma once
// Painting a glyph at any size with one colour and a continuous fill: 0 outlined, 1 solid.
// Pure functions over a QPainter. A translucent colour is applied once to the whole glyph
// through one offscreen layer, so overlapping strokes do not darken. Opaque glyphs draw straight
// to the canvas (a solid glyph as its bodies with the details cut out, made once per glyph),
// except mid-fill or beyond 1 when the glyph has details: those are cut in a layer of its own.

#include <QColor>
#include <QPainter>
#include <QSizeF>

#include "orvia_ui/icons/glyph.h"

namespace orvia {

// Draws `glyph` on the 24-unit grid scaled by the shorter side of `size` / 24 from the
// painter's origin (not centred in a non-square box).
void paintGlyph(QPainter& painter, const QSizeF& size, const Glyph& glyph, double fill, const QColor& color);

struct GlyphPainter {
  GlyphPtr glyph;
  double fill = 0.0;
  QColor color;

  void paint(QPainter& painter, const QSizeF& size) const { paintGlyph(painter, size, *glyph, fill, color); }
  // By glyph identity; a NaN fill on either side counts as a change.
  bool shouldRepaint(const GlyphPainter& old) const {
    return old.glyph.get() != glyph.get() || !(old.fill == fill) || old.color != color;
  }
};

enum class CaptionGlyph { minimize, maximize, restore, close };

// The window caption's symbols in one-unit hairlines on pixel centres (10 × 10 in the frame).
void paintCaptionGlyph(QPainter& painter, const QSizeF& size, CaptionGlyph glyph, const QColor& color);

}  // namespace orvia
