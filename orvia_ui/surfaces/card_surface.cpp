/*
 * Measures, paints and takes the pointer for a pressable surface that holds one child. Setters
 * compare first and then mark paint, layout or semantics, so an unchanged value costs nothing.
 * Layout runs through layoutCardSurface(), a function without widget state that serves both the
 * size hint and relayout(); painting takes a snapshot from paintInputs() and gives it to
 * paintCardSurface(). Press feedback has two ways: the ink look blends into the fill, while the
 * tint look puts a graphics effect over surface and child. Animations and sparkles are held as
 * plain pointers with subscriptions, and their changes lead back to the same marks.
 */
#include "orvia_ui/surfaces/card_surface.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/press/press_sparkles.h"

namespace orvia {
namespace {

QColor qcolor(const Color& c) { return c.toQColor(); }

// Source-over blend of `top` over `bottom`, both straight alpha.
Color blendOver(const Color& top, const Color& bottom) {
  // Half-transparent black over opaque white gives a = 0.5 + 1 × 0.5 = 1 and channels of 0.5. The
  // early return keeps mix() from dividing by zero when both colours are fully transparent.
  const double a = top.a + bottom.a * (1.0 - top.a);
  if (a <= 0.0) return Color{};
  auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1.0 - top.a)) / a; };
  return Color{a, mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
}

// The lower bound wins if the bounds cross, a case in which std::clamp would be undefined.
double clampInto(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// One shared instance that lives as long as the program: setPressed() stores its address in place
// of null and can compare pointers to see that nothing changed.
ConstantAnimation& ConstantAnimation::alwaysZero() {
  static ConstantAnimation zero(0.0);
  return zero;
}

ConstantAnimation& ConstantAnimation::alwaysOne() {
  static ConstantAnimation one(1.0);
  return one;
}

// Moves these bounds into those of `o`, which always win: a minimum width of 64 under a tight 50
// becomes exactly 50.
BoxConstraints BoxConstraints::enforce(const BoxConstraints& o) const {
  return {clampInto(minWidth, o.minWidth, o.maxWidth), clampInto(maxWidth, o.minWidth, o.maxWidth),
          clampInto(minHeight, o.minHeight, o.maxHeight), clampInto(maxHeight, o.minHeight, o.maxHeight)};
}

// Takes the margins off both bounds: a width of 64 to 200 less 16 on each side is 32 to 168. The
// minimum stops at 0 and the maximum never falls below it, so large margins still give valid
// bounds; an infinite maximum stays infinite.
BoxConstraints BoxConstraints::deflate(const QMarginsF& m) const {
  const double h = m.left() + m.right(), v = m.top() + m.bottom();
  const double minW = std::max(0.0, minWidth - h), minH = std::max(0.0, minHeight - v);
  return {minW, std::max(minW, maxWidth - h), minH, std::max(minH, maxHeight - v)};
}

QSizeF BoxConstraints::constrain(QSizeF s) const {
  return QSizeF(clampInto(s.width(), minWidth, maxWidth), clampInto(s.height(), minHeight, maxHeight));
}

// Works inwards from the constraints to the child, then outwards to the box. Example within 300 ×
// 300: minimum 64 × 40, padding 16 at the sides and 8 above and below, child 20 × 20, tap target
// 48 × 48. The inner minimum is 32 × 24, the surface 64 × 40 and the box 64 × 48. The surface
// starts at (0, 4) and the child at (22, 14), centred in the content area. Without `layoutChild`
// the child counts as empty.
CardSurfaceLayout layoutCardSurface(const BoxConstraints& c, const QMarginsF& padding, const BoxConstraints& minimum,
                                    QSizeF tapTarget, bool childFills,
                                    const std::function<QSizeF(const BoxConstraints&)>& layoutChild) {
  const BoxConstraints m = minimum.enforce(c);
  const BoxConstraints inner = m.deflate(padding);
  // A filling child is held to the inner minimum as well; a loose one may be smaller and is
  // centred below.
  const QSizeF s = layoutChild ? layoutChild(childFills ? inner : inner.loosen()) : QSizeF(0, 0);
  const QSizeF content = inner.constrain(s);
  const QSizeF surface =
      m.constrain(QSizeF(content.width() + padding.left() + padding.right(), content.height() + padding.top() + padding.bottom()));
  // The tap target enlarges only the box, never the painted surface, and the outer constraints
  // still cap it.
  const QSizeF box = c.constrain(QSizeF(std::max(surface.width(), tapTarget.width()), std::max(surface.height(), tapTarget.height())));
  const QPointF o((box.width() - surface.width()) / 2.0, (box.height() - surface.height()) / 2.0);
  CardSurfaceLayout out;
  out.size = box;
  out.surface = QRectF(o, surface);
  out.childSize = s;
  out.childOffset = o + QPointF(padding.left(), padding.top()) +
                    QPointF((content.width() - s.width()) / 2.0, (content.height() - s.height()) / 2.0);
  return out;
}

// The order matters: hover lies over the animated fill and ink over both. Ink strength follows the
// press, so an ink alpha of 0.1 at half press blends with 0.05. The tint look adds nothing here,
// as PressTintEffect handles it.
Color cardSurfaceFill(const CardSurfacePaint& look) {
  Color fill = Color::lerp(look.previousFill, look.fill, look.transition);
  if (look.hovered && look.interactive && look.hover.a > 0.0) fill = blendOver(look.hover, fill);
  if (look.look == PressLook::ink && look.pressed > 0.0)
    fill = blendOver(look.inkColor.withAlpha(look.inkColor.a * look.pressed), fill);
  return fill;
}

void paintShapeSide(QPainter& p, const AppShape& shape, const QRectF& rect, const BorderSide& side) {
  // A side of width 0 is let through even if isVisible() is false, because it is drawn as a
  // hairline below.
  if (!side.isVisible() && !(side.style != BorderSide::Style::none && side.width == 0.0)) return;
  if (side.style == BorderSide::Style::none) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(qcolor(side.color));
  const double w = side.width;
  if (w == 0.0) {
    pen.setWidthF(0.0);  // a hairline: one device pixel
    pen.setCosmetic(true);
  } else {
    pen.setWidthF(w);
  }
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The stroke's centre line: inside (−1) by half a width, outside (1) by half, 2 by one and a half.
  const double shift = w / 2.0 * side.strokeAlign;
  const QRectF line = rect.adjusted(-shift, -shift, shift, shift);
  const shapes::CornerRadii r = shape.radii();
  // The radii move with the line so that the stroke stays parallel to the outline. An inside side
  // of width 2 has shift −1: the rectangle shrinks by 1 on each edge and a radius of 16 becomes
  // 15. Small radii stop at 0.
  auto grow = [shift](double radius) { return std::max(0.0, radius + shift); };
  const AppShape moved = AppShape::of({grow(r.topLeft), grow(r.topRight), grow(r.bottomRight), grow(r.bottomLeft)});
  p.drawPath(moved.toPath(line));
  p.restore();
}

// Paints from the bottom up: fill, sparkles, side. Fill and side are interpolated by the
// transition, but the shape is not, so a new shape shows at once.
void paintCardSurface(QPainter& p, const QRectF& surface, const CardSurfacePaint& look) {
  const Color fill = cardSurfaceFill(look);
  const QPainterPath outline = look.shape.toPath(surface);
  if (fill.a > 0.0) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(outline, qcolor(fill));
    p.restore();
  }
  if (look.sparkles && !look.sparkles->isEmpty()) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps any clip the painter already has, and the outline stops sparkles from
    // showing outside rounded corners.
    p.setClipPath(outline, Qt::IntersectClip);
    look.sparkles->paint(p, surface, QPointF(0, 0), look.inkColor);
    p.restore();
  }
  const BorderSide side = BorderSide::lerp(look.previousSide, look.side, look.transition);
  if (side.isVisible()) paintShapeSide(p, look.shape, surface, side);
}

// Splits the work with its caller: for a light theme the image is left alone and the returned
// opacity does the job (0.75 at full press); for a dark one the pixels are changed in place and
// the result is 1.
double applyPressTint(QImage& image, Brightness brightness, double pressed) {
  if (pressed <= 0.0) return 1.0;
  if (brightness == Brightness::light) return 1.0 - 0.25 * pressed;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // (1 − x)·c + 255x on straight channels; on premultiplied ones the white share scales with alpha.
  const double x = 0.2 * pressed;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int i = 0; i < image.width(); ++i) {
      const QRgb px = line[i];
      const int a = qAlpha(px);
      if (a == 0) continue;
      // At full press x is 0.2, so a channel of 100 with alpha 200 becomes 80 + 40 = 120. The
      // upper limit is the alpha, since a premultiplied channel may not exceed it.
      auto move = [&](int c) { return std::clamp(static_cast<int>(std::lround((1.0 - x) * c + x * a)), 0, a); };
      line[i] = qRgba(move(qRed(px)), move(qGreen(px)), move(qBlue(px)), a);
    }
  }
  return 1.0;
}

void PressTintEffect::setTint(Brightness brightness, double pressed) {
  if (brightness == brightness_ && pressed == pressed_) return;
  brightness_ = brightness;
  pressed_ = pressed;
  update();
}

// Draws the widget with its children from one pixmap, so both are tinted as a single picture.
void PressTintEffect::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  if (source.isNull()) return;
  QImage image = source.toImage();
  const double opacity = applyPressTint(image, brightness_, pressed_);
  QPixmap tinted = QPixmap::fromImage(std::move(image));
  // Carries the pixel ratio over so that the pixmap keeps its logical size on a high-density
  // screen.
  tinted.setDevicePixelRatio(source.devicePixelRatio());
  painter->save();
  // Multiplied rather than set, so an opacity already on the painter survives: 0.5 with a tint of
  // 0.75 gives 0.375.
  painter->setOpacity(painter->opacity() * opacity);
  painter->drawPixmap(offset, tinted);
  painter->restore();
}

// Hover comes in through enterEvent() and leaveEvent(), so Qt's own repaint on hover is turned off
// and setHovered() decides whether to paint.
CardSurface::CardSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(false);
  updateCursor();
}

AccessibleNode CardSurface::accessibleNode() const {
  const bool pressable = interactive() && onPress;
  return {.role = QAccessible::Button,
          .disabled = !interactive(),
          .selected = selected(),
          .actions = pressable ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{}};
}

// Checks the same conditions as accessibleNode() again, because the state may have changed since a
// client read the action list.
void CardSurface::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::pressAction() && interactive() && onPress) onPress();
}

CardSurface::~CardSurface() {
  // Listeners go before the animations their owner (a subclass) already released.
  transitionListening_.reset();
  pressedListening_.reset();
  sparklesListening_.reset();
}

// Takes ownership of the new child and schedules the old one for deletion; deferring that lets a
// child be replaced from within its own handler. Null just empties the surface. show() is needed
// because setParent() hides a widget.
void CardSurface::setChild(QWidget* child) {
  if (child_ == child) return;
  if (child_) child_->deleteLater();
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->show();
  }
  markLayout();
}

void CardSurface::markPaint() {
  ++invalidations_.paint;
  update();
}

// updateGeometry() tells the parent's layout that the hint is stale, but if the widget's size
// stays the same no resize event follows. relayout() therefore places the child right away.
void CardSurface::markLayout() {
  ++invalidations_.layout;
  updateGeometry();
  relayout();
}

void CardSurface::markSemantics() {
  ++invalidations_.semantics;
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    // These flags name the states that may have changed, not their new values; a client reads
    // those afterwards.
    changed.disabled = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
}

void CardSurface::setShape(const AppShape& shape) {
  if (shape == shape_) return;
  shape_ = shape;
  // The child's mask is cut from the shape, so it has to be rebuilt along with it.
  updateChildClip();
  markPaint();
}

void CardSurface::setFill(const Color& fill) {
  if (fill == fill_) return;
  fill_ = fill;
  markPaint();
}

void CardSurface::setPreviousFill(const Color& fill) {
  if (fill == previousFill_) return;
  previousFill_ = fill;
  markPaint();
}

void CardSurface::setSide(const BorderSide& side) {
  if (side == side_) return;
  side_ = side;
  markPaint();
}

void CardSurface::setPreviousSide(const BorderSide& side) {
  if (side == previousSide_) return;
  previousSide_ = side;
  markPaint();
}

// Null means a finished transition, which paints `fill_` and `side_` in full. The pointer is not
// owned and is read on each paint, so the animation must stay alive until another replaces it.
// Assigning the subscription drops the one on the former animation.
void CardSurface::setTransition(AnimationValue* transition) {
  if (!transition) transition = &ConstantAnimation::alwaysOne();
  if (transition == transition_) return;
  transition_ = transition;
  transitionListening_ = transition_->listen([this] { markPaint(); });
  markPaint();
}

void CardSurface::setPressed(AnimationValue* pressed) {
  if (!pressed) pressed = &ConstantAnimation::alwaysZero();
  if (pressed == pressed_) return;
  pressed_ = pressed;
  pressedListening_ = pressed_->listen([this] { handlePress(); });
  // The new animation may already be above zero, so the tint is brought up to date without waiting
  // for its first change.
  handlePress();
}

void CardSurface::setHover(const Color& hover) {
  if (hover == hover_) return;
  hover_ = hover;
  // The hover colour shows only under the pointer, so otherwise the new value waits for the next
  // paint.
  if (hovered_) markPaint();
}

void CardSurface::setSparkles(PressSparkles* sparkles) {
  if (sparkles == sparkles_) return;
  sparkles_ = sparkles;
  // With null the empty subscription ends the listening to the old sparkles.
  sparklesListening_ = sparkles_ ? sparkles_->listen([this] { markPaint(); }) : Subscription();
  markPaint();
}

void CardSurface::setInkColor(const Color& ink) {
  if (ink == inkColor_) return;
  inkColor_ = ink;
  markPaint();
}

void CardSurface::setLook(PressLook look) {
  if (look == look_) return;
  look_ = look;
  handlePress();
}

void CardSurface::setBrightness(Brightness brightness) {
  if (brightness == brightness_) return;
  brightness_ = brightness;
  // The effect keeps its own copy of the brightness, which handlePress() renews.
  if (tints_) handlePress();
  markPaint();
}

void CardSurface::setPadding(const QMarginsF& padding) {
  if (padding == padding_) return;
  padding_ = padding;
  markLayout();
}

void CardSurface::setMinimum(const BoxConstraints& minimum) {
  if (minimum == minimum_) return;
  minimum_ = minimum;
  markLayout();
}

void CardSurface::setTapTarget(QSizeF tapTarget) {
  // NaN compares unequal, so it always relayouts.
  if (tapTarget.width() == tapTarget_.width() && tapTarget.height() == tapTarget_.height()) return;
  tapTarget_ = tapTarget;
  markLayout();
}

// Besides the cursor, this decides whether hover is painted and whether a press action is offered
// to accessibility, hence both marks.
void CardSurface::setInteractive(bool interactive) {
  if (interactive == interactive_) return;
  interactive_ = interactive;
  updateCursor();
  markPaint();
  markSemantics();
}

void CardSurface::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // No repaint: the selected flag is not among the paint inputs, and its colours arrive through
  // the fill and side setters.
  markSemantics();
}

void CardSurface::setChildFills(bool fills) {
  if (fills == childFills_) return;
  childFills_ = fills;
  markLayout();
}

void CardSurface::setClipsChild(bool clips) {
  if (clips == clipsChild_) return;
  clipsChild_ = clips;
  updateChildClip();
  markPaint();
}

// Runs on each change of the press value, but installs or removes the effect only when the tint
// starts or stops showing; in between just its strength is updated.
void CardSurface::handlePress() {
  const bool tints = look_ == PressLook::tint && pressed_->value() > 0.0;
  if (tints != tints_) {
    tints_ = tints;
    ++invalidations_.compositing;
    // The tint is a compositing layer over surface and child, present only while it shows.
    if (tints_) setGraphicsEffect(new PressTintEffect(this));
    else setGraphicsEffect(nullptr);
  }
  // The widget owns the effect and deletes it on replacement, so it is looked up each time instead
  // of being kept in a member.
  if (tints_) {
    if (auto* effect = dynamic_cast<PressTintEffect*>(graphicsEffect())) effect->setTint(brightness_, pressed_->value());
  }
  markPaint();
}

void CardSurface::setHovered(bool hovered) {
  if (hovered != hovered_) {
    hovered_ = hovered;
    if (hover_.a > 0.0) markPaint();
  }
  // Called even when the state did not change, so the receiver must cope with repeats.
  if (onHover) onHover(hovered);
}

// Reads the animations at the moment of painting, so several changes before one paint show only
// the latest values.
CardSurfacePaint CardSurface::paintInputs() const {
  CardSurfacePaint look;
  look.shape = shape_;
  look.fill = fill_;
  look.previousFill = previousFill_;
  look.side = side_;
  look.previousSide = previousSide_;
  look.transition = transition_->value();
  look.pressed = pressed_->value();
  look.hovered = hovered_;
  look.interactive = interactive_;
  look.hover = hover_;
  look.inkColor = inkColor_;
  look.look = look_;
  look.sparkles = sparkles_;
  return look;
}

void CardSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCardSurface(p, layout_.surface, paintInputs());
}

// The size matters only when `tight`; otherwise the result is the natural layout under default
// constraints.
CardSurfaceLayout CardSurface::computeLayout(QSizeF size, bool tight) const {
  return computeLayoutWithin(tight ? BoxConstraints::tight(size) : BoxConstraints{});
}

CardSurfaceLayout CardSurface::computeLayoutWithin(const BoxConstraints& c) const {
  std::function<QSizeF(const BoxConstraints&)> layoutChild;
  if (child_) {
    QWidget* child = child_;
    layoutChild = [child](const BoxConstraints& inner) {
      // An invalid hint counts as zero. The minimums raise it, the maximum then caps it, and the
      // inner constraints have the last word: a hint of 20 with a minimum hint of 30 and a maximum
      // of 25 gives 25.
      QSize hint = child->sizeHint().isValid() ? child->sizeHint() : QSize(0, 0);
      if (child->minimumSizeHint().isValid()) hint = hint.expandedTo(child->minimumSizeHint());
      hint = hint.expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
      return inner.constrain(QSizeF(hint));
    };
  }
  return layoutCardSurface(c, padding_, minimum_, tapTarget_, childFills_, layoutChild);
}

void CardSurface::relayout() {
  // A widget always gets its exact size. Along an axis where the surface is smaller than the
  // tap target the size is the target's band around it; elsewhere the surface fills the size.
  const QSizeF size(this->size());
  const CardSurfaceLayout natural = computeLayout(size, false);
  // Example: a natural surface of 64 × 40 and a tap target of 48 × 48 in a widget of 200 × 60. The
  // width fills to 200, but 40 is below 48, so the height is left free and the surface stays 40
  // high, centred at y = 10.
  const bool bandW = natural.surface.width() < tapTarget_.width();
  const bool bandH = natural.surface.height() < tapTarget_.height();
  layout_ = computeLayoutWithin(BoxConstraints{bandW ? 0.0 : size.width(), size.width(), bandH ? 0.0 : size.height(), size.height()});
  // The layout may have chosen a smaller box than the widget, so the surface is centred again in
  // the real size, and the child moves by the same amount to keep its place within it.
  layout_.size = size;
  const QPointF centred((size.width() - layout_.surface.width()) / 2.0, (size.height() - layout_.surface.height()) / 2.0);
  layout_.childOffset += centred - layout_.surface.topLeft();
  layout_.surface.moveTopLeft(centred);
  if (child_) {
    child_->setGeometry(QRectF(layout_.childOffset, layout_.childSize).toAlignedRect());
    // After setGeometry(), because the mask is computed from the child's position.
    updateChildClip();
  }
  update();
}

void CardSurface::updateChildClip() {
  if (!child_) return;
  if (!clipsChild_) {
    child_->clearMask();
    return;
  }
  // The outline around the surface, in the child's coordinates.
  const QRectF surface = layout_.surface.translated(-QPointF(child_->pos()));
  // A mask is a region of whole pixels, so the child's clipped edge is not antialiased as the
  // painted outline is.
  child_->setMask(QRegion(shape_.toPath(surface).toFillPolygon().toPolygon()));
}

QSize CardSurface::sizeHint() const {
  const CardSurfaceLayout l = computeLayout(QSizeF(), false);
  // Rounded up, since rounding down would leave the content short of a fraction of a pixel.
  return QSize(static_cast<int>(std::ceil(l.size.width())), static_cast<int>(std::ceil(l.size.height())));
}

// The natural size is also the smallest, so layouts do not squeeze the child below its hint.
QSize CardSurface::minimumSizeHint() const { return sizeHint(); }

void CardSurface::resizeEvent(QResizeEvent*) { relayout(); }

void CardSurface::updateCursor() { setCursor(interactive_ ? Qt::PointingHandCursor : Qt::ArrowCursor); }

void CardSurface::enterEvent(QEnterEvent*) { setHovered(true); }

void CardSurface::leaveEvent(QEvent*) { setHovered(false); }

// A disabled widget claims nothing. A nested surface answers by its interactive state alone; other
// widgets claim as buttons or by setting the property.
bool CardSurface::claimsPress(const QWidget* widget) {
  if (!widget || !widget->isEnabled()) return false;
  if (const auto* surface = dynamic_cast<const CardSurface*>(widget)) return surface->interactive();
  if (qobject_cast<const QAbstractButton*>(widget)) return true;
  return widget->property("orviaClaimsPress").toBool();
}

// Starts at the deepest child under the point and climbs to this surface, so a press on a label
// inside a button is found to belong to the button.
bool CardSurface::childClaimsPress(QPointF position) const {
  for (const QWidget* w = childAt(position.toPoint()); w && w != this; w = w->parentWidget()) {
    if (claimsPress(w)) return true;
  }
  return false;
}

void CardSurface::mousePressEvent(QMouseEvent* event) {
  // Only the box's own area counts: the tap target takes the press, the content only in the surface.
  if (childClaimsPress(event->position())) {
    // An ignored press goes on to the parent widget; accepting it here would make the card react
    // to a press meant for its child.
    event->ignore();
    return;
  }
  if (onPointerDown) onPointerDown(event->position());
  event->accept();
}

void CardSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (onPointerEnd) onPointerEnd();
  event->accept();
}

// The child is placed without a QLayout, so its changed hint reaches the surface as a
// LayoutRequest event.
bool CardSurface::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    relayout();
    // The child's size changed, and with it the surface's hint: its parent's layout must hear
    // of it (a child that grew was otherwise kept in the old height and squeezed).
    updateGeometry();
  }
  return QWidget::event(event);
}

}  // namespace orvia
