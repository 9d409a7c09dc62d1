#pragma once
// Small painting helpers shared by the gallery's pages.

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/theme/theme.h"
#include "tools/kit_gallery/gallery_look.h"

namespace orvia::gallery {

// The keyboard in use, as the kit's rings see it: a navigation key reaches the application (a
// bystander takes it). A page that shows a press after a focus ring calls it again, since any
// press ends the keyboard's turn.
inline void keyboardInUse() {
  QWidget bystander;
  QKeyEvent select(QEvent::KeyPress, Qt::Key_Select, Qt::NoModifier);
  QApplication::sendEvent(&bystander, &select);
}

// A widget focused as Tab focuses it, so it shows its ring.
inline void focusByKeyboard(QWidget* w) {
  keyboardInUse();
  QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

inline void paintCard(QPainter& p, const QRectF& r, const QColor& fill, double radius = 16) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

inline void paintCard(QPainter& p, const QRectF& r, const GalleryLook& look, double radius = 16) {
  paintCard(p, r, look.surface(), radius);
}

// A card one level above the surface `on` stands on, in the kit's theme there: inside a sheet
// that is the sheet's elevated colours (a step lighter in dark), not the gallery's page ones.
inline void paintCard(QPainter& p, const QRectF& r, QWidget* on, double radius = 16) {
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(on));
  paintCard(p, r, colorOf(raisedSurfaceLevel(SurfaceScope::of(on)), theme->colorScheme()).toQColor(), radius);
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

// The list rows' colours and text styles of the gallery's list pages.
inline ListLook galleryListLook(const GalleryLook& look, double dpr = 2, bool tabularTrailing = true) {
  ListLook l;
  l.card = look.surface();
  l.cardPressed = look.surfaceHigh();
  l.cardError = look.scheme().errorContainer.toQColor();
  l.onSurface = look.onSurface();
  l.onSurfaceVariant = look.onSurfaceVariant();
  QColor divider = look.onSurface();
  divider.setAlphaF(0.14);
  l.divider = divider;
  l.leading = look.primary();
  l.focusRing = look.primary();
  l.title = look.style(AppTextStyle::body);
  l.title.color = look.onSurface();
  l.subtitle = variant(look, AppTextStyle::subheadline);
  l.trailing = variant(look, AppTextStyle::caption2, true);
  if (tabularTrailing) l.trailing = l.trailing.toTabular();
  l.devicePixelRatio = dpr;
  return l;
}

}  // namespace orvia::gallery
