#include "orvia_ui/glass/liquid_glass.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/glass/glass_program.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/frost.h"
#include "orvia_ui/runtime/scope.h"

namespace orvia {

namespace {
// The runtime's frame-budget answer for the CPU frost: capture at a quarter of the device
// resolution (see bench/bench_kit_frames and bench/bench_glass_frames).
constexpr int kCpuFrostFactor = 4;
int g_generation = 0;
int g_suspension = 0;
}  // namespace

int glassCaptureGeneration() { return g_generation; }
int glassSuspensionDepth() { return g_suspension; }
void LiquidGlass::raiseSuspension() { ++g_suspension; }
void LiquidGlass::lowerSuspension() { --g_suspension; }

void LiquidGlassScope::provide(QWidget* host, bool enabled, LiquidGlassQuality quality) {
  Scope<LiquidGlassSettings>::provide(host, LiquidGlassSettings{enabled, quality});
}
bool LiquidGlassScope::of(const QWidget* widget) {
  const auto* found = Scope<LiquidGlassSettings>::find(widget);
  return found && found->enabled;
}
LiquidGlassQuality LiquidGlassScope::qualityOf(const QWidget* widget) {
  const auto* found = Scope<LiquidGlassSettings>::find(widget);
  return found ? found->quality : LiquidGlassQuality::ultra;
}

const void* LiquidGlassGroup::sharedTag() {
  static const int tag = 0;
  return &tag;
}
void LiquidGlassGroup::provide(QWidget* host, const void* tag) {
  Scope<LiquidGlassGroupTag>::provide(host, LiquidGlassGroupTag{tag ? tag : sharedTag()});
}
const void* LiquidGlassGroup::of(const QWidget* widget) {
  const auto* found = Scope<LiquidGlassGroupTag>::find(widget);
  return found ? found->tag : nullptr;
}

Color GlassCapture::currentVeil() const {
  Color under;
  for (const auto& widget : evenVeils) {
    const auto* veil = dynamic_cast<const LiquidGlassVeil*>(widget.data());
    if (!veil || !veil->color() || veil->color()->a <= 0) continue;
    const Color c = *veil->color();
    const double a = c.a + under.a * (1 - c.a);
    under = Color{a, (c.r * c.a + under.r * under.a * (1 - c.a)) / a, (c.g * c.a + under.g * under.a * (1 - c.a)) / a,
                  (c.b * c.a + under.b * under.a * (1 - c.a)) / a};
  }
  return under;
}

// ---- Host ----------------------------------------------------------------------------------

LiquidGlassHost::LiquidGlassHost(QWidget* parent) : QWidget(parent) { watchTree(this); }

LiquidGlassHost::~LiquidGlassHost() { release(); }

void LiquidGlassHost::setGlassEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) release();
  update();
}

void LiquidGlassHost::release() {
  // Every pane falls back to the frost until it is captured again.
  ++g_generation;
  releasedAt_ = g_generation;
  for (const auto& pane : panes_)
    if (pane) pane->capture_ = GlassCapture{};
  panes_.clear();
}

void LiquidGlassHost::markContentChanged() {
  ++contentGeneration_;
  for (const auto& pane : panes_)
    if (pane) pane->update();
}

void LiquidGlassHost::veilChanged(LiquidGlassVeil* veil) {
  std::erase_if(veils_, [](const QPointer<LiquidGlassVeil>& v) { return v.isNull(); });
  if (std::find(veils_.begin(), veils_.end(), veil) == veils_.end()) veils_.emplace_back(veil);
  bool baked = false;
  for (const auto& pane : panes_)
    if (pane && pane->capture_.veilPainted) baked = true;
  if (baked) ++contentGeneration_;
  for (const auto& pane : panes_)
    if (pane) pane->update();
}

LiquidGlassHost* LiquidGlassHost::hostOf(const QWidget* widget) {
  LiquidGlassHost* outer = nullptr;
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* host = dynamic_cast<LiquidGlassHost*>(w); host && host->enabled_) outer = host;
  }
  return outer;
}

void LiquidGlassHost::watchTree(QObject* object) {
  object->installEventFilter(this);
  for (QObject* child : object->children())
    if (child->isWidgetType()) watchTree(child);
}

void LiquidGlassHost::childEvent(QChildEvent* event) {
  if (event->added() && event->child()->isWidgetType()) watchTree(event->child());
  QWidget::childEvent(event);
}

bool LiquidGlassHost::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    auto* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) watchTree(child);
  } else if (event->type() == QEvent::Paint && !capturing_ && enabled_) {
    auto* widget = static_cast<QWidget*>(watched);
    bool onGlass = false;
    for (QWidget* w = widget; w && w != this; w = w->parentWidget())
      if (dynamic_cast<LiquidGlass*>(w) || dynamic_cast<LiquidGlassVeil*>(w)) onGlass = true;
    if (!onGlass) {
      const QRect painted = static_cast<QPaintEvent*>(event)->rect().translated(widget->mapTo(this, QPoint()));
      // A repaint that only redraws what lies under a pane that repaints itself is no change.
      QRegion own;
      QRegion captured;
      for (const auto& pane : panes_) {
        if (!pane || pane->capture_.generation < 0) continue;
        captured += pane->capture_.placement.region.toAlignedRect();
        if (pane->selfDirty_) own += QRect(pane->mapTo(this, QPoint()), pane->size());
      }
      for (const auto& veil : veils_)
        if (veil && veil->selfDirty_) own += QRect(veil->mapTo(this, QPoint()), veil->size());
      if (captured.intersects(painted) && !own.contains(painted) && !(QRegion(painted) - own).isEmpty())
        ++contentGeneration_;
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace {
// `render` puts the top-left of the source region at the target offset: keep it in place.
void renderPart(QPainter& painter, QWidget* node, const QRect& nodeRect, const QRect& area, QWidget::RenderFlags flags) {
  const QRect source = area.translated(-nodeRect.topLeft()).intersected(node->rect());
  if (source.isEmpty()) return;
  painter.save();
  painter.translate(nodeRect.topLeft());
  node->render(&painter, source.topLeft(), QRegion(source), flags);
  painter.restore();
}
}  // namespace

void LiquidGlassHost::replayBehind(QPainter& painter, QWidget* node, const LiquidGlass* target, const QRect& area,
                                   bool& reached, GlassCapture& out) {
  // Explicitly hidden widgets are left out (a window being rendered before it is shown counts).
  if (reached || (node != this && node->isHidden())) return;
  const QRect nodeRect(node->mapTo(this, QPoint()), node->size());
  const bool onPath = node == this || node->isAncestorOf(target);
  if (!onPath && !nodeRect.intersects(area)) return;
  if (auto* fade = dynamic_cast<LiquidGlassFade*>(node); fade && fade->alpha() == 0 && !onPath) return;
  if (auto* veil = dynamic_cast<LiquidGlassVeil*>(node)) {
    const auto colour = veil->color();
    if (colour && colour->a > 0) {
      if (nodeRect.contains(area)) {
        // An even veil: handed to the pane as a colour, so it may change without a capture.
        out.evenVeils.emplace_back(veil);
      } else {
        flushVeil(painter, area, out);
        out.veilPainted = true;
        painter.fillRect(nodeRect.intersected(area), colour->toQColor());
      }
    }
  } else if (!onPath) {
    flushVeil(painter, area, out);
    renderPart(painter, node, nodeRect, area, QWidget::DrawChildren);
    return;
  } else if (node != this || testAttribute(Qt::WA_StyledBackground) || autoFillBackground()) {
    flushVeil(painter, area, out);
    renderPart(painter, node, nodeRect, area, QWidget::RenderFlags());
  }
  for (QObject* child : node->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow()) continue;
    if (w == target) {
      reached = true;
      return;
    }
    replayBehind(painter, w, target, area, reached, out);
    if (reached) return;
  }
}

void LiquidGlassHost::flushVeil(QPainter& painter, const QRect& area, GlassCapture& out) {
  // Content drawn after an even veil lies over it: the veil goes into the capture first.
  const Color veil = out.currentVeil();
  if (!out.evenVeils.empty()) out.veilPainted = true;
  out.evenVeils.clear();
  if (veil.a > 0) painter.fillRect(area, veil.toQColor());
}

bool LiquidGlassHost::captureInto(LiquidGlass* pane, const GlassPlacement& place, double dpr, QImage& blurred) {
  const QRect area = place.region.toAlignedRect();
  QImage raw(QSize(static_cast<int>(std::ceil(place.region.width() * dpr)),
                   static_cast<int>(std::ceil(place.region.height() * dpr))),
             QImage::Format_ARGB32_Premultiplied);
  raw.fill(Qt::transparent);
  GlassCapture scratch;
  {
    QPainter painter(&raw);
    painter.scale(dpr, dpr);
    painter.translate(-place.region.topLeft());
    bool reached = false;
    capturing_ = true;
    LiquidGlass::withoutPanes([&] { replayBehind(painter, this, pane, area, reached, scratch); });
    capturing_ = false;
    lastVeils_ = scratch.evenVeils;
    lastVeilPainted_ = scratch.veilPainted;
  }
  blurred = place.factor > 1 ? downsampleBox(raw, place.factor) : raw;
  boxBlur(blurred, glassBoxRadiusFor(place.sigma), 3);
  return true;
}

const GlassCapture* LiquidGlassHost::captureFor(LiquidGlass* pane, double dpr) {
  if (!enabled_ || !pane) return nullptr;
  if (std::find(panes_.begin(), panes_.end(), pane) == panes_.end()) panes_.emplace_back(pane);
  std::erase_if(panes_, [](const QPointer<LiquidGlass>& p) { return p.isNull(); });
  const LiquidGlassQuality quality = LiquidGlassScope::qualityOf(this);
  const QRectF device(pane->mapTo(this, pane->contentsRect().topLeft()), QSizeF(pane->contentsRect().size()));
  const LiquidGlassStyle style = glassCaptureStyle(pane->style_, quality, pane->steadyFrost_, 1.0);
  GlassCapture& c = pane->capture_;
  if (c.generation > releasedAt_ && c.contentGeneration == contentGeneration_ && c.device == device && c.style == style &&
      c.devicePixelRatio == dpr && c.quality == quality && c.hold == pane->hold_)
    return c.blurred.isNull() ? nullptr : &c;
  ++g_generation;
  c = GlassCapture{};
  c.generation = g_generation;
  c.contentGeneration = contentGeneration_;
  c.device = device;
  c.style = style;
  c.devicePixelRatio = dpr;
  c.quality = quality;
  c.hold = pane->hold_;
  GlassPlacementInput in;
  in.device = device;
  if (pane->hold_) in.hold = pane->hold_->translated(device.topLeft());
  in.bounds = QRectF(rect());
  in.devicePixelRatio = dpr;
  if (GlassProgram::available()) in.holdFrost = pane->holdFrost_;
  else in.minimumFactor = kCpuFrostFactor;
  const auto place = placeGlassCapture(in, style);
  if (!place) return nullptr;
  c.placement = *place;
  ++captureCount_;
  captureInto(pane, *place, dpr, c.blurred);
  c.evenVeils = lastVeils_;
  c.veilPainted = lastVeilPainted_;
  c.frosted = c.blurred.copy();
  applyGlassOptics(c.frosted, style.saturation, style.brightness);
  if (style.haze > 0) {
    in.hazy = true;
    if (const auto hazy = placeGlassCapture(in, style)) {
      c.hazePlacement = *hazy;
      captureInto(pane, *hazy, dpr, c.hazeFrosted);
      applyGlassOptics(c.hazeFrosted, style.saturation, style.brightness);
    }
  }
  return &c;
}

// ---- Pane ----------------------------------------------------------------------------------

LiquidGlass::LiquidGlass(QWidget* parent) : QWidget(parent) { setMouseTracking(false); }

LiquidGlass::~LiquidGlass() { GlassProgram::forget(this); }

void LiquidGlass::markSelfDirty() {
  selfDirty_ = true;
  update();
}

void LiquidGlass::setGlassStyle(const LiquidGlassStyle& style) {
  if (style_ == style) return;
  style_ = style;
  markSelfDirty();
}
void LiquidGlass::setBorderRadius(std::optional<shapes::CornerRadii> radii) {
  if (radii_ == radii) return;
  radii_ = radii;
  markSelfDirty();
}
void LiquidGlass::setClipper(std::function<QPainterPath(const QSizeF&)> clipper) {
  clipper_ = std::move(clipper);
  outline_.reset();
  markSelfDirty();
}
void LiquidGlass::setShadows(std::vector<GlassShadow> shadows) {
  if (shadows_ == shadows) return;
  shadows_ = std::move(shadows);
  markSelfDirty();
}
void LiquidGlass::setRim(std::optional<LiquidGlassRim> rim) {
  if (rim_ == rim) return;
  rim_ = rim;
  markSelfDirty();
}
void LiquidGlass::setSteadyFrost(bool steady) {
  if (steadyFrost_ == steady) return;
  steadyFrost_ = steady;
  markSelfDirty();
}
void LiquidGlass::setHold(std::optional<QRectF> hold, std::optional<double> holdFrost) {
  hold_ = hold;
  holdFrost_ = holdFrost;
  markSelfDirty();
}
void LiquidGlass::setGlow(std::optional<LiquidGlassGlow> glow) {
  if (glow_ == glow) return;
  glow_ = glow;
  markSelfDirty();
}
void LiquidGlass::setGooShape(std::optional<LiquidGlassGoo> goo) {
  goo_ = std::move(goo);
  markSelfDirty();
}

double LiquidGlass::press() const {
  if (glow_) return 0.0;
  return pressController_ ? pressController_->value() : pressValue_;
}

void LiquidGlass::setPressValue(double press) {
  if (pressController_) pressController_->setValue(press);
  pressValue_ = press;
  if (press == 0) pointer_.reset();
  markSelfDirty();
}

void LiquidGlass::setPressed(bool pressed) {
  if (pressed_ == pressed && pressController_) return;
  pressed_ = pressed;
  if (!pressController_) {
    pressController_ = std::make_unique<AnimationController>(FrameClock::of(this), std::chrono::milliseconds(120));
    pressController_->setValue(pressValue_);
    lifetime_.add(pressController_->listen([this] {
      pressValue_ = pressController_->value();
      if (pressValue_ == 0) pointer_.reset();
      markSelfDirty();
    }));
  }
  const auto duration = AnimationSwitch::apply(Duration(std::chrono::milliseconds(pressed ? 120 : 360)));
  pressController_->animateTo(pressed ? 1.0 : 0.0, duration, curves::easeOut());
  markSelfDirty();
}

shapes::CornerRadii LiquidGlass::resolvedRadii() const {
  const double w = paneRect().width(), h = paneRect().height();
  const double cap = std::min(w, h) / 2;
  shapes::CornerRadii r = radii_.value_or(shapes::CornerRadii{cap, cap, cap, cap});
  const auto clamp = [cap](double v) { return std::clamp(v, 0.0, cap); };
  return {clamp(r.topLeft), clamp(r.topRight), clamp(r.bottomLeft), clamp(r.bottomRight)};
}

LiquidGlassGlow LiquidGlass::resolvedGlow() const {
  if (glow_) return *glow_;
  const double p = press();
  LiquidGlassGlow g;
  g.origin = pointer_.value_or(paneRect().center());
  g.radius = paneRect().height() / std::sqrt(2.0) * (1 + (fading() ? 3 * (1 - p) : 0.0));
  g.strength = 0.16 * p;
  g.spread = 0;
  return g;
}

GlassPaneGeometry LiquidGlass::paneGeometry() const {
  GlassPaneGeometry g;
  g.rect = paneRect();
  g.glow = resolvedGlow();
  g.rim = rim_;
  if (goo_) {
    g.kind = GlassOutlineKind::goo;
    g.goo = gooUniforms(*goo_);
  } else if (clipper_) {
    g.kind = GlassOutlineKind::outline;
    g.profile = profile_;
  } else {
    g.radii = resolvedRadii();
  }
  return g;
}

void LiquidGlass::paintShadows(QPainter& p, const QPainterPath& shape, double dpr) {
  if (shadows_.empty()) return;
  double reach = 0;
  for (const auto& s : shadows_)
    reach = std::max(reach, std::hypot(s.offset.x(), s.offset.y()) + s.spread + 2 * s.blurRadius);
  const QRectF r = paneRect();
  // Shadows never darken the inside of the pane: clip to the outside of its shape.
  QPainterPath outside;
  outside.setFillRule(Qt::OddEvenFill);
  outside.addRect(r.adjusted(-reach, -reach, reach, reach));
  outside.addPath(shape);
  for (const auto& s : shadows_) {
    const QRectF moved = r.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
    const double sigma = s.blurRadius > 0 ? s.blurRadius * 0.57735 + 0.5 : 0.0;
    const int pad = static_cast<int>(std::ceil(3 * sigma)) + 2;
    const QRectF box = moved.adjusted(-pad, -pad, pad, pad);
    QImage img((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QPainter ip(&img);
      ip.setRenderHint(QPainter::Antialiasing);
      ip.scale(dpr, dpr);
      ip.translate(-box.topLeft());
      ip.fillPath(glassPaneShape(moved, resolvedRadii(), std::nullopt), s.color.toQColor());
    }
    boxBlur(img, glassBoxRadiusFor(sigma * dpr), 3);
    p.save();
    p.setClipPath(outside);
    p.drawImage(box, img);
    p.restore();
  }
}

namespace {
// Fills `box` through `fill`, clipped to the pane's shape; for a corner pane only the strips
// holding the corners go through the path clip (the costly part), the band between is a rectangle.
void drawInShape(QPainter& p, const QRectF& box, const std::optional<shapes::CornerRadii>& radii, const QPainterPath& shape,
                 const std::function<void(const QRectF&)>& fill) {
  const double top = radii ? std::ceil(std::max(radii->topLeft, radii->topRight)) : box.height();
  const double bottom = radii ? std::ceil(std::max(radii->bottomLeft, radii->bottomRight)) : 0.0;
  if (top + bottom >= box.height()) {
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    fill(box);
    p.restore();
    return;
  }
  fill(QRectF(box.left(), box.top() + top, box.width(), box.height() - top - bottom));
  p.save();
  p.setClipPath(shape, Qt::IntersectClip);
  if (top > 0) fill(QRectF(box.left(), box.top(), box.width(), top));
  if (bottom > 0) fill(QRectF(box.left(), box.bottom() - bottom, box.width(), bottom));
  p.restore();
}
}  // namespace

void LiquidGlass::paintComposedFrost(QPainter& p, const GlassCapture& capture, const GlassFrostPane& frost,
                                     const QPainterPath& shape, double dpr) {
  const Color veil = capture.currentVeil();
  if (composedGeneration_ != capture.generation || composedVeil_ != veil || composed_.isNull()) {
    composed_ = capture.frosted.copy();
    layColoursOver(composed_, veil, capture.style.tint);
    composedGeneration_ = capture.generation;
    composedVeil_ = veil;
  }
  const QRectF box = frost.rect;
  const GlassPlacement& place = capture.placement;
  const double t = place.texels;
  const QPointF origin = (capture.device.topLeft() - place.region.topLeft()) * t;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  drawInShape(p, box, frost.radii, shape, [&](const QRectF& part) {
    const QRectF source(origin + (part.topLeft() - box.topLeft()) * t, part.size() * t);
    p.drawImage(part, composed_, source);
  });
  p.restore();
  // The strokes and the rim shine change only with the look and the size.
  const LiquidGlassStyle& s = frost.style;
  const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                          .arg(box.width())
                          .arg(box.height())
                          .arg(dpr)
                          .arg(s.highlight)
                          .arg(s.rimWidth)
                          .arg(s.shade)
                          .arg(s.shadeAltOrShade())
                          .arg(frost.radii.topLeft)
                          .arg(frost.rim ? QStringLiteral("%1,%2").arg(frost.rim->shine).arg(frost.radii.bottomRight) : QString());
  if (key != strokesKey_ || strokes_.isNull()) {
    strokesKey_ = key;
    strokes_ = QImage((box.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    strokes_.setDevicePixelRatio(dpr);
    strokes_.fill(Qt::transparent);
    QPainter sp(&strokes_);
    GlassFrostPane local = frost;
    local.rect = QRectF(QPointF(0, 0), box.size());
    paintFrostStrokes(sp, local);
  }
  p.drawImage(box.topLeft(), strokes_);
}

void LiquidGlass::paintEvent(QPaintEvent*) {
  selfDirty_ = false;
  lastDrawn_ = Drawn::nothing;
  const QRectF box = paneRect();
  if (box.width() <= 0 || box.height() <= 0) return;
  if (glassSuspensionDepth() > 0) return;
  if (clipper_ && (!outline_ || outlineSize_ != box.size())) {
    const QPainterPath path = clipper_(box.size());
    outline_ = path;
    outlineSize_ = box.size();
    profile_ = liquidGlassProfile(path, QPointF(box.width() / 2.0, box.height() / 2.0));
  }
  std::optional<QPainterPath> outline;
  if (goo_) outline = goo_->path.translated(box.topLeft());
  else if (clipper_) outline = outline_->translated(box.topLeft());
  GlassFrostPane frost{paneRect(), outline ? shapes::CornerRadii{} : resolvedRadii(), outline, style_, rim_};
  const QPainterPath shape = glassPaneShape(frost.rect, frost.radii, outline);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!outline && !hold_) paintShadows(p, shape, p.device()->devicePixelRatioF());
  LiquidGlassHost* host = LiquidGlassHost::hostOf(this);
  const double dpr = p.device()->devicePixelRatioF();
  const GlassCapture* capture = host ? host->captureFor(this, dpr) : nullptr;
  if (host && !capture) {
    // Placed by no capture (outside the host, or empty): nothing this frame.
  } else if (!capture) {
    paintPlainFrost(p, frost);
    lastDrawn_ = Drawn::plainFrost;
  } else {
    const GlassPlacement& place = capture->placement;
    const double t = place.texels;
    const QRectF source((capture->device.topLeft() - place.region.topLeft()) * t, capture->device.size() * t);
    QImage programmed;
    if (GlassProgram::request(this)) {
      GlassCaptureBlock block;
      block.main = glassSampling(QRectF(QPointF(0, 0), box.size()), 1, 1, capture->device.left(), capture->device.top(),
                                 place.region, QRectF(QPointF(0, 0), QSizeF(capture->blurred.size())), t);
      block.devicePixel = 1.0 / dpr;
      block.blurTexels = place.blurTexels;
      block.veil = capture->currentVeil();
      GlassPaneGeometry geometryNow = paneGeometry();
      geometryNow.rect = QRectF(QPointF(0, 0), box.size());
      geometryNow.glow.origin -= box.topLeft();
      programmed = GlassProgram::draw(capture->blurred, geometryNow, block, capture->style, shape, dpr);
    }
    if (!programmed.isNull()) {
      p.save();
      p.setClipPath(shape);
      p.drawImage(paneRect(), programmed);
      p.restore();
      lastDrawn_ = Drawn::program;
    } else {
      if (!capture->hazePlacement && !outline) {
        paintComposedFrost(p, *capture, frost, shape, dpr);
      } else {
        QRectF hazeSource;
        if (capture->hazePlacement) {
          const double ht = capture->hazePlacement->texels;
          hazeSource = QRectF((capture->device.topLeft() - capture->hazePlacement->region.topLeft()) * ht,
                              capture->device.size() * ht);
        }
        paintFrostOverCapture(p, frost, capture->frosted, source,
                              capture->hazePlacement ? &capture->hazeFrosted : nullptr, hazeSource,
                              capture->hazePlacement ? capture->style.haze : 0.0, capture->currentVeil());
      }
      lastDrawn_ = Drawn::frostOverCapture;
    }
  }
  if (!outline && hold_) paintShadows(p, shape, dpr);
  const LiquidGlassGlow glow = resolvedGlow();
  if (glow.strength > 0) {
    QRadialGradient g(glow.origin, std::max(1.0, glow.radius));
    g.setColorAt(0, QColor::fromRgbF(1, 1, 1, static_cast<float>(std::clamp(glow.strength, 0.0, 1.0))));
    g.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    drawInShape(p, box, outline ? std::nullopt : std::optional(resolvedRadii()), shape,
                [&](const QRectF& part) { p.fillRect(part, g); });
  }
}

void LiquidGlass::mousePressEvent(QMouseEvent* event) {
  pointer_ = event->position();
  if (press() > 0) markSelfDirty();
  QWidget::mousePressEvent(event);
}
void LiquidGlass::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position();
  if (press() > 0) markSelfDirty();
  QWidget::mouseMoveEvent(event);
}
void LiquidGlass::mouseReleaseEvent(QMouseEvent* event) {
  if (press() == 0) pointer_.reset();
  QWidget::mouseReleaseEvent(event);
}

// ---- Fade and veil -------------------------------------------------------------------------

LiquidGlassFade::LiquidGlassFade(QWidget* parent) : QWidget(parent) {}

void LiquidGlassFade::setOpacity(double opacity) {
  const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  if (alpha == alpha_ && (graphicsEffect() != nullptr) == (alpha != 255)) return;
  const bool wasVisible = alpha_ != 0;
  alpha_ = alpha;
  if (alpha == 255) {
    setGraphicsEffect(nullptr);
  } else {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha / 255.0);
  }
  // Children take no input while the fade hides them.
  if (wasVisible != (alpha != 0)) setAttribute(Qt::WA_TransparentForMouseEvents, alpha == 0);
  update();
}

LiquidGlassVeil::LiquidGlassVeil(QWidget* parent) : QWidget(parent) {}

void LiquidGlassVeil::setColor(std::optional<Color> color) {
  if (color_ == color) return;
  color_ = color;
  selfDirty_ = true;
  update();
  if (auto* host = LiquidGlassHost::hostOf(this)) host->veilChanged(this);
}

void LiquidGlassVeil::paintEvent(QPaintEvent*) {
  selfDirty_ = false;
  if (!color_ || color_->a <= 0) return;
  QPainter p(this);
  p.fillRect(rect(), color_->toQColor());
}

}  // namespace orvia
