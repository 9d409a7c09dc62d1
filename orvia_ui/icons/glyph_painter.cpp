#include "orvia_ui/icons/glyph_painter.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "orvia_ui/icons/glyph_coverage.h"
#include "orvia_ui/shapes/rounded_superellipse.h"

namespace orvia {
namespace {

using Blend = GlyphCoverage::Blend;

// Where the passes draw: straight onto a painter, or into a coverage mask painted once.
class GlyphCanvas {
 public:
  virtual ~GlyphCanvas() = default;
  virtual void fill(const GlyphArea& area, Blend blend) = 0;
  // The area scaled by `k` about the centre of its bounds.
  virtual void fillScaled(const GlyphArea& area, double k, Blend blend) = 0;
  // `area` drawn over, seen only through `clip`.
  virtual void fillClipped(const GlyphArea& clip, const GlyphArea& area) = 0;
};

QTransform scaleAbout(const QRectF& bounds, double k) {
  const QPointF c = bounds.center();
  return QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(k, k) * QTransform::fromTranslate(c.x(), c.y());
}

class PainterCanvas final : public GlyphCanvas {
 public:
  PainterCanvas(QPainter& painter, const QColor& ink) : p_(painter), ink_(ink) {}
  void fill(const GlyphArea& area, Blend blend) override {
    const QPainterPath& path = area.path();
    if (blend == Blend::over) {
      p_.fillPath(path, ink_);
      return;
    }
    p_.save();
    if (blend == Blend::exclusiveOr) p_.setClipping(false);
    p_.setCompositionMode(blend == Blend::clear ? QPainter::CompositionMode_Clear : QPainter::CompositionMode_Xor);
    p_.fillPath(path, ink_);
    p_.restore();
  }
  void fillScaled(const GlyphArea& area, double k, Blend blend) override {
    p_.save();
    p_.setTransform(scaleAbout(area.bounds(), k), true);
    fill(area, blend);
    p_.restore();
  }
  void fillClipped(const GlyphArea& clip, const GlyphArea& area) override {
    p_.save();
    p_.setClipPath(clip.path(), Qt::IntersectClip);
    p_.fillPath(area.path(), ink_);
    p_.restore();
  }

 private:
  QPainter& p_;
  QColor ink_;
};

class CoverageCanvas final : public GlyphCanvas {
 public:
  CoverageCanvas(GlyphCoverage& coverage, const QTransform& toDevice) : coverage_(coverage), toDevice_(toDevice) {}
  void fill(const GlyphArea& area, Blend blend) override { coverage_.fill(area, toDevice_, blend); }
  void fillScaled(const GlyphArea& area, double k, Blend blend) override {
    coverage_.fill(area, scaleAbout(area.bounds(), k) * toDevice_, blend);
  }
  void fillClipped(const GlyphArea& clip, const GlyphArea& area) override {
    coverage_.fillClipped(clip, area, toDevice_);
  }

 private:
  GlyphCoverage& coverage_;
  QTransform toDevice_;
};

// A round-capped stroke of the shape's outline, its outline kept on the shape.
void strokeShape(GlyphCanvas& c, const GlyphShape& shape, double width, Blend blend = Blend::over) {
  if (width <= 0.0) return;
  c.fill(shape.strokeArea(width), blend);
}

bool hasDetailShapes(const Glyph& glyph) {
  return std::any_of(glyph.shapes.begin(), glyph.shapes.end(),
                     [](const GlyphShapePtr& s) { return s->role() == GlyphRole::detail; });
}

// The paths of a glyph that never change, made on first use. An entry is kept while the
// glyph's shapes live (a shape still alive is still at its address).
struct GlyphOutlines {
  std::vector<std::weak_ptr<const GlyphShape>> shapes;
  bool marksMade = false;
  GlyphArea marks;  // every detail at full size, united (crossing marks stay marks)
  GlyphArea solid;  // the bodies with the details cut out (fill 1)
  // The solid glyph (fill 1) as one area, filled in one go: its bodies, cut-outs and strokes
  // otherwise cost a rasterisation each on every paint. Made on the second solid paint, so
  // glyphs made afresh every frame (the sidebar's) never pay for the union. Not for outlined
  // glyphs: the union of their rings rasterises slower than the rings one by one.
  GlyphArea solidArea;
  bool solidAreaMade = false;
  int solidPaints = 0;

  bool describes(const Glyph& glyph) const {
    if (shapes.size() != glyph.shapes.size()) return false;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (shapes[i].expired() || shapes[i].lock().get() != glyph.shapes[i].get()) return false;
    }
    return true;
  }
};

GlyphOutlines& entryOf(const Glyph& glyph) {
  static std::map<const GlyphShape*, GlyphOutlines> cache;
  const GlyphShape* key = glyph.shapes.front().get();
  auto it = cache.find(key);
  if (it != cache.end() && it->second.describes(glyph)) return it->second;
  if (cache.size() > 256) std::erase_if(cache, [](const auto& e) { return e.second.shapes.front().expired(); });
  GlyphOutlines o;
  for (const GlyphShapePtr& shape : glyph.shapes) o.shapes.push_back(shape);
  return cache.insert_or_assign(key, std::move(o)).first->second;
}

const GlyphOutlines& outlinesOf(const Glyph& glyph) {
  GlyphOutlines& o = entryOf(glyph);
  if (o.marksMade) return o;
  QPainterPath bodies, marks;
  for (const GlyphShapePtr& shape : glyph.shapes) {
    if (shape->role() == GlyphRole::detail) marks = marks.united(shape->filled() ? shape->fillArea().madePath() : shape->strokeArea(1.8).madePath());
    else if (shape->role() == GlyphRole::body) bodies = bodies.united(shape->fillArea().madePath());
  }
  o.solid = GlyphArea(bodies.subtracted(marks));
  o.marks = GlyphArea(std::move(marks));
  o.marksMade = true;
  return o;
}

QPainterPath scaledAboutCentre(const QPainterPath& path, double k) { return scaleAbout(path.boundingRect(), k).map(path); }

// What the passes below draw at fill 1, as one area.
QPainterPath solidAreaOf(const Glyph& glyph) {
  QPainterPath area = outlinesOf(glyph).solid.path();  // bodies filled, details cut out
  constexpr double w = 2.2;
  for (const GlyphShapePtr& shape : glyph.shapes) {
    const GlyphRole role = shape->role();
    if (role == GlyphRole::detail) continue;
    if (role == GlyphRole::line && shape->filled()) {
      area = area.united(scaledAboutCentre(shape->fillArea().madePath(), w / 1.8));
    } else if (shape->filled()) {
      area = area.united(shape->fillArea().madePath());
    } else {
      area = area.united(shape->strokeArea(role == GlyphRole::line ? w : 1.8).madePath());
    }
  }
  return area;
}

// The solid glyph's area once it has been painted solid before, else null.
const GlyphArea* restAreaFor(const Glyph& glyph, double fill) {
  if (glyph.shapes.empty() || fill != 1.0) return nullptr;
  GlyphOutlines& o = entryOf(glyph);
  if (o.solidPaints < 2 && ++o.solidPaints < 2) return nullptr;
  if (!o.solidAreaMade) {
    o.solidArea = GlyphArea(solidAreaOf(glyph));
    o.solidAreaMade = true;
  }
  return &o.solidArea;
}

// The bodies' fill band from the outline inwards.
void paintFillPass(GlyphCanvas& c, const Glyph& glyph, double fill) {
  for (const GlyphShapePtr& shape : glyph.shapes) {
    if (shape->role() != GlyphRole::body || fill <= 0.0) continue;
    const GlyphArea& area = shape->fillArea();
    if (fill >= 1.0) {
      c.fill(area, Blend::over);
      continue;
    }
    const QRectF& b = area.bounds();
    const double k = std::min(b.width(), b.height());
    c.fillClipped(area, shape->strokeArea(((k / 2 - 0.9) * fill + 0.9) * 2));
  }
}

// Outline pass, in list order.
void paintOutlinePass(GlyphCanvas& c, const Glyph& glyph, double fill) {
  const double w = 1.8 + (2.2 - 1.8) * std::clamp(fill, 0.0, 1.0);
  for (const GlyphShapePtr& shape : glyph.shapes) {
    if (shape->role() == GlyphRole::detail) continue;
    const GlyphArea& area = shape->fillArea();
    if (shape->role() == GlyphRole::line && shape->filled()) {
      c.fillScaled(area, w / 1.8, Blend::over);
    } else if (shape->filled()) {
      c.fill(area, Blend::over);
    } else {
      strokeShape(c, *shape, shape->role() == GlyphRole::body ? 1.8 : w);
    }
  }
}

// `rest`: the solid glyph's single area when it has one (restAreaFor), else null.
void paintGlyphPasses(GlyphCanvas& c, const Glyph& glyph, double fill, const GlyphArea* rest) {
  if (rest) {
    c.fill(*rest, Blend::over);
    return;
  }
  const bool knockout = fill > 0.5;
  const double d = knockout ? (fill - 0.5) / 0.5 : 1.0 - fill / 0.5;
  const bool hasDetails = hasDetailShapes(glyph);
  if (hasDetails && fill == 1.0) {
    // Solid at rest: the bodies with their details cut out, made once.
    c.fill(outlinesOf(glyph).solid, Blend::over);
    paintOutlinePass(c, glyph, fill);
    return;
  }
  paintFillPass(c, glyph, fill);
  // Detail pass. Mid-fill the marks keep their full size, so the glyph stays recognisable the
  // whole way: drawn where the body is still open and cut out where the band has reached, in
  // one exclusive-or of all the marks together (so crossing marks do not cancel each other).
  if (hasDetails && fill > 0.0 && fill < 1.0) {
    c.fill(outlinesOf(glyph).marks, Blend::exclusiveOr);
  } else if (hasDetails && d > 0.0) {
    // Outlined: drawn; solid (and beyond): cut out of the bodies, growing past 1.
    for (const GlyphShapePtr& shape : glyph.shapes) {
      if (shape->role() != GlyphRole::detail) continue;
      const Blend blend = knockout ? Blend::clear : Blend::over;
      if (shape->filled()) {
        c.fillScaled(shape->fillArea(), d, blend);
      } else {
        strokeShape(c, *shape, 1.8 * d, blend);
      }
    }
  }
  paintOutlinePass(c, glyph, fill);
}


// Draws device-pixel `image` at `topLeft` in device pixels, whatever the world transform.
void drawAtDevicePixels(QPainter& painter, const QPoint& topLeft, const QImage& image, double alpha) {
  // Undo the world transform, keep only what the device adds (its pixel ratio).
  const QTransform deviceOnly = painter.worldTransform().inverted() * painter.deviceTransform();
  painter.setWorldTransform(deviceOnly.inverted());
  const double opacity = painter.opacity();
  painter.setOpacity(opacity * alpha);
  painter.drawImage(topLeft, image);
  painter.setOpacity(opacity);
}

// On the raster engine the passes build one coverage mask, composited once: far cheaper than
// Qt's path fills, and translucency and cut-outs need no layer. Other engines (pictures,
// printers, GL), other composition modes and perspective keep the painter's own fills.
bool paintThroughCoverage(QPainter& painter, const Glyph& glyph, double fill, const QColor& color,
                          const GlyphArea* rest) {
  const QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
  const QTransform device = painter.deviceTransform();
  if (device.type() == QTransform::TxProject) return false;
  // The grid with room for strokes and grown details on its edges.
  const QRect bounds = device.mapRect(QRectF(-2, -2, 28, 28)).toAlignedRect();
  if (bounds.isEmpty() || bounds.width() > 1024 || bounds.height() > 1024) return false;
  thread_local GlyphCoverage coverage;
  coverage.reset(bounds);
  CoverageCanvas canvas(coverage, device);
  paintGlyphPasses(canvas, glyph, fill, rest);
  const QImage image = coverage.image(color);
  if (!image.isNull()) drawAtDevicePixels(painter, coverage.inkedBounds().topLeft(), image, 1.0);
  return true;
}

}  // namespace

void paintGlyph(QPainter& painter, const QSizeF& size, const Glyph& glyph, double fill, const QColor& color) {
  QColor ink = color;
  ink.setAlphaF(1.0);
  const bool knockout = fill > 0.5;
  const double d = knockout ? (fill - 0.5) / 0.5 : 1.0 - fill / 0.5;
  const double scale = std::min(size.width(), size.height()) / 24.0;
  const bool hasDetails = hasDetailShapes(glyph);
  // Something is cut out or exclusive-ored: only a layer of the glyph's own keeps the canvas.
  const bool cuts = hasDetails && ((fill > 0.0 && fill < 1.0) || (knockout && d > 0.0 && fill != 1.0));
  const QTransform saved = painter.worldTransform();
  const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  const GlyphArea* rest = restAreaFor(glyph, fill);
  if (rest && color.alphaF() >= 1.0) {
    // One opaque area: a single fill straight onto the canvas costs less than a mask and its image.
    painter.fillPath(rest->path(), ink);
  } else if (paintThroughCoverage(painter, glyph, fill, color, rest)) {
    // Drawn.
  } else if (color.alphaF() < 1.0 || cuts) {
    // One layer over the grid at device resolution, composited once at the colour's alpha.
    const QTransform device = painter.deviceTransform();
    const QRect bounds = device.mapRect(QRectF(0, 0, 24, 24)).toAlignedRect();
    if (!bounds.isEmpty()) {
      QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
      layer.fill(Qt::transparent);
      {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setTransform(device * QTransform::fromTranslate(-bounds.left(), -bounds.top()));
        PainterCanvas canvas(lp, ink);
        paintGlyphPasses(canvas, glyph, fill, rest);
      }
      drawAtDevicePixels(painter, bounds.topLeft(), layer, color.alphaF());
    }
  } else {
    PainterCanvas canvas(painter, ink);
    paintGlyphPasses(canvas, glyph, fill, rest);
  }
  painter.setWorldTransform(saved);
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

void paintCaptionGlyph(QPainter& p, const QSizeF& size, CaptionGlyph glyph, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, 1.0, Qt::SolidLine, glyph == CaptionGlyph::close ? Qt::RoundCap : Qt::FlatCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const QRectF r = QRectF(0, 0, size.width(), size.height()).adjusted(0.5, 0.5, -0.5, -0.5);
  switch (glyph) {
    case CaptionGlyph::minimize: {
      const double y = std::floor(size.height() / 2) + 0.5;
      p.drawLine(QPointF(0, y), QPointF(size.width(), y));
      break;
    }
    case CaptionGlyph::maximize:
      p.drawPath(shapes::roundedSuperellipsePath(r, 1.0));
      break;
    case CaptionGlyph::restore: {
      const QRectF front = r.adjusted(0, 2, -2, 0);
      const QRectF back = front.translated(2, -2);
      p.drawPath(shapes::roundedSuperellipsePath(front, 1.0));
      p.save();
      QPainterPath outside;
      outside.addRect(QRectF(-1, -1, size.width() + 2, size.height() + 2));
      outside.addRect(front.adjusted(-0.5, -0.5, 0.5, 0.5));
      outside.setFillRule(Qt::OddEvenFill);
      p.setClipPath(outside, Qt::IntersectClip);
      p.drawPath(shapes::roundedSuperellipsePath(back, 1.0));
      p.restore();
      break;
    }
    case CaptionGlyph::close:
      p.drawLine(r.topLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomLeft());
      break;
  }
  p.restore();
}

}  // namespace orvia
