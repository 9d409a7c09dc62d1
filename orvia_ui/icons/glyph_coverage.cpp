#include "orvia_ui/icons/glyph_coverage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvia {
namespace {

// Without branches: this runs for every pixel of every outline.
float coverageOf(float area, Qt::FillRule rule) {
  const float a = std::abs(area);
  if (rule == Qt::WindingFill) return std::min(a, 1.0f);
  // Even-odd: every second layer of winding is empty again.
  const float folded = a - 2.0f * static_cast<float>(static_cast<int>(a * 0.5f));
  return std::min(folded, 2.0f - folded);
}

// Floor and ceiling of a value >= 0 without the library calls (hot in the edge loop), in the
// edges' own single precision: no conversion to double on every row.
int floorOf(float v) { return static_cast<int>(v); }
int ceilOf(float v) {
  const int i = static_cast<int>(v);
  return i + (static_cast<float>(i) < v);
}

}  // namespace

void GlyphCoverage::reset(const QRect& bounds) {
  bounds_ = bounds;
  width_ = std::max(0, bounds.width());
  height_ = std::max(0, bounds.height());
  // Two spare cells per row: an edge on the right border still writes past its pixel.
  stride_ = width_ + 2;
  mask_.assign(static_cast<std::size_t>(width_) * height_, 0.0f);
  inked_ = Span{width_, height_, 0, 0};
  clip_ = Span{0, 0, width_, height_};
  // Resolving an outline leaves its cells zeroed, so the cells are all zero between outlines
  // whatever the layout: growing is enough.
  const std::size_t cells = static_cast<std::size_t>(stride_) * height_;
  if (cells_.size() < cells) cells_.resize(cells, 0.0f);
  if (clipCoverage_.size() < mask_.size()) clipCoverage_.resize(mask_.size(), 0.0f);
}

// One edge within the clip's columns, accumulated as the signed area it adds to each cell: the
// running sum of a row is then the winding-weighted coverage of each pixel (nonzero rule: the
// sum's size up to 1, as Qt's own rasteriser takes it).
void GlyphCoverage::addEdge(double dx0, double dy0, double dx1, double dy1, Span& span) {
  // Single precision throughout: cells are floats, and a mask is at most 1024 pixels across.
  float x0 = static_cast<float>(dx0), y0 = static_cast<float>(dy0), x1 = static_cast<float>(dx1), y1 = static_cast<float>(dy1);
  if (y0 == y1) return;
  float dir = 1.0f;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1.0f;
  }
  const float top = clip_.top, bottom = clip_.bottom;
  if (y1 <= top || y0 >= bottom) return;
  if (y0 >= top && y1 <= bottom) {
    // Most edges of a finely flattened outline stay within one pixel: no slope needed.
    const int row = floorOf(y0);
    const int xai = floorOf(std::min(x0, x1));
    if (ceilOf(y1) - row <= 1 && ceilOf(std::max(x0, x1)) - xai <= 1) {
      float* cells = &cells_[static_cast<std::size_t>(row) * stride_];
      const float d = (y1 - y0) * dir;
      const float mid = 0.5f * (x0 + x1) - xai;
      cells[xai] += d - d * mid;
      cells[xai + 1] += d * mid;
      span.left = std::min(span.left, xai);
      span.right = std::max(span.right, std::min(stride_, xai + 3));
      span.top = std::min(span.top, row);
      span.bottom = std::max(span.bottom, row + 1);
      return;
    }
  }
  if (x0 == x1) {
    // Upright (box sides, and edges laid on the clip's left side): the same split on every row.
    const int rowStart = y0 <= top ? clip_.top : floorOf(y0);
    const int rowEnd = std::min(clip_.bottom, ceilOf(y1));
    const int xi = floorOf(x0);
    const float frac = x0 - xi;
    for (int y = rowStart; y < rowEnd; ++y) {
      float* row = &cells_[static_cast<std::size_t>(y) * stride_];
      const float d = (std::min(static_cast<float>(y + 1), y1) - std::max(static_cast<float>(y), y0)) * dir;
      row[xi] += d - d * frac;
      row[xi + 1] += d * frac;
    }
    span.left = std::min(span.left, xi);
    span.right = std::max(span.right, std::min(stride_, xi + 3));
    span.top = std::min(span.top, rowStart);
    span.bottom = std::max(span.bottom, rowEnd);
    return;
  }
  const float dxdy = (x1 - x0) / (y1 - y0);
  float x = x0;
  const float left = clip_.left, right = clip_.right;
  if (y0 < top) x = std::clamp(x + (top - y0) * dxdy, left, right);
  const int rowStart = y0 <= top ? clip_.top : floorOf(y0);
  const int rowEnd = std::min(clip_.bottom, ceilOf(y1));
  // The row's top as a float counted along (exact at these sizes), not converted on every row.
  float rowTop = static_cast<float>(rowStart);
  float* row = &cells_[static_cast<std::size_t>(rowStart) * stride_];
  for (int y = rowStart; y < rowEnd; ++y, row += stride_, rowTop += 1.0f) {
    const float dy = std::min(rowTop + 1.0f, y1) - std::max(rowTop, y0);
    const float xNext = std::clamp(x + dxdy * dy, left, right);
    const float d = dy * dir;
    const float xa = std::min(x, xNext), xb = std::max(x, xNext);
    const int xai = floorOf(xa), xbi = ceilOf(xb);
    const float xaFloor = xai, xbCeil = xbi;
    if (xbi <= xai + 1) {
      // Within one pixel: it takes the share left of the edge's middle, the next the rest.
      const float mid = 0.5f * (x + xNext) - xaFloor;
      row[xai] += d - d * mid;
      row[xai + 1] += d * mid;
    } else {
      const float s = 1.0f / (xb - xa);
      const float xaFrac = xa - xaFloor;
      const float first = 0.5f * s * (1.0f - xaFrac) * (1.0f - xaFrac);
      const float xbFrac = xb - xbCeil + 1.0f;
      const float last = 0.5f * s * xbFrac * xbFrac;
      row[xai] += d * first;
      if (xbi == xai + 2) {
        row[xai + 1] += d * (1.0f - first - last);
      } else {
        const float second = s * (1.5f - xaFrac);
        row[xai + 1] += d * (second - first);
        for (int xi = xai + 2; xi < xbi - 1; ++xi) row[xi] += d * s;
        const float beforeLast = second + (xbi - xai - 3) * s;
        row[xbi - 1] += d * (1.0f - beforeLast - last);
      }
      row[xbi] += d * last;
    }
    x = xNext;
  }
  span.left = std::min(span.left, floorOf(std::min(x0, x1)));
  span.right = std::max(span.right, std::min(stride_, ceilOf(std::max(x0, x1)) + 2));
  span.top = std::min(span.top, rowStart);
  span.bottom = std::max(span.bottom, rowEnd);
}

// Edges left of the clip still wind every pixel to their right: they are laid on its left side.
// Edges right of it reach no pixel and are dropped, so rows then run to the mask's right border.
void GlyphCoverage::addClippedEdge(double x0, double y0, double x1, double y1, Span& span) {
  const double l = clip_.left, w = clip_.right;
  // Most edges lie within the clip's columns, where there is nothing to cut.
  if (x0 >= l && x1 >= l && x0 < w && x1 < w) {
    addEdge(x0, y0, x1, y1, span);
    return;
  }
  if (x0 >= w && x1 >= w) {
    span.right = stride_;
    return;
  }
  if ((x0 < l) != (x1 < l)) {
    const double ym = y0 + (l - x0) / (x1 - x0) * (y1 - y0);
    if (x0 < l) {
      addEdge(l, y0, l, ym, span);
      addClippedEdge(l, ym, x1, y1, span);
    } else {
      addClippedEdge(x0, y0, l, ym, span);
      addEdge(l, ym, l, y1, span);
    }
    return;
  }
  if (x0 < l) {
    addEdge(l, y0, l, y1, span);
    return;
  }
  if ((x0 > w) != (x1 > w)) {
    const double ym = y0 + (w - x0) / (x1 - x0) * (y1 - y0);
    span.right = stride_;
    if (x0 > w) addEdge(w, ym, x1, y1, span);
    else addEdge(x0, y0, w, ym, span);
    return;
  }
  addEdge(x0, y0, x1, y1, span);
}

namespace {

// The area's contours under the linear map, made on first use for it. A point is skipped while
// the triangles cut off by the chords that skip it add up to under a 500th of a pixel's area:
// no pixel's coverage can move by more. The outlines are flattened far finer than a pixel, and
// strokes of them zigzag back and forth at every inner join; each edge costs far more than the
// test. Chords stay short, so skipped points cannot drift.
const GlyphArea::Mapped& mappedContours(const GlyphArea& area, double m11, double m12, double m21, double m22) {
  for (const GlyphArea::Mapped& m : area.mapped) {
    if (m.made && m.m11 == m11 && m.m12 == m12 && m.m21 == m21 && m.m22 == m22) return m;
  }
  GlyphArea::Mapped& m = area.mapped[area.nextMapped];
  area.nextMapped = (area.nextMapped + 1) % 2;
  m.m11 = m11;
  m.m12 = m12;
  m.m21 = m21;
  m.m22 = m22;
  m.made = true;
  m.points.clear();
  m.ends.clear();
  const QPointF* points = area.points.data();
  int from = 0;
  for (const int end : area.ends) {
    double ax = m11 * points[from].x() + m21 * points[from].y();
    double ay = m12 * points[from].x() + m22 * points[from].y();
    m.points.emplace_back(ax, ay);
    double px = 0, py = 0, cut = 0;
    bool hasPending = false;
    for (int i = from + 1; i < end; ++i) {
      const double x = m11 * points[i].x() + m21 * points[i].y();
      const double y = m12 * points[i].x() + m22 * points[i].y();
      if (hasPending) {
        const double cx = x - ax, cy = y - ay, ox = px - ax, oy = py - ay;
        const double triangle = 0.5 * std::abs(cx * oy - cy * ox);
        if (cx * cx + cy * cy < 4.0 && cut + triangle < 2e-3) {
          cut += triangle;
        } else {
          m.points.emplace_back(px, py);
          ax = px;
          ay = py;
          cut = 0;
        }
      }
      px = x;
      py = y;
      hasPending = true;
    }
    if (hasPending) m.points.emplace_back(px, py);
    m.ends.push_back(static_cast<int>(m.points.size()));
    from = end;
  }
  return m;
}

}  // namespace

GlyphCoverage::Span GlyphCoverage::rasterize(const GlyphArea& area, const QTransform& toDevice) {
  Span span{stride_, height_, 0, 0};
  if (width_ == 0 || height_ == 0) return span;
  const QTransform toMask = toDevice * QTransform::fromTranslate(-bounds_.left(), -bounds_.top());
  const GlyphArea::Mapped& mapped = mappedContours(area, toMask.m11(), toMask.m12(), toMask.m21(), toMask.m22());
  const double dx = toMask.dx(), dy = toMask.dy();
  // Every contour is filled as closed.
  const QPointF* points = mapped.points.data();
  int from = 0;
  for (const int end : mapped.ends) {
    const double sx = points[from].x() + dx, sy = points[from].y() + dy;
    double ax = sx, ay = sy;
    for (int i = from + 1; i < end; ++i) {
      const double x = points[i].x() + dx, y = points[i].y() + dy;
      addClippedEdge(ax, ay, x, y, span);
      ax = x;
      ay = y;
    }
    addClippedEdge(ax, ay, sx, sy, span);
    from = end;
  }
  span.left = std::max(span.left, 0);
  return span;
}

template <typename Apply>
void GlyphCoverage::resolve(const Span& span, Qt::FillRule rule, Apply apply, const Span& window) {
  if (span.empty()) return;
  const int from = std::max(span.left, window.left);
  const int to = std::min({span.right, width_, window.right});
  const int top = std::max(span.top, window.top), bottom = std::min(span.bottom, window.bottom);
  // Each row's running sum waits on the one before it, pixel by pixel: four rows summed side by
  // side keep the processor busy while each sum waits.
  int y = top;
  if (from < to) {
    for (; y + 4 <= bottom; y += 4) {
      const float* r0 = &cells_[static_cast<std::size_t>(y) * stride_];
      const float* r1 = r0 + stride_;
      const float* r2 = r1 + stride_;
      const float* r3 = r2 + stride_;
      const std::size_t l0 = static_cast<std::size_t>(y) * width_, l1 = l0 + width_, l2 = l1 + width_,
                        l3 = l2 + width_;
      float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
      for (int x = span.left; x < from; ++x) {
        a0 += r0[x];
        a1 += r1[x];
        a2 += r2[x];
        a3 += r3[x];
      }
      for (int x = from; x < to; ++x) {
        a0 += r0[x];
        a1 += r1[x];
        a2 += r2[x];
        a3 += r3[x];
        apply(l0 + x, coverageOf(a0, rule));
        apply(l1 + x, coverageOf(a1, rule));
        apply(l2 + x, coverageOf(a2, rule));
        apply(l3 + x, coverageOf(a3, rule));
      }
    }
    for (; y < bottom; ++y) {
      const float* row = &cells_[static_cast<std::size_t>(y) * stride_];
      const std::size_t line = static_cast<std::size_t>(y) * width_;
      float area = 0.0f;
      for (int x = span.left; x < from; ++x) area += row[x];
      for (int x = from; x < to; ++x) {
        area += row[x];
        apply(line + x, coverageOf(area, rule));
      }
    }
  }
  for (int r = span.top; r < span.bottom; ++r) {
    float* row = &cells_[static_cast<std::size_t>(r) * stride_];
    std::fill(row + span.left, row + span.right, 0.0f);
  }
}

void GlyphCoverage::addInk(const Span& span) {
  if (span.empty()) return;
  inked_.left = std::min(inked_.left, span.left);
  inked_.top = std::min(inked_.top, span.top);
  inked_.right = std::max(inked_.right, std::min(span.right, width_));
  inked_.bottom = std::max(inked_.bottom, span.bottom);
}

QRect GlyphCoverage::inkedBounds() const {
  if (inked_.empty()) return {};
  return QRect(bounds_.left() + inked_.left, bounds_.top() + inked_.top, inked_.right - inked_.left,
               inked_.bottom - inked_.top);
}

void GlyphCoverage::fill(const GlyphArea& path, const QTransform& toDevice, Blend blend) {
  const Span span = rasterize(path, toDevice);
  if (blend != Blend::clear) addInk(span);
  float* mask = mask_.data();
  switch (blend) {
    case Blend::over:
      resolve(span, path.fillRule(), [mask](std::size_t i, float c) { mask[i] += c - mask[i] * c; });
      break;
    case Blend::exclusiveOr:
      resolve(span, path.fillRule(), [mask](std::size_t i, float c) { mask[i] += c - 2.0f * mask[i] * c; });
      break;
    case Blend::clear:
      resolve(span, path.fillRule(), [mask](std::size_t i, float c) { mask[i] *= 1.0f - c; });
      break;
  }
}

void GlyphCoverage::fillClipped(const GlyphArea& clip, const GlyphArea& path, const QTransform& toDevice) {
  // Every pixel of the clip's span is written, and the path is read only within it: the rest of
  // the buffer needs no clearing.
  float* clipped = clipCoverage_.data();
  const Span area = rasterize(clip, toDevice);
  resolve(area, clip.fillRule(), [clipped](std::size_t i, float c) { clipped[i] = c; });
  if (area.empty()) return;
  // Only where the clip has area can the path leave anything: its edges elsewhere are dropped
  // (or laid on the clip's left side, where they still wind the pixels to their right).
  clip_ = Span{area.left, area.top, std::min(area.right, width_), area.bottom};
  const Span span = rasterize(path, toDevice);
  clip_ = Span{0, 0, width_, height_};
  const Span within{std::max(area.left, span.left), std::max(area.top, span.top), std::min(area.right, span.right),
                    std::min(area.bottom, span.bottom)};
  float* mask = mask_.data();
  if (!within.empty()) addInk(within);
  resolve(span, path.fillRule(), [mask, clipped](std::size_t i, float c) {
    c *= clipped[i];
    mask[i] += c - mask[i] * c;
  }, within);
}

QImage GlyphCoverage::image(const QColor& color) const {
  const QRect inked = inkedBounds();
  if (inked.isEmpty()) return {};
  QImage out(inked.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  // The colour premultiplied at full coverage; a pixel is it scaled by its coverage (a plain
  // loop over floats the compiler vectorises: through signed integers, which SSE converts to).
  const QRgb rgb = color.rgb();
  const float alpha = static_cast<float>(color.alphaF());
  const float fa = 255.0f * alpha, fr = qRed(rgb) * alpha, fg = qGreen(rgb) * alpha, fb = qBlue(rgb) * alpha;
  const int w = inked.width(), h = inked.height();
  const qsizetype stride = out.bytesPerLine();
  uchar* bits = out.bits();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<quint32*>(bits + y * stride);
    const float* coverage = &mask_[static_cast<std::size_t>(y + inked_.top) * width_ + inked_.left];
    for (int x = 0; x < w; ++x) {
      const float c = std::clamp(coverage[x], 0.0f, 1.0f);
      const int a = static_cast<int>(c * fa + 0.5f), r = static_cast<int>(c * fr + 0.5f);
      const int g = static_cast<int>(c * fg + 0.5f), b = static_cast<int>(c * fb + 0.5f);
      line[x] = (static_cast<quint32>(a) << 24) | (static_cast<quint32>(r) << 16) | (static_cast<quint32>(g) << 8) |
                static_cast<quint32>(b);
    }
  }
  return out;
}

}  // namespace orvia
