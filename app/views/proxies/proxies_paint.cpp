/*
 * Paints proxy cards and group headers straight onto a QPainter and works out the boxes that taps
 * are tested against. ProxiesPaintStyle::of first turns a theme into fonts and colours, which the
 * painters then take along with a look struct describing one card or header. Card geometry comes
 * from cardParts and header button geometry from groupHeaderHits; painting and hit testing both
 * call them, so what is drawn and what takes a tap stay in step. Apart from a cache of blurred
 * header shadows nothing is kept between calls, so a caller animates by passing new fade, lift,
 * floating or spin values.
 */
#include "views/proxies/proxies_paint.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainterPath>

#include <cmath>

#include "components/app_glyphs.h"
#include "components/page_bits.h"
#include "components/target_icon.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/indicators/indicator_painters.h"
#include "orvia_ui/runtime/frost.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace veldra {

namespace {

// The scale applies only when the theme style carries a size; otherwise the font stays as toFont
// made it. Sizes are whole pixels and at least 1, as setPixelSize needs a positive value: 14 at a
// scale of 1.25 is 17.5 and becomes 18.
QFont fontOf(const orvia::ThemeData& theme, orvia::AppTextStyle style, bool emphasized, double textScale) {
  const orvia::TextStyle t = orvia::themeTextStyle(theme, style, emphasized);
  QFont font = t.toFont();
  if (t.fontSize) font.setPixelSize(std::max(1, qRound(*t.fontSize * textScale)));
  return font;
}

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 with `a`
// 0.8 ends at 0.4.
QColor withAlpha(QColor c, double a) {
  c.setAlphaF(c.alphaF() * a);
  return c;
}

void drawGlyphAt(QPainter& painter, const QRectF& rect, const orvia::GlyphPtr& glyph, const QColor& color) {
  painter.save();
  painter.translate(rect.topLeft());
  orvia::paintGlyph(painter, rect.size(), *glyph, 0, color);
  painter.restore();
}

}  // namespace

// Returns a count of characters, not a pixel position. The first loop drops characters until the
// rest fits but stops at 1, so a non-empty text always gives up at least one character and a
// caller that wraps makes progress. The second walks back to a space, which is left at the start
// of the remainder for the caller to trim.
qsizetype proxyNameLineEnd(const QString& text, const QFontMetricsF& fm, double width) {
  if (fm.horizontalAdvance(text) <= width) return text.size();
  qsizetype fit = text.size();
  while (fit > 1 && fm.horizontalAdvance(text.left(fit)) > width) --fit;
  // After the last whole word that fits; a first word wider than the line is cut where it must.
  for (qsizetype at = fit; at > 0; --at) {
    // Starting at `fit` itself is deliberate: when the character just past the fitting part is a
    // space, the whole fitting part is complete words. The index is in range because a text that
    // fits entirely has returned already.
    if (text.at(at).isSpace()) return at;
  }
  return fit;
}

namespace {

// Leaves its font and pen set on the painter, so callers set their own before drawing more text.
void drawElided(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color, const QString& text,
                Qt::Alignment align, int lines = 1) {
  painter.setFont(font);
  painter.setPen(color);
  const QFontMetricsF fm(font);
  if (lines <= 1) {
    painter.drawText(rect, align | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, rect.width()));
    return;
  }
  // Two lines: wrap at the width, the second line elided.
  QString rest = text;
  // Each line gets an equal share of the box. A name that fits on the first line leaves `rest`
  // empty and ends the loop, so it sits in the upper half of a two-line box and is not centred in
  // it.
  const double lineHeight = rect.height() / lines;
  for (int i = 0; i < lines && !rest.isEmpty(); ++i) {
    QString line = rest;
    if (i < lines - 1) {
      const qsizetype cut = proxyNameLineEnd(rest, fm, rect.width());
      line = rest.left(cut);
      rest = rest.mid(cut).trimmed();
    } else {
      line = fm.elidedText(rest, Qt::ElideRight, rect.width());
      rest.clear();
    }
    painter.drawText(QRectF(rect.left(), rect.top() + i * lineHeight, rect.width(), lineHeight), align | Qt::AlignVCenter, line);
  }
}

// `dim` fades only the disc; the glyph keeps its full colour. The 22 wide badge of a card leaves
// 14 for the glyph after the inset of 4 on each side.
void drawBadge(QPainter& painter, const QRectF& rect, const orvia::GlyphPtr& glyph, const ProxiesPaintStyle& style, bool dim) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(style.primary, dim ? 0.38 : 1));
  painter.drawEllipse(rect);
  drawGlyphAt(painter, rect.adjusted(4, 4, -4, -4), glyph, style.onPrimary);
}

}  // namespace

// Fonts take `textScale` directly, while header corners and the icon tile use the separate
// adaptiveScale value. The result is a plain snapshot, so it has to be made again when the theme
// or the text scale changes.
ProxiesPaintStyle ProxiesPaintStyle::of(const orvia::ThemeData& theme, double textScale) {
  using orvia::AppTextStyle;
  const orvia::ColorScheme& s = theme.colorScheme();
  ProxiesPaintStyle style;
  style.subheadline = fontOf(theme, AppTextStyle::subheadline, false, textScale);
  style.footnote = fontOf(theme, AppTextStyle::footnote, false, textScale);
  style.caption2Em = fontOf(theme, AppTextStyle::caption2, true, textScale);
  style.calloutEm = fontOf(theme, AppTextStyle::callout, true, textScale);
  style.caption1Em = fontOf(theme, AppTextStyle::caption1, true, textScale);
  style.dark = theme.brightness() == orvia::Brightness::dark;
  style.page = orvia::colorOf(orvia::SurfaceLevel::page, s).toQColor();
  style.block = orvia::colorOf(orvia::SurfaceLevel::block, s).toQColor();
  style.card = orvia::colorOf(orvia::SurfaceLevel::card, s).toQColor();
  style.selectedCard = s.primaryContainer.toQColor();
  style.text = s.onSurface.toQColor();
  style.subText = s.onSurfaceVariant.toQColor();
  style.primary = s.primary.toQColor();
  style.onPrimary = s.onPrimary.toQColor();
  style.error = s.error.toQColor();
  style.success = s.success().toQColor();
  style.warning = s.warning().toQColor();
  style.shadow = s.shadow.toQColor();
  style.adaptiveScale = orvia::adaptiveScale(textScale);
  return style;
}

// 599 still counts as success and 600 is the first warning. The lower bound matches delayLabel, so
// both of its failure texts, for −1 and for other values below 1, are drawn in the error colour.
QColor ProxiesPaintStyle::delayColor(qint64 delay) const {
  // A failed test (0) reads "Failed": it takes the error colour like a timeout.
  if (delay < 1) return error;
  return delay > 599 ? warning : success;
}

QString delayLabel(qint64 delay) {
  if (delay == -1) return AppLocalizations().timeout();
  if (delay < 1) return AppLocalizations().delayFailed();
  return QString::number(delay) + QStringLiteral(" ms");
}

namespace {

struct CardParts {
  QRectF name, badge, lower, type, delay;
};

// Lays out a card from the top down: name lines, a gap of 8, then the lower line. All boxes derive
// from the look, so a caller must pass the same look that is painted or its boxes will not match
// the pixels.
CardParts cardParts(const QRectF& rect, ProxyCardType type, const ProxiesMetrics& m, const ProxyCardLook& look,
                    const ProxiesPaintStyle& style) {
  const ProxiesLineHeights& l = m.lines();
  const QRectF inner = rect.adjusted(12, 8, -12, -8);
  CardParts p;
  const int nameLines = type == ProxyCardType::compact ? 1 : 2;
  p.badge = QRectF(inner.right() - 22, inner.top(), 22, 22);
  const bool hasBadge = look.selected || look.pinned;
  // The name gives up 26 for a badge, its 22 plus a gap of 4. A card 200 wide has 176 inside the
  // padding, so its name gets 150 with a badge and 176 without.
  p.name = QRectF(inner.left(), inner.top(), inner.width() - (hasBadge ? 26 : 0), nameLines * l.subheadline);
  const double lowerTop = p.name.bottom() + 8;
  p.lower = QRectF(inner.left(), lowerTop, inner.width(), l.footnote);
  const double box = l.caption2;
  // A phase wins over a stored delay. An icon face is a square as high as the caption line, while
  // a result is as wide as its label; the conditional below reads `look.delay` only when it is
  // known to hold a value.
  const bool face = look.phase || !look.delay;
  if (type == ProxyCardType::loose) {
    const double delayTop = p.lower.bottom() + 6;
    const double w = face ? box : QFontMetricsF(style.caption2Em).horizontalAdvance(delayLabel(*look.delay)) + 1;
    p.delay = QRectF(inner.left(), delayTop, std::min(w, inner.width()), box);
    p.type = p.lower;
  } else {
    // Here the delay shares the lower line, flush right, and the type text takes what remains less
    // a gap of 8. With 176 inside and a delay 40 wide, the type gets 128; it never goes below 0.
    const double w = face ? box : QFontMetricsF(style.caption2Em).horizontalAdvance(delayLabel(*look.delay)) + 1;
    p.delay = QRectF(inner.right() - w, p.lower.center().y() - box / 2, w, box);
    p.type = QRectF(inner.left(), p.lower.top(), std::max(0.0, inner.width() - w - 8), l.footnote);
  }
  return p;
}

}  // namespace

// Follows the current face only; a previous face that is still fading out does not widen the box.
QRectF delayFaceRect(const QRectF& rect, ProxyCardType type, const ProxiesMetrics& metrics, const ProxyCardLook& look,
                     const ProxiesPaintStyle& style) {
  return cardParts(rect, type, metrics, look, style).delay;
}

// Measures with the footnote font, the one paintProxyCard uses for this text. The answer depends
// on the delay too, since a longer label narrows the type box.
std::optional<QRectF> cutTypeRect(const QRectF& rect, ProxyCardType type, const ProxiesMetrics& metrics,
                                  const ProxyCardLook& look, const ProxiesPaintStyle& style) {
  if (type == ProxyCardType::loose) return std::nullopt;
  const QRectF box = cardParts(rect, type, metrics, look, style).type;
  if (QFontMetricsF(style.footnote).horizontalAdvance(look.type) <= box.width()) return std::nullopt;
  return box;
}

// Layers go down in order: fill, card focus ring, name, badge, lower line, delay face, delay focus
// ring. The painter's pen, brush, font and antialiasing hint are left changed.
void paintProxyCard(QPainter& painter, const QRectF& rect, const ProxyCardLook& look, ProxyCardType type,
                    const ProxiesMetrics& metrics, const ProxiesPaintStyle& style, double spin) {
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = look.selected ? style.selectedCard : look.onRows ? style.block : style.card;
  // QColor::darker with a factor below 100 brightens, so a pressed card gets lighter in the dark
  // theme and darker in the light one. Pressed is tested first and hides the hover tint.
  if (look.pressed) fill = fill.darker(style.dark ? 80 : 106);
  else if (look.hovered) fill = style.dark ? fill.lighter(112) : fill.darker(103);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(rect, 20, 20);
  if (look.focused) {
    painter.setPen(QPen(style.primary, 2));
    painter.setBrush(Qt::NoBrush);
    // The ring is pulled in by half its pen width, so the 2 wide stroke stays inside the card, and
    // the radius drops by the same 1 to follow the corner.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 19, 19);
  }
  const CardParts p = cardParts(rect, type, metrics, look, style);
  drawElided(painter, p.name, style.subheadline, style.text, look.name, Qt::AlignLeft,
             type == ProxyCardType::compact ? 1 : 2);
  // A pin takes the place of the check mark when both apply; its full or dimmed disc then tells
  // whether the card is selected.
  if (look.pinned) {
    drawBadge(painter, p.badge, orvia::Glyphs::pin(), style, !look.selected);
  } else if (look.selected) {
    drawBadge(painter, p.badge, orvia::Glyphs::check(), style, false);
  }
  const QColor lower = withAlpha(style.text, 0.8);
  if (type == ProxyCardType::loose) {
    drawElided(painter, p.type, style.footnote, lower, look.desc.isEmpty() ? look.type : look.desc, Qt::AlignLeft);
  } else {
    drawElided(painter, p.type, style.footnote, lower, look.type, Qt::AlignLeft);
  }
  // The delay face: testing, queued, untested, or the result; a new face fades in over the old.
  const QRectF face = p.delay;
  // Draws one face at one opacity, multiplied into the painter's current opacity so that a card
  // drawn faded as a whole stays faded. The checks run phase first, then a missing delay, so the
  // last branch can read the delay.
  const auto paintFace = [&](const ProxyCardLook& shown, const QRectF& at, double opacity) {
    if (opacity <= 0) return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (shown.phase == DelayTestPhase::running) {
      painter.translate(at.topLeft());
      orvia::paintArcIndicator(painter, at.size(), spin, style.primary, false);
    } else if (shown.phase == DelayTestPhase::queued) {
      drawGlyphAt(painter, at, orvia::Glyphs::clock(), withAlpha(style.text, 0.38));
    } else if (!shown.delay) {
      drawGlyphAt(painter, at, orvia::Glyphs::bolt(), withAlpha(style.text, 0.6));
    } else {
      painter.setFont(style.caption2Em);
      painter.setPen(style.delayColor(*shown.delay));
      painter.drawText(at.adjusted(-1, 0, 1, 0), Qt::AlignVCenter | (type == ProxyCardType::loose ? Qt::AlignLeft : Qt::AlignRight),
                       delayLabel(*shown.delay));
    }
    painter.restore();
  };
  const double fade = std::clamp(look.faceFade, 0.0, 1.0);
  if (look.previousFace && fade < 1) {
    // The old face gets its own layout because its width can differ, as when a square spinner
    // gives way to a label. At a fade of 0.25 the old face is drawn at 0.75 and the new one at
    // 0.25; with no previous face the new one is fully opaque whatever `faceFade` says.
    ProxyCardLook before = look;
    before.delay = look.previousFace->delay;
    before.phase = look.previousFace->phase;
    paintFace(before, cardParts(rect, type, metrics, before, style).delay, 1 - fade);
  }
  paintFace(look, face, look.previousFace ? fade : 1.0);
  if (look.focusedDelay) {
    painter.setPen(QPen(style.primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(face.adjusted(-3, -2, 3, 2), 4, 4);
  }
}

namespace {

// A shape's shadow: the shape filled in `colour` and blurred by `blur` (a blur radius; sigma
// 0.58 × blur + 0.5) in logical pixels, with room for the blur around it. Headers share a few
// shapes (their size and corners), so each is blurred once and kept.
struct SoftShadow {
  QImage image;
  // The margin on each side of the shape inside `image`; paintSoftShadow subtracts it again so the
  // shadow lines up with the shape.
  double pad = 0;
};
// Expects `shape` to start at (0, 0). The returned reference points into the cache and may dangle
// after the next call, which can clear or rehash it, so use it at once. The cache has no lock, so
// calls must stay on one thread.
const SoftShadow& softShadowOf(const QPainterPath& shape, QSizeF size, double top, double bottom, const QColor& colour,
                               double blur) {
  static QHash<QString, SoftShadow> kept;
  // Sizes and corners are rounded to half pixels, so widths of 100 and 100.2 share one image.
  // Anything else that changes the picture has to join the key, or shapes that differ would share
  // a shadow.
  const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                          .arg(qRound(size.width() * 2))
                          .arg(qRound(size.height() * 2))
                          .arg(qRound(top * 2))
                          .arg(qRound(bottom * 2))
                          .arg(colour.rgba(), 0, 16)
                          .arg(blur);
  if (auto it = kept.constFind(key); it != kept.constEnd()) return *it;
  // Corners that animate and headers that resize add new keys all the time; emptying the whole
  // cache at 64 entries bounds its memory.
  if (kept.size() >= 64) kept.clear();
  // A blur of 16 gives a sigma of about 9.74, a radius of 10 and a pad of 31; a blur of 3 gives
  // about 2.23, a radius of 2 and a pad of 7. Three passes spread at most three radii, so the blur
  // never reaches the image's edge.
  const double sigma = blur * 0.57735 + 0.5;
  const int radius = std::max(1, int(std::lround(sigma)));
  SoftShadow out;
  out.pad = std::ceil(3 * radius) + 1;
  out.image = QImage(QSize(int(std::ceil(size.width() + 2 * out.pad)), int(std::ceil(size.height() + 2 * out.pad))),
                     QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, which would otherwise be blurred into the shadow.
  out.image.fill(Qt::transparent);
  {
    // The inner scope ends this painter before boxBlur works on the same image.
    QPainter p(&out.image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor opaque = colour;
    opaque.setAlphaF(1);
    p.fillPath(shape.translated(out.pad, out.pad), opaque);
  }
  // Three box passes of radius r come close to a Gaussian of sigma r.
  orvia::boxBlur(out.image, radius, 3);
  return *kept.insert(key, std::move(out));
}

// Draws the shadow of `shape` (whose box starts at `origin`) at `alpha`, `dy` down.
void paintSoftShadow(QPainter& painter, const QPainterPath& shape, QPointF origin, double top, double bottom,
                     const QColor& colour, double alpha, double dy, double blur) {
  if (alpha <= 0) return;
  const QPainterPath local = shape.translated(-origin);
  const SoftShadow& s = softShadowOf(local, local.boundingRect().size(), top, bottom, colour, blur);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The cached shape was filled opaque, so the colour's own alpha is applied here together with
  // the strength. One image thus serves every step of a lift animation.
  painter.setOpacity(painter.opacity() * alpha * colour.alphaF());
  painter.drawImage(QRectF(origin + QPointF(-s.pad, dy - s.pad), QSizeF(s.image.size())), s.image);
  painter.restore();
}

}  // namespace

// Places the buttons from the right edge inwards, as squares of 36 or less in a low header. In a
// header of 400 by 56 the fold button starts at 354, the delay test at 312 and the scroll button
// at 276. The last two stay empty while the group is folded, so check them before use.
GroupHeaderHits groupHeaderHits(const QRectF& rect, const GroupHeaderLook& look) {
  const QRectF inner = rect.adjusted(4 + 6, 4 + 6, -(4 + 6), -(4 + 6));
  GroupHeaderHits hits;
  const double b = std::min(36.0, inner.height());
  const double cy = inner.center().y();
  hits.fold = QRectF(inner.right() - b, cy - b / 2, b, b);
  if (look.expanded) {
    hits.delayTest = QRectF(hits.fold.left() - 6 - b, cy - b / 2, b, b);
    hits.scrollToSelected = QRectF(hits.delayTest->left() - b, cy - b / 2, b, b);
  }
  return hits;
}

// Paints the surface first, then narrows the free space from both sides: `x` moves right past the
// icon and `right` moves left past the buttons or the type name. The name and the selected proxy
// get what is left.
void paintGroupHeader(QPainter& painter, const QRectF& rect, const GroupHeaderLook& look, TargetIconSource* icon,
                      const ProxiesPaintStyle& style, double spin) {
  painter.setRenderHint(QPainter::Antialiasing);
  const double a = style.adaptiveScale;
  // The surface: the block level while floating in the dark theme, the card level in the light
  // one; at rest the level above the page.
  const QColor level = look.floating > 0 ? (style.dark ? style.block : style.card) : style.card;
  const double top = 24 * a;
  // Once unfolding is complete the bottom corners follow `floating`: square at 0, where the header
  // meets its rows, 12 at 0.5 and the full 24 at 1 (for a scale of 1). Until then they stay round.
  const double bottom = look.unfoldCompleted ? look.floating * 24 * a : 24 * a;
  QPainterPath back;
  {
    const QRectF r = rect;
    // Clockwise from the top left, with each corner a quadratic curve controlled by the corner
    // point. A radius of 0 collapses the curve to a point and leaves a square corner. QPainter's
    // rounded rectangle has one radius for all corners, so the path is built by hand.
    back.moveTo(r.left() + top, r.top());
    back.lineTo(r.right() - top, r.top());
    back.quadTo(r.right(), r.top(), r.right(), r.top() + top);
    back.lineTo(r.right(), r.bottom() - bottom);
    back.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
    back.lineTo(r.left() + bottom, r.bottom());
    back.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
    back.lineTo(r.left(), r.top() + top);
    back.quadTo(r.left(), r.top(), r.left() + top, r.top());
  }
  if (look.lift > 0) {
    // Two soft shadows, the wide one 4 down with a blur of 16, the close one 1 down with 3.
    const double k = style.dark ? 3 : 1;
    // Drawn before the fill, which covers the part of the shadow under the header. In the dark
    // theme at full lift the strengths are 0.24 and 0.12, against 0.08 and 0.04 in the light one.
    paintSoftShadow(painter, back, rect.topLeft(), top, bottom, style.shadow, std::min(1.0, 0.08 * k * look.lift), 4, 16);
    paintSoftShadow(painter, back, rect.topLeft(), top, bottom, style.shadow, std::min(1.0, 0.04 * k * look.lift), 1, 3);
  }
  painter.fillPath(back, level);
  const QRectF card = rect.adjusted(4, 4, -4, -4);
  if (look.focused) {
    painter.setPen(QPen(style.primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, 24 * a - 4, 24 * a - 4);
  }
  // The insets of 4 and 6 add up to the 10 used in groupHeaderHits; change them together or the
  // content and the buttons go out of line.
  const QRectF row = card.adjusted(6, 6, -6, -6);
  double x = row.left();
  // The icon.
  const double h = row.height();
  // Each case moves `x` past its icon and gap, even when `icon` is null, so the text does not
  // shift. With a row 36 high, plain (2 + 36 + 10) and filled (36 + 12) both advance by 48, while
  // hidden advances by 4.
  switch (look.iconStyle) {
    case ProxiesIconStyle::hidden:
      x += 4;
      break;
    case ProxiesIconStyle::plain: {
      x += 2;
      const QRectF box(x, row.top(), h, h);
      if (icon) paintTargetIcon(painter, box, *icon, look.name, style.text, withAlpha(style.subText, 0.5));
      x += h + 10;
      break;
    }
    case ProxiesIconStyle::filled: {
      const QRectF tile(x, row.top(), h, h);
      painter.setPen(Qt::NoPen);
      painter.setBrush(style.dark ? style.card.lighter(130) : style.block);
      painter.drawRoundedRect(tile, std::max(2.0, 24 * a - 10), std::max(2.0, 24 * a - 10));
      const QRectF box = tile.adjusted(6 * a, 6 * a, -6 * a, -6 * a);
      painter.save();
      // Keeps the icon within the tile's bounding rectangle; the restore below removes the clip
      // again for the text and buttons.
      painter.setClipRect(tile);
      if (icon) paintTargetIcon(painter, box, *icon, look.name, style.text, withAlpha(style.subText, 0.5));
      painter.restore();
      x += h + 12;
      break;
    }
  }
  const GroupHeaderHits hits = groupHeaderHits(rect, look);
  double right = hits.fold.left() - 6;
  // Actions.
  if (look.expanded) {
    // Reading both optional boxes is fine here because groupHeaderHits fills them under the same
    // `expanded` condition.
    right = hits.scrollToSelected->left() - 6;
    drawGlyphAt(painter, hits.scrollToSelected->adjusted(8.5, 8.5, -8.5, -8.5), AppGlyphs::crosshair(), style.primary);
    if (look.testing) {
      painter.save();
      painter.translate(hits.delayTest->center() - QPointF(12, 12));
      orvia::paintArcIndicator(painter, QSizeF(24, 24), spin, withAlpha(style.primary, 0.6), false);
      painter.restore();
    } else {
      drawGlyphAt(painter, hits.delayTest->adjusted(8, 8, -8, -8), orvia::Glyphs::bolt(), style.primary);
    }
    if (look.focusedPart != GroupHeaderLook::Part::none) {
      const QRectF at = look.focusedPart == GroupHeaderLook::Part::delayTest ? *hits.delayTest : *hits.scrollToSelected;
      painter.setPen(QPen(style.primary, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(at.adjusted(1, 1, -1, -1));
    }
  } else {
    painter.setFont(style.caption1Em);
    const double w = QFontMetricsF(style.caption1Em).horizontalAdvance(look.typeName) + 2;
    painter.setPen(withAlpha(style.text, 0.8));
    painter.drawText(QRectF(right - w, row.top(), w, row.height()), Qt::AlignVCenter | Qt::AlignRight, look.typeName);
    right -= w + 6;
  }
  // The fold chevron, turned when unfolded.
  {
    const QRectF f = hits.fold;
    if (look.hoveredFold) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(style.text, 0.08));
      painter.drawEllipse(f);
    }
    painter.save();
    // Moves the origin to the button's centre before turning and back by half of the 24 box
    // afterwards, so the chevron turns in place.
    painter.translate(f.center());
    if (look.expanded) painter.rotate(180);
    painter.translate(-12, -12);
    orvia::paintGlyph(painter, QSizeF(24, 24), *orvia::Glyphs::chevronDown(), 0, style.subText);
    painter.restore();
  }
  // The summary: the name, then the selected proxy.
  const QFontMetricsF nameMetrics(style.calloutEm);
  const QFontMetricsF subMetrics(style.caption1Em);
  // A narrow header can leave less than nothing between icon and buttons; the text then gets a
  // width of 0 instead of a negative one.
  const double textWidth = std::max(0.0, right - x);
  const double nameH = nameMetrics.height();
  // A selected name of blanks alone counts as none, and the group name is then centred by itself.
  // Otherwise both lines are centred as one block with a gap of 2: heights of 20 and 16 make 38,
  // so the block starts 19 above the middle.
  const double subH = look.selected.trimmed().isEmpty() ? 0 : subMetrics.height();
  const double total = nameH + (subH > 0 ? 2 + subH : 0);
  const double y = row.center().y() - total / 2;
  drawElided(painter, QRectF(x, y, textWidth, nameH), style.calloutEm, style.text, look.name, Qt::AlignLeft);
  if (subH > 0) {
    drawElided(painter, QRectF(x, y + nameH + 2, textWidth, subH), style.caption1Em, withAlpha(style.text, 0.8),
               look.selected.trimmed(), Qt::AlignLeft);
  }
}

}  // namespace veldra
