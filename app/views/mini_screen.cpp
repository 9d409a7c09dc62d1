/*
 * Paints a small picture of the app's screen in a given theme and offers it as a widget, a fixed
 * thumbnail and an animated preview. Sizes derive from one unit, a twentieth of the width, so the
 * same painting code serves them all. The preview turns settings and animation values into a scene
 * and hands it to the miniature, which redraws its cached image only when scene, size or pixel
 * ratio differ. Slide, colour and bar changes run on separate controllers, so they can overlap.
 * The painters narrow the caller's clip and never replace it, which the split thumbnail relies on.
 */
#include "views/mini_screen.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "manager/theme_providers.h"
#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "state/providers/settings.h"

namespace veldra {

using orvia::Color;
using orvia::ColorScheme;
using orvia::SurfaceLevel;

// At a width of 168 the unit is 8.4 and the margin 12.6; a floating bar is 26.88 high and a docked
// one 30.24. A floating bar takes nothing off the page, so the content runs on beneath it.
MiniGeometry MiniGeometry::of(QSizeF size, bool floating) {
  MiniGeometry g;
  g.unit = size.width() / 20;
  g.margin = 1.5 * g.unit;
  g.barHeight = (floating ? 3.2 : 3.6) * g.unit;
  g.pageBottom = floating ? 0 : g.barHeight;
  g.bar = floating ? QRectF(QPointF(g.margin, size.height() - g.margin - g.barHeight),
                            QPointF(size.width() - g.margin, size.height() - g.margin))
                   : QRectF(0, size.height() - g.barHeight, size.width(), g.barHeight);
  return g;
}

// Returns the x offset of the leaving page first, then of the arriving one. From page 0 to 2 at
// progress 0.25 and width 168 they are -42 and 126: both move left, one width apart. Going to a
// lower page mirrors the signs.
std::pair<double, double> miniSlideOffsets(int page, int previous, double progress, double width) {
  const double d = page < previous ? -1 : 1;
  return {-d * width * progress, d * width * (1 - progress)};
}

namespace {

struct Inks {
  QColor card, inset, title, muted, faint, primary, onPrimary;
  static Inks of(const ColorScheme& s) {
    Inks i;
    i.card = orvia::colorOf(SurfaceLevel::card, s).toQColor();
    i.inset = orvia::colorOf(SurfaceLevel::inset, s).toQColor();
    i.title = s.onSurface.withAlpha(0.72).toQColor();
    i.muted = s.onSurfaceVariant.withAlpha(0.4).toQColor();
    i.faint = s.onSurfaceVariant.withAlpha(0.16).toQColor();
    i.primary = s.primary.toQColor();
    i.onPrimary = s.onPrimary.toQColor();
    return i;
  }
};

// Draws shapes in units of u from a page rectangle's corner.
class Sketch {
 public:
  Sketch(QPainter& p, QRectF page, double u) : p_(p), page_(page), u_(u) {}
  double width() const { return page_.width() / u_; }
  QRectF at(double x, double y, double w, double h) const {
    return QRectF(page_.left() + x * u_, page_.top() + y * u_, w * u_, h * u_);
  }
  void block(double x, double y, double w, double h, const QColor& c, double extent = 5) {
    // The radius snaps down to the largest listed step that fits. With a unit of 8.4, an extent of
    // 5 gives 14 and becomes 8, while an extent of 1 gives 2.8 and becomes 0, a square corner.
    double r = u_ * extent / 3;
    for (double snap : {28.0, 24.0, 20.0, 16.0, 8.0, 4.0, 0.0}) {
      if (r >= snap) {
        r = snap;
        break;
      }
    }
    fill(orvia::AppShape::all(r).toPath(at(x, y, w, h)), c);
  }
  void pill(double x, double y, double w, double h, const QColor& c) {
    QPainterPath path;
    const QRectF r = at(x, y, w, h);
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    fill(path, c);
  }
  // The third number is a diameter, in units, as the sizes of the other shapes are.
  void dot(double cx, double cy, double d, const QColor& c) {
    QPainterPath path;
    path.addEllipse(QPointF(page_.left() + cx * u_, page_.top() + cy * u_), d * u_ / 2, d * u_ / 2);
    fill(path, c);
  }
  // The points must already be in painter coordinates, from point(); only the width is in units.
  void line(const QPolygonF& points, const QColor& c, double width) {
    QPainterPath path;
    path.addPolygon(points);
    p_.strokePath(path, QPen(c, width * u_));
  }
  QPointF point(double x, double y) const { return QPointF(page_.left() + x * u_, page_.top() + y * u_); }

 private:
  void fill(const QPainterPath& path, const QColor& c) { p_.fillPath(path, c); }
  QPainter& p_;
  QRectF page_;
  double u_;
};

// Draws one of four page sketches; index must be 0 to 3, since it also picks from the button
// table. The page is 17 units wide (20 less two margins of 1.5). Heights are fixed and do not
// adapt, so the caller's clip cuts off what runs past the bottom.
void paintSketch(QPainter& p, const QRectF& page, double u, int index, const Inks& ink) {
  Sketch s(p, page, u);
  const double w = s.width();
  static const int buttons[4] = {1, 2, 2, 0};
  s.pill(0, 0.45, 7, 1.1, ink.title);
  for (int k = 0; k < buttons[index]; ++k) {
    // The buttons run leftwards from the right edge: on a page 17 units wide their centres are at
    // 16 and 13.6.
    const double cx = w - 1 - 2.4 * k;
    s.dot(cx, 1, 2, ink.card);
    s.dot(cx, 1, 0.6, ink.muted);
  }
  double y = 2.8;
  switch (index) {
    case 0: {
      s.block(0, y, w, 6.2, ink.card);
      s.dot(3.2, y + 3.1, 4.2, ink.faint);
      s.dot(3.2, y + 3.1, 3.2, ink.primary);
      s.block(2.6, y + 2.4, 0.45, 1.4, ink.onPrimary, 1);
      s.block(3.35, y + 2.4, 0.45, 1.4, ink.onPrimary, 1);
      s.pill(6, y + 1.6, 6, 0.9, ink.title);
      s.pill(6, y + 3, 4, 0.7, ink.muted);
      s.pill(6, y + 4.2, 7, 0.7, ink.inset);
      y += 6.8;
      s.block(0, y, w, 5.8, ink.card);
      for (int tile = 0; tile < 2; ++tile) {
        // With a width of 17 the tiles start at 0.8 and 8.5 and are 7.3 wide, which leaves a gap
        // of 0.4.
        const double x0 = 0.8 + tile * (w - 1.6) / 2;
        const double tw = (w - 2.4) / 2;
        QPolygonF curve;
        // Seventeen points make sixteen segments over one full sine period. The tile number shifts
        // the phase, so the two curves differ.
        for (int i = 0; i < 17; ++i) {
          const double t = i / 16.0;
          curve << s.point(x0 + t * tw, y + 3.6 - 1.2 * std::sin(t * 2 * M_PI + tile));
        }
        QColor c = ink.primary;
        if (tile == 0) c.setAlphaF(c.alphaF() * 0.5);
        s.block(x0, y + 0.8, tw, 4.2, ink.inset, 3);
        // Drawn after the inset block, which would otherwise cover the curve.
        s.line(curve, c, 0.25);
      }
      y += 6.4;
      s.block(0, y, w, 4.4, ink.card);
      for (int i = 0; i < 3; ++i) s.pill(0.8 + i * (w - 1.6) / 3, y + 1.4, (w - 1.6) / 3 - 0.4, 1.6, i == 0 ? ink.primary : ink.inset);
      y += 5;
      s.block(0, y, w, 3, ink.card);
      s.dot(1.6, y + 1.5, 1.2, ink.primary);
      s.pill(3, y + 1.1, 6, 0.8, ink.muted);
      s.pill(w - 4.4, y + 0.8, 3.6, 1.4, ink.primary);
      y += 3.6;
      // These start 24.6 units down and the last would end at 39.3, so a preview 168 wide, with
      // about 36.3 units of page, shows it cut off.
      for (int i = 0; i < 3; ++i) s.block(0, y + i * 5.1, w, 4.5, ink.card);
      break;
    }
    case 1:
      for (int i = 0; i < 9; ++i) {
        const double ry = y + i * 3.2;
        s.block(0, ry, w, 2.6, ink.card, 3);
        s.dot(1.4, ry + 1.3, 1.2, ink.inset);
        // The remainder varies the widths without randomness: 4, 6, 8, 5, 7 and then again from 4,
        // so repaints look the same.
        s.pill(2.6, ry + 0.6, 4 + (i * 7 % 5), 0.7, ink.muted);
        s.pill(2.6, ry + 1.5, 3, 0.5, ink.faint);
        s.pill(w - 4.8, ry + 1, 2, 0.6, ink.faint);
        s.dot(w - 1.4, ry + 1.3, 1, ink.inset);
      }
      break;
    case 2:
      for (int i = 0; i < 3; ++i) {
        const double ry = y + i * 3.4;
        s.block(0, ry, w, 2.8, ink.card, 3);
        s.pill(1.2, ry + 0.6, 6, 0.7, ink.muted);
        s.pill(1.2, ry + 1.6, 4, 0.5, ink.faint);
        QColor tag = ink.primary;
        tag.setAlphaF(0.25);
        s.pill(w - 4.2, ry + 1, 2.6, 0.8, tag);
        if (i == 0) s.dot(w - 0.9, ry + 0.8, 0.7, ink.primary);
      }
      break;
    default: {
      for (int group = 0; group < 2; ++group) {
        const int rows = group == 0 ? 4 : 7;
        s.pill(0.4, y, 4, 0.6, ink.faint);
        y += 1.2;
        s.block(0, y, w, rows * 2.4, ink.card, 3);
        for (int r = 0; r < rows; ++r) {
          const double ry = y + r * 2.4;
          s.dot(1.4, ry + 1.2, 0.9, ink.muted);
          s.pill(2.6, ry + 0.9, 5 + (r % 3), 0.6, ink.muted);
          // Dividers go between rows, so the last row of a group has none.
          if (r + 1 < rows) s.line(QPolygonF{s.point(2.6, ry + 2.4), s.point(w - 0.6, ry + 2.4)}, ink.faint, 0.06);
        }
        y += rows * 2.4 + 1.2;
      }
      break;
    }
  }
}

void paintPage(QPainter& p, QSizeF size, const MiniGeometry& g, int page, double x, double alpha, const Inks& ink) {
  // Skips a page whose opacity would round to zero in eight bits, as at either end of a fade.
  if (std::lround(alpha * 255) <= 0) return;
  const QRectF rect(QPointF(x + g.margin, g.margin), QPointF(x + size.width() - g.margin, size.height() - g.pageBottom));
  p.save();
  p.setClipRect(rect, Qt::IntersectClip);
  // Multiplies the painter's opacity instead of setting it, because the glass bar paints the pages
  // a second time at 0.55 and a fade must still apply within that.
  p.setOpacity(p.opacity() * alpha);
  // The double remainder brings negative pages into range too: -1 becomes 3.
  paintSketch(p, rect, g.unit, ((page % 4) + 4) % 4, ink);
  p.restore();
}

void paintPages(QPainter& p, QSizeF size, const MiniGeometry& g, const MiniScreenScene& scene, const Inks& ink) {
  // Without a previous page nothing is in motion, and progress is not looked at.
  if (!scene.previousPage) {
    paintPage(p, size, g, scene.page, 0, 1, ink);
  } else if (scene.tabAnimation == TabAnimation::fade) {
    paintPage(p, size, g, *scene.previousPage, 0, 1 - scene.progress, ink);
    paintPage(p, size, g, scene.page, 0, scene.progress, ink);
  } else {
    const auto [prevX, pageX] = miniSlideOffsets(scene.page, *scene.previousPage, scene.progress, size.width());
    paintPage(p, size, g, *scene.previousPage, prevX, 1, ink);
    paintPage(p, size, g, scene.page, pageX, 1, ink);
  }
}

}  // namespace

void paintMiniScreen(QPainter& p, QSizeF size, const MiniScreenScene& scene) {
  const ColorScheme& scheme = scene.scheme;
  const MiniGeometry g = MiniGeometry::of(size, scene.floating);
  const Inks ink = Inks::of(scheme);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Intersected: a split thumbnail paints its dark half through a diagonal clip.
  p.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
  p.fillRect(QRectF(QPointF(0, 0), size), orvia::colorOf(SurfaceLevel::page, scheme).toQColor());
  paintPages(p, size, g, scene, ink);

  const bool dark = scheme.isDark();
  const SurfaceLevel barLevel = dark ? SurfaceLevel::block : SurfaceLevel::card;
  const QColor barColor = orvia::colorOf(barLevel, scheme).toQColor();
  QPainterPath pill;
  pill.addRoundedRect(g.bar, g.bar.height() / 2, g.bar.height() / 2);
  const bool glass = scene.floating && scene.glass;
  if (!scene.floating) {
    p.fillRect(g.bar, barColor);
  } else {
    // The shadow, outside the bar only.
    QColor shadow = scheme.shadow.withAlpha(0.12).toQColor();
    // Three rings, each a third of the shadow's alpha and reaching i/3 of a unit outwards, overlap
    // near the bar and thin out away from it. The pill is cut out of each, so no shadow darkens
    // the bar's translucent glass.
    for (int i = 3; i >= 1; --i) {
      QPainterPath s;
      const QRectF r = g.bar.translated(0, 0.3 * g.unit).adjusted(-i * g.unit / 3, -i * g.unit / 3, i * g.unit / 3, i * g.unit / 3);
      s.addRoundedRect(r, r.height() / 2, r.height() / 2);
      QColor c = shadow;
      c.setAlphaF(shadow.alphaF() / 3);
      p.fillPath(s.subtracted(pill), c);
    }
    if (glass) {
      p.save();
      p.setClipPath(pill, Qt::IntersectClip);
      p.setOpacity(0.55);
      // Paints the pages again inside the pill, partly opaque, and the tint goes on top. The
      // restore that follows returns opacity and clip to normal for the rim and the icons.
      paintPages(p, size, g, scene, ink);
      p.restore();
      const orvia::LiquidGlassStyle style = orvia::LiquidGlassStyle::pill(scheme);
      p.fillPath(pill, style.tint.toQColor());
      // The rim is at least 0.35 strong. At that value the white has alpha 89 at the top left, 13
      // in the middle and 44 at the bottom right.
      const double rim = std::max(0.35, style.highlight);
      QLinearGradient grad(g.bar.topLeft(), g.bar.bottomRight());
      grad.setColorAt(0, QColor(255, 255, 255, int(255 * rim)));
      grad.setColorAt(0.5, QColor(255, 255, 255, int(255 * 0.15 * rim)));
      grad.setColorAt(1, QColor(255, 255, 255, int(255 * 0.5 * rim)));
      // Inset by half the pen's width, so the outer edge of the stroke meets the edge of the pill.
      const QRectF inner = g.bar.adjusted(0.075 * g.unit, 0.075 * g.unit, -0.075 * g.unit, -0.075 * g.unit);
      p.setPen(QPen(QBrush(grad), 0.15 * g.unit));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    } else {
      p.fillPath(pill, barColor);
    }
  }

  // Destinations.
  const double slot = g.bar.width() / 4;
  const int selected = ((scene.page % 4) + 4) % 4;
  for (int i = 0; i < 4; ++i) {
    const double cx = g.bar.left() + (i + 0.5) * slot;
    const double cy = g.bar.center().y();
    if (i == selected) {
      // In a floating bar the indicator fills the slot but for a quarter unit on each side. In a
      // docked bar it is a small pill centred on the icon, which sits 0.4 units above the bar's
      // middle.
      QRectF indicator = scene.floating ? QRectF(cx - (slot - 0.5 * g.unit) / 2, cy - (g.barHeight - 0.5 * g.unit) / 2,
                                                slot - 0.5 * g.unit, g.barHeight - 0.5 * g.unit)
                                       : QRectF(cx - 1.4 * g.unit, cy - 0.4 * g.unit - 0.75 * g.unit, 2.8 * g.unit, 1.5 * g.unit);
      QColor c = glass ? scheme.onSurface.withAlpha(dark ? 0.14 : 0.08).toQColor()
                       : orvia::colorOf(orvia::raisedSurfaceLevel(barLevel), scheme).toQColor();
      QPainterPath ip;
      ip.addRoundedRect(indicator, indicator.height() / 2, indicator.height() / 2);
      p.fillPath(ip, c);
    }
    const QColor iconColor = (i == selected ? scheme.primary : scheme.onSurfaceVariant).toQColor();
    QColor labelColor = iconColor;
    if (i != selected) labelColor.setAlphaF(0.6);
    QPainterPath icon;
    icon.addEllipse(QPointF(cx, cy - 0.4 * g.unit), 0.45 * g.unit, 0.45 * g.unit);
    p.fillPath(icon, iconColor);
    QPainterPath label;
    const QRectF lr(cx - 0.85 * g.unit, cy + 0.8 * g.unit - 0.175 * g.unit, 1.7 * g.unit, 0.35 * g.unit);
    label.addRoundedRect(lr, lr.height() / 2, lr.height() / 2);
    p.fillPath(label, labelColor);
  }
  p.restore();
}

// ---- MiniScreen

MiniScreen::MiniScreen(MiniScreenScene scene, QWidget* parent) : QWidget(parent), scene_(std::move(scene)) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void MiniScreen::setScene(MiniScreenScene scene) {
  // An equal scene asks for no repaint, so callers may hand one over on each refresh.
  if (scene == scene_) return;
  scene_ = std::move(scene);
  update();
}

void MiniScreen::setOnSelect(std::function<void(int)> onSelect) {
  onSelect_ = std::move(onSelect);
  // Tracking delivers moves with no button pressed, which the hand cursor needs; without a handler
  // it stays off.
  setMouseTracking(bool(onSelect_));
}

void MiniScreen::paintEvent(QPaintEvent*) {
  // Counts paint events, including those answered from the cached picture.
  ++repaints_;
  QPainter p(this);
  // A scrolled page repaints the miniature often and unchanged: it is drawn from its picture.
  const double dpr = devicePixelRatioF();
  if (cache_.isNull() || cache_.devicePixelRatio() != dpr || cache_.size() != (QSizeF(size()) * dpr).toSize() ||
      !(cachedScene_ == scene_)) {
    // The image is sized in device pixels and told its ratio, so painting goes on in widget
    // coordinates and stays sharp. It starts out uninitialised, hence the transparent fill.
    cache_ = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::transparent);
    QPainter into(&cache_);
    paintMiniScreen(into, size(), scene_);
    cachedScene_ = scene_;
  }
  p.drawImage(QPointF(0, 0), cache_);
}

void MiniScreen::mousePressEvent(QMouseEvent* event) {
  if (!onSelect_) return QWidget::mousePressEvent(event);
  const MiniGeometry g = MiniGeometry::of(size(), scene_.floating);
  const QPointF at = event->position();
  if (!g.bar.contains(at)) return;
  // A press on the bar's right edge still counts as inside and would give zone 4, so the result is
  // clamped to 3. With a floating bar at width 168, x = 100 gives 87.4 / 35.7, which is zone 2.
  const int zone = std::clamp(int((at.x() - g.bar.left()) / (g.bar.width() / 4)), 0, 3);
  onSelect_(zone);
}

void MiniScreen::mouseMoveEvent(QMouseEvent* event) {
  if (!onSelect_) return;
  const MiniGeometry g = MiniGeometry::of(size(), scene_.floating);
  setCursor(g.bar.contains(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// ---- thumb

MiniScreenThumb::MiniScreenThumb(MiniScreenScene scene, std::optional<MiniScreenScene> darkHalf, QWidget* parent)
    : QWidget(parent), scene_(std::move(scene)), dark_(std::move(darkHalf)) {
  setFixedSize(44, 30);
  setAccessibleName(QString());
}

void MiniScreenThumb::paintEvent(QPaintEvent*) {
  const double dpr = devicePixelRatioF();
  // The scenes are not part of this test: the picture is painted once and again only for a new
  // pixel ratio, so a scene changed later would not show.
  if (cache_.isNull() || cache_.devicePixelRatio() != dpr) {
    cache_ = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::transparent);
    QPainter into(&cache_);
    paintThumb(into);
  }
  QPainter(this).drawImage(QPointF(0, 0), cache_);
}

void MiniScreenThumb::paintThumb(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing);
  // The box has the proportions of 96 by 66 at a height of 30, about 43.6 wide, which fits the
  // fixed width of 44.
  const QRectF box(0, 0, 30 * 96.0 / 66, 30);
  p.setClipPath(orvia::AppShape::all(8).toPath(box));
  const double scale = box.height() / 66;
  const auto paintOne = [&](const MiniScreenScene& scene) {
    p.save();
    p.scale(scale, scale);
    // Moves the 96 by 128 screen up by 62, so the box shows its lowest 66 units, where the bar is.
    p.translate(0, -(128 - 66));
    paintMiniScreen(p, QSizeF(96, 128), scene);
    p.restore();
  };
  paintOne(scene_);
  if (dark_) {
    const double w = box.width(), h = box.height();
    QPainterPath diagonal;
    // The dark scene covers the right side of a slanted cut, from 0.7 of the width at the top to
    // 0.3 at the bottom. Intersecting keeps the rounded corners of the first clip.
    diagonal.addPolygon(QPolygonF{QPointF(0.7 * w, 0), QPointF(w, 0), QPointF(w, h), QPointF(0.3 * w, h)});
    p.setClipPath(diagonal, Qt::IntersectClip);
    paintOne(*dark_);
  }
}

// ---- live preview

// A still picture of the miniature, painted over the live one at a falling opacity.
class ThemeLivePreview::OldMiniature : public QWidget {
 public:
  explicit OldMiniature(QWidget* parent) : QWidget(parent) {
    // Clicks pass through to the live miniature underneath, even during the fade.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  void start(QPixmap picture) {
    picture_ = std::move(picture);
    opacity_ = 1;
    show();
    raise();
    update();
  }
  void setOpacity(double opacity) {
    opacity_ = opacity;
    // At the end of the fade the picture is released and the widget hidden, so an idle overlay
    // holds no image.
    if (opacity_ <= 0) {
      hide();
      picture_ = {};
    }
    update();
  }
  double opacity() const { return isVisible() ? opacity_ : 0; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(opacity_);
    p.drawPixmap(rect(), picture_);
  }

 private:
  QPixmap picture_;
  double opacity_ = 0;
};

ThemeLivePreview::ThemeLivePreview(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), theme_(this, [this] { refresh(); }) {
  mini_ = new MiniScreen(MiniScreenScene{}, this);
  mini_->setAccessibleName(QString());
  mini_->setOnSelect([this](int i) { select(i); });
  auto& clock = orvia::FrameClock::of(this);
  slide_ = std::make_unique<orvia::AnimationController>(clock, std::chrono::milliseconds(300));
  colors_ = std::make_unique<orvia::AnimationController>(clock, std::chrono::milliseconds(300));
  kitLifetime_.add(slide_->listen([this] { refresh(); }));
  kitLifetime_.add(colors_->listen([this] { refresh(); }));
  old_ = new OldMiniature(this);
  barFade_ = std::make_unique<orvia::AnimationController>(clock, std::chrono::milliseconds(300));
  kitLifetime_.add(barFade_->listen([this] { old_->setOpacity(1 - barFade_->value()); }));
  // When the slide ends the old page is dropped, and the scene goes back to a single page at
  // progress 1.
  kitLifetime_.add(slide_->listenStatus([this](orvia::AnimationStatus s) {
    if (s == orvia::AnimationStatus::completed) {
      previous_.reset();
      refresh();
    }
  }));
  to_ = from_ = targetScheme();
  // Starts with the colour animation finished, so the first scene shows the target scheme without
  // a fade.
  colors_->setValue(1);
  const auto onTheme = [this] {
    const ColorScheme next = targetScheme();
    // The colours can stay the same while another theme setting, such as liquid glass, changes, so
    // the scene is still refreshed.
    if (next == to_) {
      refresh();
      return;
    }
    // Starts from the colours now on screen, not from the last target, so a change in the middle
    // of a fade goes on without a jump.
    from_ = mini_->scene().scheme;
    to_ = next;
    colors_->forward(0);
  };
  lifetime_.add(container_.listen(state::themeSettingProvider, [onTheme](const auto&, const auto&) { onTheme(); }));
  lifetime_.add(container_.listen(state::currentBrightnessProvider, [onTheme](const auto&, const auto&) { onTheme(); }));
  lifetime_.add(container_.listen(state::appSettingProvider, [this](const std::optional<AppSettingProps>& before,
                                                                    const AppSettingProps& now) {
    if (before && before->tabAnimation != now.tabAnimation) {
      // Moves to the next page, from 3 back to 0, to play the newly chosen animation. select()
      // refreshes by itself.
      select((page_ + 1) % 4);
    } else {
      refresh();
    }
  }));
  refresh();
}

ThemeLivePreview::~ThemeLivePreview() = default;

ColorScheme ThemeLivePreview::targetScheme() const {
  const Brightness b = container_.read(state::currentBrightnessProvider);
  return container_.read(manager::genColorSchemeProvider(state::ColorSchemeRequest{b}));
}

void ThemeLivePreview::select(int page) {
  if (page == page_) return;
  const TabAnimation animation = container_.read(state::appSettingProvider).tabAnimation;
  // Both pages are set before the controller starts, since its listener builds the scene from
  // them. A choice made in the middle of a slide drops the older page and starts again from the
  // current one.
  previous_ = page_;
  page_ = page;
  const bool fade = animation == TabAnimation::fade;
  slide_->setDuration(std::chrono::duration_cast<orvia::Duration>(std::chrono::milliseconds(fade ? 220 : 300)));
  // The length passed in only probes whether motion is turned off. If it is, the page changes at
  // once.
  if (orvia::motionDuration(theme_, orvia::Duration(1000)).count() == 0) {
    slide_->setValue(1);
    previous_.reset();
  } else {
    slide_->forward(0);
  }
  refresh();
}

void ThemeLivePreview::refresh() {
  const AppSettingProps app = container_.read(state::appSettingProvider);
  const ThemeProps theme = container_.read(state::themeSettingProvider);
  MiniScreenScene scene;
  const double t = colors_ ? colors_->value() : 1;
  // Takes the target itself once the animation is over, so the final colours do not depend on
  // interpolation.
  scene.scheme = t >= 1 ? to_ : ColorScheme::lerp(from_, to_, t);
  scene.floating = app.floatingNavigationBar;
  scene.glass = theme.liquidGlass != LiquidGlassMode::none;
  scene.page = page_;
  scene.previousPage = previous_;
  const bool fade = app.tabAnimation == TabAnimation::fade;
  const orvia::Curve& curve = fade ? orvia::curves::easeInOut() : orvia::curves::easeOut();
  scene.progress = previous_ ? curve.transform(slide_->value()) : 1;
  scene.tabAnimation = app.tabAnimation;
  // Another bar look cross-fades the old miniature into the new one.
  const std::pair<bool, bool> bar{scene.floating, scene.glass};
  // The first refresh has no earlier bar to compare with, so it does not fade; neither does a
  // hidden preview or one with motion off.
  if (bar_ && *bar_ != bar && mini_->isVisible() && orvia::motionDuration(theme_, orvia::Duration(1000)).count() > 0) {
    old_->setGeometry(mini_->geometry());
    old_->setMask(mini_->mask());
    // Must come before setScene(): the grab renders the scene the miniature still holds, which is
    // the old look.
    old_->start(mini_->grab());
    barFade_->forward(0);
  }
  bar_ = bar;
  mini_->setScene(scene);
  update();
}

// Empty when no cross-fade is showing, so a result is always above zero.
std::optional<double> ThemeLivePreview::oldBarOpacity() const {
  if (!old_ || old_->opacity() <= 0) return std::nullopt;
  return old_->opacity();
}

// The miniature is 168 wide in the ratio 9 to 17, about 317.3 high; with 24 above and below, the
// height comes to 365.
QSize ThemeLivePreview::sizeHint() const { return QSize(360, int(24 + 168 * 17.0 / 9 + 24)); }

void ThemeLivePreview::resizeEvent(QResizeEvent*) {
  const double h = 168 * 17.0 / 9;
  mini_->setGeometry(QRectF((width() - 168) / 2.0, 24, 168, h).toAlignedRect());
  QPainterPath clip = orvia::AppShape::all(28).toPath(QRectF(0, 0, 168, h));
  // The mask cuts the live widget's corners, in its own coordinates. The overlay gets the same
  // geometry and mask, or the old picture would stick out of the rounded shape during a fade.
  mini_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
  old_->setGeometry(mini_->geometry());
  old_->setMask(mini_->mask());
}

void ThemeLivePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = orvia::colorSchemeOf(theme_);
  // The card lies one level above the surface around it, so it stands out wherever it is placed.
  const SurfaceLevel level = orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this));
  p.fillPath(orvia::AppShape::all(28).toPath(QRectF(rect())), orvia::colorOf(level, scheme).toQColor());
}

}  // namespace veldra
