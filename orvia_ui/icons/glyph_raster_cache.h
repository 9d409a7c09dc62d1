#pragma once
// A process-wide cache of glyphs rasterised at device resolution. Stroking a glyph's curves
// costs tens of microseconds; icons at rest are drawn many times with the same glyph, fill,
// colour and size, so they are rasterised once and blitted. Used only where the painter maps
// the icon's box to whole device pixels without rotation or scaling beyond the pixel ratio;
// otherwise the glyph is painted directly. UI thread only.

#include <QPainter>
#include <QPointF>

#include "orvia_ui/icons/glyph_painter.h"

namespace orvia {

// Paints `glyph` in the square of side `edge` at `topLeft`, from the cache when it can.
// Returns whether the cache served (or took) the drawing.
bool paintGlyphCached(QPainter& painter, const QPointF& topLeft, double edge, const GlyphPainter& glyph);

// For tests and benchmarks.
int glyphRasterCacheSize();
void clearGlyphRasterCache();

}  // namespace orvia
