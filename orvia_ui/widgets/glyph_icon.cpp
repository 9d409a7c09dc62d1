/*
 * Paints glyphs centred in their widgets, with size, fill and colour taken from a widget's own
 * setting or else from the icon theme around it. Base setters store a value and ask for a repaint;
 * animated subclasses own controllers on their parent's frame clock, whose listeners feed those
 * setters or repaint directly. At rest a plain icon comes from a raster cache, while a moving,
 * mirrored or scaled one is drawn anew.
 */
#include "orvia_ui/widgets/glyph_icon.h"

#include <QPainter>

#include <cmath>
#include <numbers>

#include "orvia_ui/icons/glyph_raster_cache.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/widgets/frame_loop.h"

namespace orvia {
namespace {

constexpr Duration kGlyphFillDuration = milliseconds(350);
constexpr Duration kExpandDuration = milliseconds(200);

const Curve& glyphFillCurve() {
  static const Curve c = Curve::cubic(0.645, 0.045, 0.355, 1.0);
  return c;
}

const Curve& legacyEasing() {
  static const Curve c = Curve::cubic(0.4, 0.0, 0.2, 1.0);
  return c;
}

}  // namespace

GlyphIcon::GlyphIcon(GlyphPtr glyph, QWidget* parent)
    : QWidget(parent), glyph_(std::move(glyph)), theme_(this, [this] { update(); }) {
  setAttribute(Qt::WA_TranslucentBackground);
  iconTheme_ = Scope<IconThemeData>::watch(this, [this](const IconThemeData*, AspectMask) {
    updateGeometry();
    update();
  });
}

void GlyphIcon::setFill(std::optional<double> fill) {
  if (fill == fill_) return;
  fill_ = fill;
  update();
}

void GlyphIcon::setIconSize(std::optional<double> size) {
  size_ = size;
  updateGeometry();
  update();
}

void GlyphIcon::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

void GlyphIcon::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  update();
}

double GlyphIcon::effectiveSize() const {
  if (size_) return *size_;
  // Without a surrounding icon theme, or with one that names no size, the edge is 24; the
  // application theme's own icon theme is consulted for colour only.
  if (const IconThemeData* icons = Scope<IconThemeData>::find(this); icons && icons->size) return *icons->size;
  return 24.0;
}

double GlyphIcon::effectiveFill() const {
  if (fill_) return *fill_;
  const IconThemeData* icons = Scope<IconThemeData>::find(this);
  return icons && icons->fill ? *icons->fill : 0.0;
}

QColor GlyphIcon::effectiveColor() const {
  const IconThemeData* icons = Scope<IconThemeData>::find(this);
  const IconThemeData theme = icons ? *icons : Theme::of(theme_)->iconTheme();
  Color colour = color_ ? Color::fromQColor(*color_) : theme.color;
  // The theme's opacity applies to the colour, the icon's own included.
  if (theme.opacity) colour = colour.withAlpha(colour.a * *theme.opacity);
  return colour.toQColor();
}

GlyphPainter GlyphIcon::painter() const { return GlyphPainter{glyph_, effectiveFill(), effectiveColor()}; }

QSize GlyphIcon::sizeHint() const {
  // Rounded up so that a fractional edge fits: 20.5 asks for 21.
  const int edge = static_cast<int>(std::ceil(effectiveSize()));
  return QSize(edge, edge);
}

void GlyphIcon::paintEvent(QPaintEvent*) {
  if (!glyph_) return;
  const double edge = effectiveSize();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool mirrored = glyph_->matchTextDirection && layoutDirection() == Qt::RightToLeft;
  // At rest the icon is blitted from the raster cache; moving icons paint directly.
  if (!mirrored && scale_ == 1.0 && !isAnimating() &&
      paintGlyphCached(p, QPointF((width() - edge) / 2.0, (height() - edge) / 2.0), edge, painter()))
    return;
  // Reached also when the cached call returns false. Moving the origin to the centre first makes
  // the flip and the scale act about the middle; a 24 edge in a width of 40 then spans 8 to 32.
  p.translate(width() / 2.0, height() / 2.0);
  if (mirrored) p.scale(-1, 1);
  if (scale_ != 1.0) p.scale(scale_, scale_);
  p.translate(-edge / 2.0, -edge / 2.0);
  painter().paint(p, QSizeF(edge, edge));
}

SelectionCheck::SelectionCheck(QWidget* parent) : GlyphIcon(Glyphs::check(), parent) {
  // A fixed fill and size shut out the icon theme's, so only the colour follows the surroundings.
  setFill(1.0);
  setIconSize(24.0);
}

AnimatedGlyph::AnimatedGlyph(GlyphPtr glyph, bool selected, QWidget* parent)
    : GlyphIcon(std::move(glyph), parent), selected_(selected) {
  // The clock is picked once, from the parent given here; a later change of parent does not move
  // the controllers to another clock.
  FrameClock& clock = frameClockFor(parent);
  fill_ = std::make_unique<AnimationController>(
      clock, AnimationController::Options{.duration = kGlyphFillDuration, .value = selected ? 1.0 : 0.0});
  pop_ = std::make_unique<AnimationController>(clock, kGlyphFillDuration);
  listening_.add(fill_->listen([this] { sync(); }));
  listening_.add(pop_->listen([this] { sync(); }));
  // Pushes the starting fill into the base, which would otherwise use the icon theme's until the
  // first tick.
  sync();
}

AnimatedGlyph::~AnimatedGlyph() {
  // sync() reads both controllers, so its listeners end before either is destroyed.
  listening_.end();
  pop_.reset();
  fill_.reset();
}

bool AnimatedGlyph::isAnimating() const { return fill_->isAnimating() || pop_->isAnimating(); }

double AnimatedGlyph::curvedFill() const { return glyphFillCurve().transform(fill_->value()); }

double AnimatedGlyph::popScale() const {
  // Half a sine wave: 1.0 at both ends and 1.1 at the midpoint, so the pop starts and ends without
  // a jump.
  return pop_->isAnimating() ? 1.0 + 0.1 * std::sin(std::numbers::pi * pop_->value()) : 1.0;
}

// fill_ here is the controller, hiding the base's private member of that name, so values reach the
// base only through its setters.
void AnimatedGlyph::sync() {
  setFill(curvedFill());
  setScale(popScale());
}

void AnimatedGlyph::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  if (selected) {
    fill_->forward();
    // A pop under way is left to finish; restarting it at 0 would snap the scale back to 1.0.
    // Deselecting starts none.
    if (!pop_->isAnimating()) pop_->forward(0.0);
  } else {
    fill_->reverse();
  }
  sync();
}

CaptionIcon::CaptionIcon(CaptionGlyph glyph, QWidget* parent)
    : QWidget(parent), glyph_(glyph), theme_(this, [this] { update(); }) {
  setAttribute(Qt::WA_TranslucentBackground);
  iconTheme_ = Scope<IconThemeData>::watch(this, [this](const IconThemeData*, AspectMask) { update(); });
}

void CaptionIcon::setGlyph(CaptionGlyph glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  update();
}

QColor CaptionIcon::effectiveColor() const {
  if (const IconThemeData* icons = Scope<IconThemeData>::find(this)) return icons->color.toQColor();
  return Theme::of(theme_)->colorScheme().onSurface.toQColor();
}

void CaptionIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Integer division keeps the origin on whole units: a width of 25 gives 7, not 7.5.
  p.translate((width() - 10) / 2, (height() - 10) / 2);
  paintCaptionGlyph(p, QSizeF(10, 10), glyph_, effectiveColor());
}

ExpandIcon::ExpandIcon(bool expanded, QWidget* parent) : GlyphIcon(Glyphs::chevronDown(), parent), expanded_(expanded) {
  setFill(1.0);
  controller_ = std::make_unique<AnimationController>(
      frameClockFor(parent),
      AnimationController::Options{.duration = kExpandDuration, .value = expanded ? 1.0 : 0.0});
  listening_ = controller_->listen([this] { update(); });
}

ExpandIcon::~ExpandIcon() {
  listening_ = {};
  controller_.reset();
}

// Eased progress 1.0 gives 0.5, which paintEvent() turns into 180 degrees.
double ExpandIcon::turns() const { return 0.5 * legacyEasing().transform(controller_->value()); }

void ExpandIcon::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  if (expanded) controller_->forward();
  else controller_->reverse();
  update();
}

void ExpandIcon::paintEvent(QPaintEvent*) {
  const double edge = effectiveSize();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width() / 2.0, height() / 2.0);
  p.rotate(turns() * 360.0);
  p.translate(-edge / 2.0, -edge / 2.0);
  painter().paint(p, QSizeF(edge, edge));
}

}  // namespace orvia
