#include "orvia_ui/icons/glyph_painter.h"

#include <QImage>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "orvia_ui/shapes/rounded_superellipse.h"

namespace orvia {
namespace {

QPen glyphStroke(const QColor& ink, double width) {
  QPen pen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  return pen;
}

void drawScaled(QPainter& p, const QPainterPath& path, double k, const QColor& ink) {
  const QPointF c = path.boundingRect().center();
  p.save();
  p.translate(c);
  p.scale(k, k);
  p.translate(-c);
  p.fillPath(path, ink);
  p.restore();
}

void paintGlyphPasses(QPainter& p, const Glyph& glyph, double fill, const QColor& ink) {
  const double w = 1.8 + (2.2 - 1.8) * std::clamp(fill, 0.0, 1.0);
  const bool knockout = fill > 0.5;
  const double d = knockout ? (fill - 0.5) / 0.5 : 1.0 - fill / 0.5;
  // Fill pass: bodies fill from the outline inwards.
  for (const GlyphShapePtr& shape : glyph.shapes) {
    if (shape->role() != GlyphRole::body || fill <= 0.0) continue;
    const QPainterPath path = shape->path();
    if (fill >= 1.0) {
      p.fillPath(path, ink);
      continue;
    }
    const QRectF b = path.boundingRect();
    const double k = std::min(b.width(), b.height());
    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    p.strokePath(path, glyphStroke(ink, ((k / 2 - 0.9) * fill + 0.9) * 2));
    p.restore();
  }
  // Detail pass. Mid-fill the marks keep their full size, so the glyph stays recognisable the
  // whole way: drawn where the body is still open and cut out where the band has reached, in
  // one exclusive-or of all the marks together (so crossing marks do not cancel each other).
  const bool hasDetails = std::any_of(glyph.shapes.begin(), glyph.shapes.end(),
                                      [](const GlyphShapePtr& s) { return s->role() == GlyphRole::detail; });
  if (hasDetails && fill > 0.0 && fill < 1.0) {
    QImage marks(p.device()->width(), p.device()->height(), QImage::Format_ARGB32_Premultiplied);
    marks.fill(Qt::transparent);
    {
      QPainter mp(&marks);
      mp.setRenderHint(QPainter::Antialiasing);
      mp.setTransform(p.transform());
      for (const GlyphShapePtr& shape : glyph.shapes) {
        if (shape->role() != GlyphRole::detail) continue;
        if (shape->filled()) {
          mp.fillPath(shape->path(), ink);
        } else {
          mp.strokePath(shape->path(), glyphStroke(ink, 1.8));
        }
      }
    }
    p.save();
    p.resetTransform();
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_Xor);
    p.drawImage(0, 0, marks);
    p.restore();
  } else if (hasDetails && d > 0.0) {
    // Outlined: drawn; solid (and beyond): cut out of the bodies, growing past 1.
    for (const GlyphShapePtr& shape : glyph.shapes) {
      if (shape->role() != GlyphRole::detail) continue;
      p.save();
      p.setCompositionMode(knockout ? QPainter::CompositionMode_Clear : QPainter::CompositionMode_SourceOver);
      const QPainterPath path = shape->path();
      if (shape->filled()) {
        drawScaled(p, path, d, ink);
      } else {
        p.strokePath(path, glyphStroke(ink, 1.8 * d));
      }
      p.restore();
    }
  }
  // Outline pass, in list order.
  for (const GlyphShapePtr& shape : glyph.shapes) {
    if (shape->role() == GlyphRole::detail) continue;
    const QPainterPath path = shape->path();
    if (shape->role() == GlyphRole::line && shape->filled()) {
      drawScaled(p, path, w / 1.8, ink);
    } else if (shape->filled()) {
      p.fillPath(path, ink);
    } else {
      p.strokePath(path, glyphStroke(ink, shape->role() == GlyphRole::body ? 1.8 : w));
    }
  }
}

}  // namespace

void paintGlyph(QPainter& painter, const QSizeF& size, const Glyph& glyph, double fill, const QColor& color) {
  QColor ink = color;
  ink.setAlphaF(1.0);
  const bool knockout = fill > 0.5;
  const double d = knockout ? (fill - 0.5) / 0.5 : 1.0 - fill / 0.5;
  const double scale = std::min(size.width(), size.height()) / 24.0;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  const bool midFillMarks = fill > 0.0 && fill < 1.0 &&
                            std::any_of(glyph.shapes.begin(), glyph.shapes.end(),
                                        [](const GlyphShapePtr& s) { return s->role() == GlyphRole::detail; });
  if (color.alphaF() < 1.0 || (knockout && d > 0.0) || midFillMarks) {
    // One layer over the grid at device resolution, composited once at the colour's alpha.
    const QTransform device = painter.deviceTransform();
    const QTransform world = painter.worldTransform();
    const QRect bounds = device.mapRect(QRectF(0, 0, 24, 24)).toAlignedRect();
    if (bounds.isEmpty()) {
      painter.restore();
      return;
    }
    QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
      QPainter lp(&layer);
      lp.setRenderHint(QPainter::Antialiasing);
      lp.setTransform(device * QTransform::fromTranslate(-bounds.left(), -bounds.top()));
      paintGlyphPasses(lp, glyph, fill, ink);
    }
    // Back to device pixels: undo the world transform, keep only what the device adds (its
    // pixel ratio).
    const QTransform deviceOnly = world.inverted() * device;
    painter.setWorldTransform(deviceOnly.inverted());
    painter.setOpacity(painter.opacity() * color.alphaF());
    painter.drawImage(bounds.topLeft(), layer);
  } else {
    paintGlyphPasses(painter, glyph, fill, ink);
  }
  painter.restore();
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
