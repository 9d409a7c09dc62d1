#pragma once
// Anti-aliased coverage of glyph outlines over a small rectangle of device pixels, for painting
// glyphs without the raster cache: each outline is scan-converted by signed-area accumulation
// (the exact area of every pixel under its edges, as Qt's own rasteriser computes it) and
// combined into one coverage mask, which is then composited once in the glyph's colour. Cut-outs,
// exclusive-or marks and the half-fill band are arithmetic on the mask, where Qt's painter
// needs a layer of the glyph's own and a clip path, each costing a rasterisation more.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTransform>

#include <vector>

#include "orvia_ui/icons/glyph.h"

namespace orvia {

class GlyphCoverage {
 public:
  // How an outline's coverage joins what is there: drawn over, exclusive-ored, or cut out.
  enum class Blend { over, exclusiveOr, clear };

  // Starts an empty mask over `bounds` (device pixels).
  void reset(const QRect& bounds);
  const QRect& bounds() const { return bounds_; }

  // Fills the area's contours mapped by `toDevice` (affine), with the area's own fill rule.
  void fill(const GlyphArea& area, const QTransform& toDevice, Blend blend = Blend::over);
  // Fills `area` drawn over, seen only through `clip` (their coverages multiplied).
  void fillClipped(const GlyphArea& clip, const GlyphArea& area, const QTransform& toDevice);

  // The device pixels anything was drawn on (within bounds()).
  QRect inkedBounds() const;
  // The mask over inkedBounds() painted in `color` (its alpha included), premultiplied; null
  // when nothing was drawn.
  QImage image(const QColor& color) const;
  // Coverage 0 … 1 of one pixel, relative to bounds().topLeft().
  float coverageAt(int x, int y) const { return mask_[static_cast<std::size_t>(y * width_ + x)]; }

 private:
  struct Span {
    int left = 0, top = 0, right = 0, bottom = 0;  // touched cells, right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
  };
  // Accumulates the area's edges into cells_ and returns the cells touched.
  Span rasterize(const GlyphArea& area, const QTransform& toDevice);
  void addEdge(float x0, float y0, float x1, float y1);
  void addClippedEdge(float x0, float y0, float x1, float y1);
  // Walks the touched cells row by row, four pixels at a time: `out` at each pixel within
  // `window` becomes `apply(was, coverage, index)`. Leaves the cells zeroed for the next outline.
  template <typename Apply>
  void resolve(const Span& span, Qt::FillRule rule, float* out, Apply apply,
               const Span& window = Span{0, 0, 1 << 30, 1 << 30});
  void addInk(const Span& span);

  QRect bounds_;
  int width_ = 0, height_ = 0, stride_ = 0;
  Span inked_;
  std::vector<float> mask_;   // width_ × height_, and room for a last group of four
  std::vector<float> cells_;  // stride_ × height_, signed area per cell
  std::vector<float> clipCoverage_;  // as mask_, a clip outline's coverage
  Span clip_;  // where edges are kept: dropped right of it and above or below, laid on its left
};

}  // namespace orvia
