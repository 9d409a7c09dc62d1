/*
 * Shows a lens over the source's window and fills it with an enlarged grab of what lies under the
 * caret line. Two controllers carry all the motion: one the growth, the other the lens centre's
 * horizontal position in global coordinates. A tick of either calls refresh(), which works out the
 * geometry, grabs the patch and schedules a repaint. setInfo() starts or steers the lens;
 * dismiss() runs the growth backwards, and the status listener hides the widget once that has
 * finished.
 */
#include "orvia_ui/textinput/text_loupe.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <limits>

#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

TextLoupe::TextLoupe(QWidget* source) : QWidget(source->window()), source_(source) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  FrameClock& clock = FrameClock::of(source);
  // The upper bound of 1.2 leaves the growth spring room to overshoot full size.
  grow_ = std::make_unique<AnimationController>(
      clock, AnimationController::Options{.reverseDuration = kShrink, .lowerBound = 0.0, .upperBound = 1.2});
  constexpr double inf = std::numeric_limits<double>::infinity();
  // No bounds here, because global x can be negative on a screen to the left of the primary one.
  x_ = std::make_unique<AnimationController>(clock, AnimationController::Options{.lowerBound = -inf, .upperBound = inf});
  growWatch_ = grow_->listen([this] { refresh(); });
  xWatch_ = x_->listen([this] { refresh(); });
  statusWatch_ = grow_->listenStatus([this](AnimationStatus status) {
    // A drag that resumes during the shrink sets shown_ again, so the check keeps a late dismissal
    // from hiding a lens in use.
    if (status == AnimationStatus::dismissed && !shown_) hide();
  });
  hide();
}

TextLoupe::~TextLoupe() {
  growWatch_.reset();
  xWatch_.reset();
  statusWatch_.reset();
}

void TextLoupe::growIn() {
  // Starting from the current value and velocity lets a lens caught while shrinking turn round
  // without a jump.
  grow_->animateWith(std::make_unique<SpringSimulation>(kGrowSpring, grow_->value(), 1.0, grow_->velocity()));
}

double TextLoupe::screenLeft() const {
  const QScreen* screen = source_ ? source_->screen() : nullptr;
  return screen ? screen->geometry().left() : 0.0;
}

double TextLoupe::screenWidth() const {
  const QScreen* screen = source_ ? source_->screen() : nullptr;
  return screen ? screen->geometry().width() : (parentWidget() ? parentWidget()->width() : 0.0);
}

void TextLoupe::follow() {
  const double left = screenLeft();
  // The clamp works in screen-relative x, so the screen's left edge is taken off first and added
  // back. With a screen from 1920 and a finger at 1930, 10 becomes 65.5 and the target is 1985.5.
  const double target = left + textLoupeTargetX(info_.gesture.x() - left, screenWidth());
  if (!targetX_) {
    x_->setValue(target);  // the first position is taken as it is
  } else if (target != *targetX_) {
    // Reached only when the target has changed; an unchanged one leaves the running spring alone
    // instead of restarting it.
    x_->animateWith(std::make_unique<SpringSimulation>(kFollowSpring, x_->value(), target, x_->velocity()));
  }
  targetX_ = target;
}

void TextLoupe::setInfo(const TextLoupeInfo& info) {
  info_ = info;
  if (!shown_) {
    shown_ = true;
    // The widget covers the whole window so that the lens can be painted anywhere in it.
    if (QWidget* window = parentWidget()) setGeometry(window->rect());
    show();
    raise();
    growIn();
  }
  follow();
  refresh();
}

void TextLoupe::dismiss() {
  if (!shown_) return;
  shown_ = false;
  grow_->reverse();
}

TextLoupeGeometry TextLoupe::geometryNow() const { return textLoupeGeometry(info_.caret, grow_->value(), x_->value()); }

void TextLoupe::refresh() {
  QWidget* window = parentWidget();
  if (!window || !isVisible()) return;
  // The patch under the focal point, taken from the window without the lens itself.
  const TextLoupeGeometry g = geometryNow();
  // The offset undoes the lens's lift above the caret, so the patch is centred at the caret's own
  // height. At full growth a lens of 115 by 85 needs a patch of 92 by 68.
  const QPointF focal = window->mapFromGlobal(g.lens.center() + g.focalOffset);
  const QSizeF patch = g.lens.size() / kMagnification;
  if (patch.width() >= 1 && patch.height() >= 1) {
    // grab() paints the window's children too, this widget among them; the flag makes paintEvent()
    // draw nothing for that pass.
    capturing_ = true;
    view_ = window->grab(QRectF(focal - QPointF(patch.width() / 2, patch.height() / 2), patch).toAlignedRect());
    capturing_ = false;
  }
  update();
}

void TextLoupe::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Not from inside the show itself: the window is not ready to be drawn yet.
  QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void TextLoupe::paintEvent(QPaintEvent*) {
  if (capturing_ || !parentWidget()) return;
  const TextLoupeGeometry g = geometryNow();
  if (g.opacity <= 0.0 || g.lens.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(g.opacity);
  const QRectF lens(mapFromGlobal(g.lens.topLeft()), g.lens.size());
  const QPainterPath shape = AppShape::pill().toPath(lens);
  // A soft shadow outside the pill only (0x0F000000, blur 12).
  {
    p.save();
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    p.setClipPath(outside.subtracted(shape));
    constexpr int kRings = 6;
    // Wide rings come first and narrower ones are laid over them, so the shade deepens towards the
    // pill. Integer division gives alpha 2 for the outermost ring (i = 6) and 12 for the innermost
    // (i = 1).
    for (int i = kRings; i >= 1; --i) {
      const double grow = 2.0 * i;
      const QRectF ring = lens.adjusted(-grow, -grow, grow, grow);
      QColor c(0, 0, 0, 0x0F * (kRings + 1 - i) / (kRings + 1));
      p.fillPath(AppShape::pill().toPath(ring), c);
    }
    p.restore();
  }
  p.save();
  p.setClipPath(shape);
  // The source rectangle is in the pixmap's own pixels, so the whole grab is used at any device
  // pixel ratio.
  if (!view_.isNull()) p.drawPixmap(lens, view_, QRectF(view_.rect()));
  p.fillPath(shape, QColor::fromRgba(0x0AFFFFFF));
  p.restore();
  WidgetThemeContext theme(this);
  QPen side(Theme::of(theme)->colorScheme().onSurface.withAlpha(0.08).toQColor(), 1.0);
  p.setPen(side);
  p.setBrush(Qt::NoBrush);
  // Insetting by half the pen width keeps the 1-wide outline within the lens edge.
  p.drawPath(AppShape::pill().toPath(lens.adjusted(0.5, 0.5, -0.5, -0.5)));
}

}  // namespace orvia
