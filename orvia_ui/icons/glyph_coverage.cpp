#include "orvia_ui/icons/glyph_coverage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace orvia {
namespace {

// Floor and ceiling of a value >= 0 without the library calls (hot in the edge loop), in the
// edges' own single precision: no conversion to double on every row.
int floorOf(float v) { return static_cast<int>(v); }
int ceilOf(float v) {
  const int i = static_cast<int>(v);
  return i + (static_cast<float>(i) < v);
}


// Four pixels at a time: a row's running sum is summed within four lanes, then carried on.
#if defined(__SSE2__) || defined(_M_X64)
struct Lanes {
  __m128 v;
  static Lanes load(const float* p) { return {_mm_loadu_ps(p)}; }
  static Lanes all(float f) { return {_mm_set1_ps(f)}; }
  void store(float* p) const { _mm_storeu_ps(p, v); }
  // The running sums of the four lanes, on top of `carry` (the sum before them in all lanes).
  Lanes runningSum(Lanes carry) const {
    __m128 x = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
    x = _mm_add_ps(x, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x), 8)));
    return {_mm_add_ps(x, carry.v)};
  }
  Lanes last() const { return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))}; }
  Lanes abs() const { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), v)}; }
  // `a >= 0`: a minus the next lower even number.
  static Lanes evenRemainder(Lanes a) {
    const __m128 half = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(a.v, _mm_set1_ps(0.5f))));
    return {_mm_sub_ps(a.v, _mm_add_ps(half, half))};
  }
  friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
  friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
  friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
  friend Lanes min(Lanes a, Lanes b) { return {_mm_min_ps(a.v, b.v)}; }
  // `a` in the first `n` lanes, `b` in the rest.
  friend Lanes firstOf(int n, Lanes a, Lanes b) {
    const __m128i keep = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n));
    const __m128 k = _mm_castsi128_ps(keep);
    return {_mm_or_ps(_mm_and_ps(k, a.v), _mm_andnot_ps(k, b.v))};
  }
};
#else
struct Lanes {
  float v[4];
  static Lanes load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static Lanes all(float f) { return {{f, f, f, f}}; }
  void store(float* p) const { std::copy(v, v + 4, p); }
  Lanes runningSum(Lanes carry) const {
    Lanes r = carry;
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) r.v[i] += (sum += v[i]);
    return r;
  }
  Lanes last() const { return all(v[3]); }
  Lanes abs() const { return map([](float a, float) { return std::abs(a); }, *this, *this); }
  static Lanes evenRemainder(Lanes a) {
    return map([](float x, float) { return x - 2.0f * static_cast<float>(static_cast<int>(x * 0.5f)); }, a, a);
  }
  template <typename F>
  static Lanes map(F f, Lanes a, Lanes b) {
    Lanes r;
    for (int i = 0; i < 4; ++i) r.v[i] = f(a.v[i], b.v[i]);
    return r;
  }
  friend Lanes operator+(Lanes a, Lanes b) { return map([](float x, float y) { return x + y; }, a, b); }
  friend Lanes operator-(Lanes a, Lanes b) { return map([](float x, float y) { return x - y; }, a, b); }
  friend Lanes operator*(Lanes a, Lanes b) { return map([](float x, float y) { return x * y; }, a, b); }
  friend Lanes min(Lanes a, Lanes b) { return map([](float x, float y) { return std::min(x, y); }, a, b); }
  friend Lanes firstOf(int n, Lanes a, Lanes b) {
    for (int i = n; i < 4; ++i) a.v[i] = b.v[i];
    return a;
  }
};
#endif

// Coverage of signed areas under the fill rule: nonzero takes the size up to 1, even-odd has
// every second layer of winding empty again.
Lanes coverageOf(Lanes area, Qt::FillRule rule) {
  const Lanes a = area.abs(), one = Lanes::all(1.0f);
  if (rule == Qt::WindingFill) return min(a, one);
  const Lanes folded = Lanes::evenRemainder(a);
  return min(folded, Lanes::all(2.0f) - folded);
}

}  // namespace

void GlyphCoverage::reset(const QRect& bounds) {
  bounds_ = bounds;
  width_ = std::max(0, bounds.width());
  height_ = std::max(0, bounds.height());
  // Two spare cells per row: an edge on the right border still writes past its pixel.
  stride_ = width_ + 2;
  // Three floats past the end: the last group of four pixels is read and written whole.
  mask_.assign(static_cast<std::size_t>(width_) * height_ + 3, 0.0f);
  inked_ = Span{width_, height_, 0, 0};
  clip_ = Span{0, 0, width_, height_};
  // Resolving an outline leaves its cells zeroed, so the cells are all zero between outlines
  // whatever the layout: growing is enough.
  // Room for a last group of four read past the last row.
  const std::size_t cells = static_cast<std::size_t>(stride_) * height_ + 4;
  if (cells_.size() < cells) cells_.resize(cells, 0.0f);
  if (clipCoverage_.size() < mask_.size()) clipCoverage_.resize(mask_.size(), 0.0f);
}

namespace {

// One row's share of an edge from x to xNext, `d` its signed height within the row: each cell
// gets the area the edge adds to it, so the row's running sum is each pixel's coverage.
inline void accumulateRow(float* row, float x, float xNext, float d) {
  const float xa = std::min(x, xNext), xb = std::max(x, xNext);
  const int xai = floorOf(xa), xbi = ceilOf(xb);
  if (xbi <= xai + 1) {
    // Within one pixel: it takes the share left of the edge's middle, the next the rest.
    const float mid = 0.5f * (x + xNext) - static_cast<float>(xai);
    row[xai] += d - d * mid;
    row[xai + 1] += d * mid;
    return;
  }
  const float s = 1.0f / (xb - xa);
  const float xaFrac = xa - static_cast<float>(xai);
  const float first = 0.5f * s * (1.0f - xaFrac) * (1.0f - xaFrac);
  const float xbFrac = xb - static_cast<float>(xbi) + 1.0f;
  const float last = 0.5f * s * xbFrac * xbFrac;
  row[xai] += d * first;
  if (xbi == xai + 2) {
    row[xai + 1] += d * (1.0f - first - last);
  } else {
    const float second = s * (1.5f - xaFrac);
    row[xai + 1] += d * (second - first);
    for (int xi = xai + 2; xi < xbi - 1; ++xi) row[xi] += d * s;
    const float beforeLast = second + static_cast<float>(xbi - xai - 3) * s;
    row[xbi - 1] += d * (1.0f - beforeLast - last);
  }
  row[xbi] += d * last;
}

}  // namespace

// One edge, accumulated as the signed area it adds to each cell (nonzero rule: the running
// sum's size up to 1, as Qt's own rasteriser takes it). Parts above or below the clip are cut
// off; x is held within the clip's columns (addClippedEdge has laid or dropped what is outside).
// The cells touched are the caller's to bound (rasterize takes them from the points).
void GlyphCoverage::addEdge(float x0, float y0, float x1, float y1) {
  if (y0 == y1) return;
  float dir = 1.0f;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1.0f;
  }
  const float top = clip_.top, bottom = clip_.bottom;
  if (y1 <= top || y0 >= bottom) return;
  if (y0 < top || y1 > bottom) {
    const float dxdy = (x1 - x0) / (y1 - y0);
    if (y1 > bottom) {
      x1 = x0 + (bottom - y0) * dxdy;
      y1 = bottom;
    }
    if (y0 < top) {
      x0 += (top - y0) * dxdy;
      y0 = top;
    }
  }
  const float left = clip_.left, right = clip_.right;
  const int rowStart = floorOf(y0), rowEnd = ceilOf(y1);
  float* row = &cells_[static_cast<std::size_t>(rowStart) * stride_];
  if (rowEnd - rowStart <= 1) {
    // Most edges of a finely flattened outline stay within one row: no slope needed.
    accumulateRow(row, std::clamp(x0, left, right), std::clamp(x1, left, right), (y1 - y0) * dir);
    return;
  }
  float rowTop = static_cast<float>(rowStart);
  if (x0 == x1) {
    // Upright (box sides, and edges laid on the clip's left side): the same split on every row.
    const float x = std::clamp(x0, left, right);
    const int xi = floorOf(x);
    const float frac = x - static_cast<float>(xi);
    for (int y = rowStart; y < rowEnd; ++y, row += stride_, rowTop += 1.0f) {
      const float d = (std::min(rowTop + 1.0f, y1) - std::max(rowTop, y0)) * dir;
      row[xi] += d - d * frac;
      row[xi + 1] += d * frac;
    }
    return;
  }
  // Each row's ends from the edge's start, not from the row before: the rows do not wait on
  // each other, and the last one ends exactly on the edge's end.
  const float dxdy = (x1 - x0) / (y1 - y0);
  float x = x0;
  for (int y = rowStart; y < rowEnd; ++y, row += stride_, rowTop += 1.0f) {
    const float rowBottom = rowTop + 1.0f;
    const float yb = std::min(rowBottom, y1);
    const float xNext = rowBottom >= y1 ? x1 : x0 + (rowBottom - y0) * dxdy;
    accumulateRow(row, std::clamp(x, left, right), std::clamp(xNext, left, right), (yb - std::max(rowTop, y0)) * dir);
    x = xNext;
  }
}

// Edges left of the clip still wind every pixel to their right: they are laid on its left side.
// Edges right of it reach no pixel and are dropped.
void GlyphCoverage::addClippedEdge(float x0, float y0, float x1, float y1) {
  const float l = clip_.left, w = clip_.right;
  // Most edges lie within the clip's columns, where there is nothing to cut.
  if (x0 >= l && x1 >= l && x0 < w && x1 < w) {
    addEdge(x0, y0, x1, y1);
    return;
  }
  if (x0 >= w && x1 >= w) return;
  if ((x0 < l) != (x1 < l)) {
    const float ym = y0 + (l - x0) / (x1 - x0) * (y1 - y0);
    if (x0 < l) {
      addEdge(l, y0, l, ym);
      addClippedEdge(l, ym, x1, y1);
    } else {
      addClippedEdge(x0, y0, l, ym);
      addEdge(l, ym, l, y1);
    }
    return;
  }
  if (x0 < l) {
    addEdge(l, y0, l, y1);
    return;
  }
  if ((x0 > w) != (x1 > w)) {
    const float ym = y0 + (w - x0) / (x1 - x0) * (y1 - y0);
    if (x0 > w) addEdge(w, ym, x1, y1);
    else addEdge(x0, y0, w, ym);
    return;
  }
  addEdge(x0, y0, x1, y1);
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
  if (mapped.points.empty()) return span;
  const double dx = toMask.dx(), dy = toMask.dy();
  const QPointF* points = mapped.points.data();
  const std::size_t count = mapped.points.size();
  // The cells touched lie within the points' box (in the clip's rows; edges left of the clip
  // are laid on its side, and a part right of it leaves its cells to the row's end).
  double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
  for (std::size_t i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x());
    maxX = std::max(maxX, points[i].x());
    minY = std::min(minY, points[i].y());
    maxY = std::max(maxY, points[i].y());
  }
  minX += dx;
  maxX += dx;
  minY += dy;
  maxY += dy;
  const double l = clip_.left, w = clip_.right;
  span.top = std::max(clip_.top, floorOf(static_cast<float>(std::max(minY, 0.0))));
  span.bottom = std::min(clip_.bottom, ceilOf(static_cast<float>(std::max(maxY, 0.0))));
  span.left = std::min(stride_, floorOf(static_cast<float>(std::max(minX, l))));
  span.right = maxX >= w ? stride_ : std::min(stride_, floorOf(static_cast<float>(std::max(maxX, l))) + 3);
  if (span.top >= span.bottom || minX >= w) return span;
  // Every contour is filled as closed. Inside the clip's columns no edge needs cutting.
  const auto walk = [&](auto add) {
    int from = 0;
    for (const int end : mapped.ends) {
      const float sx = static_cast<float>(points[from].x() + dx), sy = static_cast<float>(points[from].y() + dy);
      float ax = sx, ay = sy;
      for (int i = from + 1; i < end; ++i) {
        const float x = static_cast<float>(points[i].x() + dx), y = static_cast<float>(points[i].y() + dy);
        add(ax, ay, x, y);
        ax = x;
        ay = y;
      }
      add(ax, ay, sx, sy);
      from = end;
    }
  };
  if (minX >= l && maxX < w) walk([this](float x0, float y0, float x1, float y1) { addEdge(x0, y0, x1, y1); });
  else walk([this](float x0, float y0, float x1, float y1) { addClippedEdge(x0, y0, x1, y1); });
  return span;
}

template <typename Apply>
void GlyphCoverage::resolve(const Span& span, Qt::FillRule rule, float* out, Apply apply, const Span& window) {
  if (span.empty()) return;
  const int from = std::max(span.left, window.left);
  const int to = std::min({span.right, width_, window.right});
  const int top = std::max(span.top, window.top), bottom = std::min(span.bottom, window.bottom);
  if (from < to) {
    for (int y = top; y < bottom; ++y) {
      const float* row = &cells_[static_cast<std::size_t>(y) * stride_];
      const std::size_t line = static_cast<std::size_t>(y) * width_;
      float before = 0.0f;
      for (int x = span.left; x < from; ++x) before += row[x];
      Lanes carry = Lanes::all(before);
      // The buffers have room for a last group past their end; its lanes past `to` keep
      // what was there.
      for (int x = from; x < to; x += 4) {
        const Lanes area = Lanes::load(row + x).runningSum(carry);
        carry = area.last();
        float* at = out + line + x;
        const Lanes was = Lanes::load(at);
        const Lanes now = apply(was, coverageOf(area, rule), line + x);
        (to - x >= 4 ? now : firstOf(to - x, now, was)).store(at);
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
  const Qt::FillRule rule = path.fillRule();
  switch (blend) {
    case Blend::over:
      resolve(span, rule, mask, [](Lanes m, Lanes c, std::size_t) { return m + c - m * c; });
      break;
    case Blend::exclusiveOr:
      resolve(span, rule, mask, [](Lanes m, Lanes c, std::size_t) { return m + c - (m + m) * c; });
      break;
    case Blend::clear:
      resolve(span, rule, mask, [](Lanes m, Lanes c, std::size_t) { return m - m * c; });
      break;
  }
}

void GlyphCoverage::fillClipped(const GlyphArea& clip, const GlyphArea& path, const QTransform& toDevice) {
  // Every pixel of the clip's span is written, and the path is read only within it: the rest of
  // the buffer needs no clearing.
  float* clipped = clipCoverage_.data();
  const Span area = rasterize(clip, toDevice);
  resolve(area, clip.fillRule(), clipped, [](Lanes, Lanes c, std::size_t) { return c; });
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
  resolve(span, path.fillRule(), mask, [clipped](Lanes m, Lanes c, std::size_t i) {
    c = c * Lanes::load(clipped + i);
    return m + c - m * c;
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
