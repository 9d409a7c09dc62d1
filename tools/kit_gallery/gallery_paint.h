#pragma once
// Small painting helpers shared by the gallery's pages.

#include <QPainter>
#include <QPainterPath>

#include "tools/kit_gallery/gallery_look.h"

namespace orvia::gallery {

inline void paintCard(QPainter& p, const QRectF& r, const GalleryLook& look, double radius = 16) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(look.surface());
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

// A page title and an optional line under it; returns the y below them.
inline double paintPageHeader(QPainter& p, const GalleryLook& look, const QString& title, const QString& subtitle,
                              double x = 24, double y = 20) {
  drawTextLine(p, QPointF(x, y), title, look.style(AppTextStyle::pageTitle));
  y += look.style(AppTextStyle::pageTitle).lineHeight() + 4;
  if (!subtitle.isEmpty()) {
    TextStyle s = look.style(AppTextStyle::subheadline);
    s.color = look.onSurfaceVariant();
    drawTextLine(p, QPointF(x, y), subtitle, s);
    y += s.lineHeight();
  }
  return y + 16;
}

inline double paintSectionTitle(QPainter& p, const GalleryLook& look, const QString& title, double x, double y) {
  TextStyle s = look.style(AppTextStyle::footnote, true);
  s.color = look.onSurfaceVariant();
  drawTextLine(p, QPointF(x, y), title.toUpper(), s);
  return y + s.lineHeight() + 8;
}

inline TextStyle variant(const GalleryLook& look, AppTextStyle style, bool emphasized = false) {
  TextStyle s = look.style(style, emphasized);
  s.color = look.onSurfaceVariant();
  return s;
}

}  // namespace orvia::gallery
