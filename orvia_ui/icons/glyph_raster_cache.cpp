#include "orvia_ui/icons/glyph_raster_cache.h"

#include <QCache>
#include <QImage>

#include <cmath>
#include <cstring>
#include <tuple>

namespace orvia {
namespace {

struct GlyphRasterKey {
  const Glyph* glyph;
  double fill;
  QRgb rgba;
  int pixels;
  double dpr;
  bool operator==(const GlyphRasterKey& o) const {
    return std::tie(glyph, fill, rgba, pixels, dpr) == std::tie(o.glyph, o.fill, o.rgba, o.pixels, o.dpr);
  }
};

size_t qHash(const GlyphRasterKey& k, size_t seed = 0) {
  return ::qHashMulti(seed, quintptr(k.glyph), k.fill, k.rgba, k.pixels, k.dpr);
}

struct GlyphRaster {
  GlyphPtr glyph;  // held, so the key's address is never reused while cached
  QImage image;
};

// About 2 MB of 48 px icons at DPR 2; cost is the pixel count.
QCache<GlyphRasterKey, GlyphRaster>& rasterCache() {
  static QCache<GlyphRasterKey, GlyphRaster> cache(256 * 48 * 48 * 4);
  return cache;
}

bool isWhole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

}  // namespace

bool paintGlyphCached(QPainter& painter, const QPointF& topLeft, double edge, const GlyphPainter& glyph) {
  if (!glyph.glyph || !(edge > 0) || !painter.device()) return false;
  const QTransform device = painter.deviceTransform();
  // Only a translation plus a uniform scale (the pixel ratio; a redirected widget's painter
  // reports the widget as its device), landing on whole device pixels.
  const double dpr = device.m11();
  if (device.type() > QTransform::TxScale || !(dpr > 0) || std::abs(device.m22() - dpr) > 1e-9) return false;
  const QPointF origin = device.map(topLeft);
  const double pixelsF = edge * dpr;
  if (!isWhole(origin.x()) || !isWhole(origin.y()) || !isWhole(pixelsF)) return false;
  const int pixels = static_cast<int>(std::round(pixelsF));
  if (pixels > 512) return false;
  const GlyphRasterKey key{glyph.glyph.get(), glyph.fill, glyph.color.rgba(), pixels, dpr};
  QCache<GlyphRasterKey, GlyphRaster>& cache = rasterCache();
  GlyphRaster* raster = cache.object(key);
  if (!raster) {
    auto made = std::make_unique<GlyphRaster>();
    made->glyph = glyph.glyph;
    made->image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    made->image.fill(Qt::transparent);
    {
      QPainter p(&made->image);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(dpr, dpr);
      glyph.paint(p, QSizeF(edge, edge));
    }
    made->image.setDevicePixelRatio(dpr);
    if (!cache.insert(key, made.release(), pixels * pixels)) return false;  // too large: deleted
    raster = cache.object(key);
    if (!raster) return false;
  }
  // A translation on whole pixels: the raster lands 1:1 on device pixels.
  painter.drawImage(QRectF(topLeft, QSizeF(edge, edge)), raster->image, QRectF(0, 0, pixels, pixels));
  return true;
}

int glyphRasterCacheSize() { return static_cast<int>(rasterCache().count()); }
void clearGlyphRasterCache() { rasterCache().clear(); }

}  // namespace orvia
