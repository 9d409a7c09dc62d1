/*
 * Paints frosted glass by replaying the widgets behind a pane into an image, blurring it and
 * drawing it inside the pane's shape. LiquidGlass gathers style, shape and glow for its
 * LiquidGlassPane, which asks the outermost enabled LiquidGlassHost for a capture and draws it
 * with the glass program, or on the CPU when that yields no image. The host filters paint events
 * and advances a content generation that outdates captures; draw stamps do the same for panes seen
 * through other panes. Counters and replay pointers are unguarded globals, so everything must run
 * on one thread.
 */
#include "orvia_ui/glass/liquid_glass.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/glass/glass_program.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/frost.h"
#include "orvia_ui/runtime/painted_ratio.h"
#include "orvia_ui/runtime/scope.h"

namespace orvia {

namespace {
// The runtime's frame-budget answer for the CPU frost: capture at a quarter of the device
// resolution (see bench/bench_kit_frames and bench/bench_glass_frames).
constexpr int kCpuFrostFactor = 4;
// Grows with each new capture and each release, in all hosts together, so a capture's number can
// be compared with the number at which its host last released its panes.
int g_generation = 0;
// A depth and not a flag, so nested suspensions work: panes draw again only when each raise has
// been matched by a lower.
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
// With no settings above the widget the quality is ultra, although of() answers false for the same
// widget.
LiquidGlassQuality LiquidGlassScope::qualityOf(const QWidget* widget) {
  const auto* found = Scope<LiquidGlassSettings>::find(widget);
  return found ? found->quality : LiquidGlassQuality::ultra;
}

const void* LiquidGlassGroup::sharedTag() {
  // Only the address matters: it is unique in the process and never null, and null is what of()
  // returns for a widget without a group.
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

// Lays the even veils over each other in the order they were met, skipping destroyed, colourless
// and fully transparent ones. It reads the live widgets at each call, which is what lets a veil
// change colour without a new capture.
Color GlassCapture::currentVeil() const {
  Color under;
  for (const auto& widget : evenVeils) {
    const auto* veil = dynamic_cast<const LiquidGlassVeil*>(widget.data());
    if (!veil || !veil->color() || veil->color()->a <= 0) continue;
    const Color c = *veil->color();
    // Source-over on unpremultiplied colours: white at alpha 0.5 over black at 0.5 gives alpha 0.5
    // + 0.5 * 0.5 = 0.75 and channels of 0.5 / 0.75 = 0.67. The divisor cannot be 0, because c.a
    // is above 0 here.
    const double a = c.a + under.a * (1 - c.a);
    under = Color{a, (c.r * c.a + under.r * under.a * (1 - c.a)) / a, (c.g * c.a + under.g * under.a * (1 - c.a)) / a,
                  (c.b * c.a + under.b * under.a * (1 - c.a)) / a};
  }
  return under;
}

// ---- Host ----------------------------------------------------------------------------------

namespace {
// While a host replays the backdrop of one pane, the other panes draw their glass from what
// they already hold (earlier panes are captured first and show in later panes' backdrops).
const LiquidGlassPane* g_replayTarget = nullptr;
// Where panes drawn during a replay enter themselves with their draw stamp; it points at the
// `beneath` list of the pane being captured and is null outside a replay.
std::vector<std::pair<const LiquidGlassPane*, int>>* g_replayBeneath = nullptr;

// `render` puts the top-left of the source region at the target offset: keep it in place, and
// move the node's origin onto a whole texel so a still scene captures the same at any position.
void renderPart(QPainter& painter, QWidget* node, const QRect& nodeRect, const QRect& area, QWidget::RenderFlags flags,
                double texels) {
  // The wanted area in the node's own coordinates, cut to the node: for a node at (100, 50), an
  // area at (90, 40) of 60 by 60 starts at (-10, -10) and leaves (0, 0) with 50 by 50.
  const QRect source = area.translated(-nodeRect.topLeft()).intersected(node->rect());
  if (source.isEmpty()) return;
  painter.save();
  const QPointF shift = glassWholeTexelShift(QTransform::fromTranslate(nodeRect.left(), nodeRect.top()), texels);
  painter.translate(QPointF(nodeRect.topLeft()) + shift);
  node->render(&painter, source.topLeft(), QRegion(source), flags);
  painter.restore();
}
}  // namespace

// The host filters its own events too, so its own painting counts as backdrop like that of its
// descendants.
LiquidGlassHost::LiquidGlassHost(QWidget* parent) : QWidget(parent) { watchTree(this); }

// Panes may outlive the host, so their raw pointers to it have to be cleared.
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
  // Captures numbered up to this value are out of date for this host; captureFor and
  // captureIsCurrent both demand a higher number.
  releasedAt_ = g_generation;
  for (auto* pane : panes_) {
    pane->capture_ = GlassCapture{};
    pane->host_ = nullptr;
  }
  panes_.clear();
}

// Called when a pane leaves the host. Captures that contain its glass go stale and their owners
// repaint, because the `beneath` lists hold raw pointers that must not be followed once the pane
// is gone.
void LiquidGlassHost::forgetPane(LiquidGlassPane* pane) {
  std::erase(panes_, pane);
  for (auto* other : panes_) {
    for (const auto& [under, stamp] : other->capture_.beneath)
      if (under == pane) other->capture_.stale = true;
    if (other->capture_.stale) other->owner_->update();
  }
}

// Passes a changed look on to the panes that show it: a capture that recorded stamp 3 goes stale
// once the pane stands at 4. The stale test keeps a waiting owner from being asked again, and its
// repaint may in turn raise its own stamp and reach the panes above it.
void LiquidGlassHost::paneRedrawn(const LiquidGlassPane* pane) {
  for (auto* other : panes_) {
    if (other == pane) continue;
    for (const auto& [under, stamp] : other->capture_.beneath) {
      if (under == pane && stamp != pane->drawnStamp_ && !other->capture_.stale) {
        other->capture_.stale = true;
        other->owner_->update();
      }
    }
  }
}

// Membership is tested before the stamp is read, since a recorded pane may have been destroyed and
// its pointer may then only be compared.
bool LiquidGlassHost::beneathCurrent(const GlassCapture& capture) const {
  for (const auto& [under, stamp] : capture.beneath) {
    if (std::find(panes_.begin(), panes_.end(), under) == panes_.end() || under->drawnStamp_ != stamp) return false;
  }
  return true;
}

bool LiquidGlassHost::ownsPanes(const QWidget* widget) const {
  return std::any_of(panes_.begin(), panes_.end(), [widget](const LiquidGlassPane* pane) { return pane->owner_ == widget; });
}

void LiquidGlassHost::veilChanged(LiquidGlassVeil* veil) {
  std::erase_if(veils_, [](const QPointer<LiquidGlassVeil>& v) { return v.isNull(); });
  if (std::find(veils_.begin(), veils_.end(), veil) == veils_.end()) veils_.emplace_back(veil);
  // A veil handed over as a colour needs only a repaint, because its colour is read while drawing.
  // A veil painted into some capture needs new pixels, so the content generation goes up as well.
  bool baked = false;
  for (const auto* pane : panes_)
    if (pane->capture_.veilPainted) baked = true;
  if (baked) ++contentGeneration_;
  for (auto* pane : panes_) pane->owner_->update();
}

// Does not stop at the first match: with two enabled hosts above the widget the outer one wins,
// and with the outer one disabled the inner one does. A disabled host is passed over as if it were
// a plain widget.
LiquidGlassHost* LiquidGlassHost::hostOf(const QWidget* widget) {
  LiquidGlassHost* outer = nullptr;
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* host = dynamic_cast<LiquidGlassHost*>(w); host && host->enabled_) outer = host;
  }
  return outer;
}

// Recurses because an added widget may bring a whole subtree with it. Installing the filter again
// on an object does not double it, so meeting a widget twice does no harm.
void LiquidGlassHost::watchTree(QObject* object) {
  object->installEventFilter(this);
  for (QObject* child : object->children())
    if (child->isWidgetType()) watchTree(child);
}

void LiquidGlassHost::childEvent(QChildEvent* event) {
  if (event->added() && event->child()->isWidgetType()) watchTree(event->child());
  QWidget::childEvent(event);
}

// Notes when something behind a captured pane repaints; it never consumes an event. It only
// advances contentGeneration_, and a pane finds the difference at its next paint. Paints caused by
// a replay are ignored through capturing_, or each capture would outdate itself.
bool LiquidGlassHost::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    auto* child = static_cast<QChildEvent*>(event)->child();
    // The event can arrive while the child is still being constructed, so nothing beyond its
    // widget flag is relied on.
    if (child->isWidgetType()) watchTree(child);
  } else if (event->type() == QEvent::Paint && !capturing_ && enabled_) {
    auto* widget = static_cast<QWidget*>(watched);
    QPoint offset;
    QWidget* w = widget;
    // Adds up positions on the way to the host. If the loop runs out of parents, w is null and the
    // widget is no longer below this host.
    for (; w && w != this; w = w->parentWidget()) offset += w->pos();
    if (!w) {
      // Moved out of this host (a web view's render widget goes on to the next view): its
      // paints are no longer ours, and it cannot be placed in the host.
      widget->removeEventFilter(this);
      return QWidget::eventFilter(watched, event);
    }
    // Only what is painted under a captured pane can change a pane's look (most paints are
    // not: they need no closer look).
    const QRegion painted = static_cast<QPaintEvent*>(event)->region().translated(offset);
    QRegion captured;
    // Uses the captured region and not the pane's rectangle, because whatever lies in that region
    // enters the blur. Panes with a negative generation hold no capture.
    for (const auto* pane : panes_) {
      if (pane->capture_.generation >= 0) captured += pane->capture_.placement.region.toAlignedRect();
    }
    if (!captured.intersects(painted)) return QWidget::eventFilter(watched, event);
    // What panes' owners paint (and their children) lies over their glass, never behind it.
    bool onGlass = false;
    for (w = widget; w && w != this; w = w->parentWidget())
      if (dynamic_cast<LiquidGlass*>(w) || dynamic_cast<LiquidGlassVeil*>(w) || ownsPanes(w)) onGlass = true;
    if (!onGlass) {
      // A repaint that only redraws what lies under a pane that repaints itself is no change.
      QRegion own;
      // The filter runs before the paint is delivered and a backdrop paints before the pane on top
      // of it, so selfDirty_ is still set here; the pane clears it in its own paintEvent. For a
      // pane 40 wide that moved from x 0 to x 10, both 0 to 40 and 10 to 50 count as its own.
      for (const auto* pane : panes_) {
        if (pane->capture_.generation < 0) continue;
        if (auto* glass = dynamic_cast<LiquidGlass*>(pane->owner_); glass && glass->selfDirty_) {
          // A moved pane uncovers where it was: that is redrawn unchanged too.
          own += QRect(glass->mapTo(this, QPoint()), glass->size());
          const QRect was = glass->paintedInWindow_;
          // The old place was stored in window coordinates, so it means something only while the
          // pane is still in the host's window.
          if (!was.isEmpty() && glass->window() == window()) own += QRect(mapFrom(window(), was.topLeft()), was.size());
        }
      }
      for (const auto& veil : veils_)
        if (veil && veil->selfDirty_) own += QRect(veil->mapTo(this, QPoint()), veil->size());
      // One uncovered spot is enough to count as a change of the backdrop.
      if (!(painted - own).isEmpty()) ++contentGeneration_;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Walks the tree depth first, in child order, which is Qt's stacking order from bottom to top, and
// stops at the target's owner. Ancestors of the owner are drawn without their children and then
// entered; other widgets are rendered whole in one call. `reached` ends all levels of the
// recursion, so nothing stacked above the pane gets into its backdrop.
void LiquidGlassHost::replayBehind(QPainter& painter, QWidget* node, const LiquidGlassPane* target, const QRect& area,
                                   double texels, bool& reached, GlassCapture& out) {
  // Explicitly hidden widgets are left out (a window being rendered before it is shown counts).
  if (reached || (node != this && node->isHidden())) return;
  const QRect nodeRect(node->mapTo(this, QPoint()), node->size());
  const bool onPath = node == this || node->isAncestorOf(target->owner_);
  if (!onPath && !nodeRect.intersects(area)) return;
  // A fully faded subtree adds nothing to the backdrop, but it must still be entered when the
  // target itself lies in it.
  if (auto* fade = dynamic_cast<LiquidGlassFade*>(node); fade && fade->alpha() == 0 && !onPath) return;
  if (auto* veil = dynamic_cast<LiquidGlassVeil*>(node)) {
    const auto colour = veil->color();
    if (colour && colour->a > 0) {
      // The veil has to cover the whole captured area: for an area from x 100 to 200, a veil from
      // 0 to 300 is even, while one starting at 150 is painted into the image.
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
    // Leaving out DrawWindowBackground keeps the unpainted parts of the widget transparent, so
    // what was replayed before it stays visible there.
    renderPart(painter, node, nodeRect, area, QWidget::DrawChildren, texels);
    return;
  } else if (node != this || testAttribute(Qt::WA_StyledBackground) || autoFillBackground()) {
    flushVeil(painter, area, out);
    renderPart(painter, node, nodeRect, area, QWidget::RenderFlags(), texels);
  }
  for (QObject* child : node->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Child windows such as dialogs have their own surface and are never part of the backdrop.
    if (!w || w->isWindow()) continue;
    if (w == target->owner_) {
      // Panes that the same owner painted before the target lie behind it.
      const QRect ownerRect(w->mapTo(this, QPoint()), w->size());
      // panes_ is in order of first capture, so stopping at the target leaves those of the owner's
      // panes that were captured before it.
      for (auto* earlier : panes_) {
        if (earlier == target) break;
        if (earlier->owner_ != w) continue;
        flushVeil(painter, area, out);
        painter.save();
        painter.translate(QPointF(ownerRect.topLeft()) +
                          glassWholeTexelShift(QTransform::fromTranslate(ownerRect.left(), ownerRect.top()), texels));
        // Given its own stored values, so the comparison in the replay branch of paint() holds and
        // the pane draws what it already has.
        earlier->paint(painter, earlier->rect_, earlier->shape_, earlier->style_, earlier->options_);
        painter.restore();
      }
      reached = true;
      return;
    }
    replayBehind(painter, w, target, area, texels, reached, out);
    if (reached) return;
  }
}

// Must run before anything is drawn into the replay, or a veil would end up over content that
// covers it. Afterwards the list is empty, so the veils left at the end of a replay are those with
// nothing drawn above them.
void LiquidGlassHost::flushVeil(QPainter& painter, const QRect& area, GlassCapture& out) {
  // Content drawn after an even veil lies over it: the veil goes into the capture first.
  const Color veil = out.currentVeil();
  if (!out.evenVeils.empty()) out.veilPainted = true;
  out.evenVeils.clear();
  if (veil.a > 0) painter.fillRect(area, veil.toQColor());
}

// Replays the backdrop of one region into an image, shrinks it if the placement asks for that, and
// blurs it. The veils it met are left in lastVeils_ and lastVeilPainted_, where the next call
// overwrites them.
bool LiquidGlassHost::captureInto(LiquidGlassPane* pane, const GlassPlacement& place, double dpr, QImage& blurred) {
  const QRect area = place.region.toAlignedRect();
  // Rounded up so that the region's edge is not cut off: 33.5 units at a ratio of 1.5 are 50.25
  // pixels and give an image 51 wide.
  QImage raw(QSize(static_cast<int>(std::ceil(place.region.width() * dpr)),
                   static_cast<int>(std::ceil(place.region.height() * dpr))),
             QImage::Format_ARGB32_Premultiplied);
  raw.fill(Qt::transparent);
  GlassCapture scratch;
  {
    // The inner block ends the painter and restores the replay state before the pixels are read.
    QPainter painter(&raw);
    painter.scale(dpr, dpr);
    painter.translate(-place.region.topLeft());
    bool reached = false;
    // Sets the replay globals and puts the former values back when the block is left. While they
    // are set, panes take the replay branch in paint() instead of asking for captures of their
    // own.
    struct Replaying {
      LiquidGlassHost* host;
      const LiquidGlassPane* target = g_replayTarget;
      std::vector<std::pair<const LiquidGlassPane*, int>>* beneath = g_replayBeneath;
      Replaying(LiquidGlassHost* h, LiquidGlassPane* pane) : host(h) {
        g_replayTarget = pane;
        g_replayBeneath = &pane->capture_.beneath;
        host->capturing_ = true;
      }
      ~Replaying() {
        g_replayTarget = target;
        g_replayBeneath = beneath;
        host->capturing_ = false;
      }
    } replaying(this, pane);
    replayBehind(painter, this, pane, area, place.texels, reached, scratch);
    lastVeils_ = scratch.evenVeils;
    lastVeilPainted_ = scratch.veilPainted;
  }
  // Shrinking first leaves the blur fewer pixels: a factor of 4 leaves a sixteenth of them. Three
  // box passes then come close to a Gaussian blur.
  blurred = place.factor > 1 ? downsampleBox(raw, place.factor) : raw;
  boxBlur(blurred, glassBoxRadiusFor(place.sigma), 3);
  return true;
}

// Returns the pane's capture, kept if possible and made anew if not, and enters the pane in
// panes_. There are three outcomes: nothing changed and the capture is returned as it is; a held
// pane moved within its captured region and only its position is updated; or the backdrop is
// replayed. Null means that there is nothing to draw from. The pointer refers to the pane's own
// capture_ and stays valid only as long as that is not reset.
const GlassCapture* LiquidGlassHost::captureFor(LiquidGlassPane* pane, double dpr) {
  if (!enabled_ || !pane) return nullptr;
  if (std::find(panes_.begin(), panes_.end(), pane) == panes_.end()) panes_.push_back(pane);
  pane->host_ = this;
  const LiquidGlassQuality quality = LiquidGlassScope::qualityOf(this);
  const QPointF ownerOffset(pane->owner_->mapTo(this, QPoint()));
  const QRectF device = pane->rect_.translated(ownerOffset);
  const LiquidGlassStyle style = glassCaptureStyle(pane->style_, quality, pane->options_.steadyFrost, 1.0);
  const auto& hold = pane->options_.hold;
  GlassCapture& c = pane->capture_;
  // Everything that decides the pixels except the position, which is compared separately so that a
  // held pane may move. The style compared is the one adapted for capturing, not the pane's raw
  // style.
  const bool same = c.generation > releasedAt_ && !c.stale && c.contentGeneration == contentGeneration_ &&
                    c.style == style && c.devicePixelRatio == dpr && c.quality == quality && c.hold == hold &&
                    beneathCurrent(c);
  // A null image here records that no placement was found, so the same input is not tried again on
  // each paint.
  if (same && c.device == device) return c.blurred.isNull() ? nullptr : &c;
  GlassPlacementInput in;
  in.device = device;
  if (hold) in.hold = hold->translated(ownerOffset);
  in.bounds = QRectF(rect());
  in.devicePixelRatio = dpr;
  if (GlassProgram::available()) in.holdFrost = pane->options_.holdFrost;
  else in.minimumFactor = kCpuFrostFactor;
  const bool reusable = same && hold && !c.blurred.isNull();
  if (reusable) in.previous = c.placement;
  const auto place = placeGlassCapture(in, style);
  // With equal region, texel size, sigma and scale the held pixels fit the new position too. The
  // generation stays the same, so the composed frost that is keyed on it also survives the move.
  if (reusable && place && place->region == c.placement.region && place->texelSize == c.placement.texelSize &&
      place->sigma == c.placement.sigma && place->texels == c.placement.texels) {
    // A held pane moving inside what it captured keeps the capture.
    c.device = device;
    c.placement.reach = place->reach;
    return &c;
  }
  ++g_generation;
  // Reset before the replay and not after it, because captureInto adds the panes it meets to the
  // `beneath` list of this very object.
  c = GlassCapture{};
  c.generation = g_generation;
  c.contentGeneration = contentGeneration_;
  c.device = device;
  c.style = style;
  c.devicePixelRatio = dpr;
  c.quality = quality;
  c.hold = hold;
  if (!place) return nullptr;
  c.placement = *place;
  ++captureCount_;
  captureInto(pane, *place, dpr, c.blurred);
  // Taken over now, since the haze capture below writes the same two members again.
  c.evenVeils = lastVeils_;
  c.veilPainted = lastVeilPainted_;
  // `blurred` stays without saturation and brightness, as the glass program is given it together
  // with the style. The CPU paths draw from this adjusted copy.
  c.frosted = c.blurred.copy();
  applyGlassOptics(c.frosted, style.saturation, style.brightness);
  if (style.haze > 0) {
    // The haze has its own placement and therefore its own image. The previous placement belongs
    // to the main capture and must not steer this one.
    in.hazy = true;
    in.previous.reset();
    if (const auto hazy = placeGlassCapture(in, style)) {
      c.hazePlacement = *hazy;
      captureInto(pane, *hazy, dpr, c.hazeFrosted);
      applyGlassOptics(c.hazeFrosted, style.saturation, style.brightness);
    }
  }
  return &c;
}

// ---- Pane painter --------------------------------------------------------------------------

namespace {
// Fills `box` through `fill`, clipped to the pane's shape; for a corner pane only the strips
// holding the corners go through the path clip (the costly part), the band between is a rectangle.
void drawInShape(QPainter& p, const QRectF& box, const std::optional<shapes::CornerRadii>& radii, const QPainterPath& shape,
                 const std::function<void(const QRectF&)>& fill) {
  // A box 100 high with radii of 12 gets two clipped strips of 12 and a plain band of 76. Without
  // radii `top` is the full height, so the whole box goes through the clip, as it does for a pill
  // 40 high with radii of 20.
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

// Limits each radius to half the shorter side: in a box of 100 by 30 a radius of 20 becomes 15,
// and a negative one becomes 0. The size must not be negative, or the range given to std::clamp is
// reversed.
shapes::CornerRadii clampedRadii(const shapes::CornerRadii& r, const QSizeF& size) {
  const double cap = std::min(size.width(), size.height()) / 2;
  const auto clamp = [cap](double v) { return std::clamp(v, 0.0, cap); };
  return {clamp(r.topLeft), clamp(r.topRight), clamp(r.bottomLeft), clamp(r.bottomRight)};
}
}  // namespace

LiquidGlassPane::LiquidGlassPane(QWidget* owner) : owner_(owner) {}

LiquidGlassPane::~LiquidGlassPane() { dispose(); }

// Leaves the host first, while host_ is still set, so that panes showing this one go stale.
// drawnStamp_ is not reset: if it started again, a stamp recorded by another pane could match by
// accident.
void LiquidGlassPane::clear() {
  if (host_) host_->forgetPane(this);
  host_ = nullptr;
  capture_ = GlassCapture{};
  composed_ = QImage();
  composedGeneration_ = -1;
  strokes_ = QImage();
  strokesKey_.clear();
  programmed_ = QImage();
  signature_ = Signature{};
  lastDrawn_ = Drawn::nothing;
}

// Withdraws the pane from the program as well, since requests are made there under this address.
void LiquidGlassPane::dispose() {
  GlassProgram::forget(this);
  clear();
}

// Asks only whether the held pixels still show the present backdrop. Rectangle and style are not
// looked at, so the replay branch in paint() compares those itself.
bool LiquidGlassPane::captureIsCurrent() const {
  return host_ && capture_.generation > host_->releasedAt_ && !capture_.stale &&
         capture_.contentGeneration == host_->contentGeneration_ && !capture_.blurred.isNull();
}

void LiquidGlassPane::paintShadows(QPainter& p, const QPainterPath& shape, const shapes::CornerRadii& radii, double dpr) {
  const auto& shadows = options_.shadows;
  if (shadows.empty()) return;
  double reach = 0;
  // An offset of (0, 4), a spread of 2 and a blur radius of 8 reach 4 + 2 + 16 = 22 units, and the
  // outer clip rectangle has to extend that far.
  for (const auto& s : shadows)
    reach = std::max(reach, std::hypot(s.offset.x(), s.offset.y()) + s.spread + 2 * s.blurRadius);
  const QRectF r = rect_;
  // Shadows never darken the inside of the pane: clip to the outside of its shape.
  QPainterPath outside;
  outside.setFillRule(Qt::OddEvenFill);
  outside.addRect(r.adjusted(-reach, -reach, reach, reach));
  outside.addPath(shape);
  for (const auto& s : shadows) {
    const QRectF moved = r.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
    p.save();
    p.setClipPath(outside, Qt::IntersectClip);
    paintBlurredShape(p, glassPaneShape(moved, radii, std::nullopt), s.color.toQColor(), s.blurRadius, dpr);
    p.restore();
  }
}

void LiquidGlassPane::paintComposedFrost(QPainter& p, const GlassCapture& capture, const GlassFrostPane& frost,
                                         const QPainterPath& shape, double dpr) {
  const Color veil = capture.currentVeil();
  // Veil and tint are laid over the frost once and kept until the capture, the veil or the text
  // option changes. The tint needs no key of its own, because it is read from capture.style, which
  // changes only together with the generation.
  if (composedGeneration_ != capture.generation || composedVeil_ != veil || composedLegible_ != options_.legibleText ||
      composed_.isNull()) {
    composed_ = capture.frosted.copy();
    layColoursOver(composed_, veil, capture.style.tint);
    if (options_.legibleText) keepTextContrast(composed_, capture.style.tint);
    composedGeneration_ = capture.generation;
    composedVeil_ = veil;
    composedLegible_ = options_.legibleText;
  }
  const QRectF box = frost.rect;
  const GlassPlacement& place = capture.placement;
  const double t = place.texels;
  // Where the pane starts inside the captured image, in texels: a pane at x 120 in a region
  // starting at x 100, at 0.5 texels per unit, starts at texel 10.
  const QPointF origin = (capture.device.topLeft() - place.region.topLeft()) * t;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  drawInShape(p, box, frost.radii, shape, [&](const QRectF& part) {
    // Each strip samples at its own distance from the box's corner, so the separately drawn parts
    // join without a seam.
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
    // At least one pixel each way, because a null image could not be painted on and would be
    // rebuilt at each paint.
    strokes_ = QImage((box.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    strokes_.setDevicePixelRatio(dpr);
    strokes_.fill(Qt::transparent);
    QPainter sp(&strokes_);
    GlassFrostPane local = frost;
    // Painted relative to the box's corner, so the same image serves after the pane has moved.
    local.rect = QRectF(QPointF(0, 0), box.size());
    paintFrostStrokes(sp, local);
  }
  p.drawImage(box.topLeft(), strokes_);
}

// Tries the glass program first and falls back to frost on the CPU. During a replay it neither
// asks the program nor changes lastDrawn_: it draws the programmed_ image left by the pane's own
// last paint, or the frost if there is none.
void LiquidGlassPane::drawGlass(QPainter& p, const GlassCapture& capture, const GlassFrostPane& frost,
                                const QPainterPath& shape, const std::optional<QPainterPath>& outline, double dpr) {
  const QRectF box = rect_;
  const GlassPlacement& place = capture.placement;
  const double t = place.texels;
  const bool replaying = g_replayTarget != nullptr;
  // The callback may come after the owner has been destroyed, hence the guarded pointer.
  if (!replaying && GlassProgram::instance().request(this, [guard = QPointer<QWidget>(owner_)] {
        if (guard) guard->update();
      })) {
    GlassCaptureBlock block;
    block.main = glassSampling(QRectF(QPointF(0, 0), box.size()), 1, 1, capture.device.left(), capture.device.top(),
                               place.region, QRectF(QPointF(0, 0), QSizeF(capture.blurred.size())), t);
    block.devicePixel = 1.0 / dpr;
    block.blurTexels = place.blurTexels;
    block.veil = capture.currentVeil();
    GlassPaneGeometry g;
    g.rect = QRectF(QPointF(0, 0), box.size());
    g.glow = options_.glow;
    // The program gets a rectangle that starts at (0, 0), so the glow's origin, the outline and
    // the shape are moved there too.
    g.glow.origin -= box.topLeft();
    g.rim = options_.rim;
    if (const auto* goo = std::get_if<LiquidGlassGoo>(&shape_)) {
      g.kind = GlassOutlineKind::goo;
      g.goo = gooUniforms(*goo);
    } else if (outline) {
      g.kind = GlassOutlineKind::outline;
      g.profile = profile_;
    } else {
      g.radii = frost.radii;
    }
    programmed_ = GlassProgram::draw(capture.blurred, g, block, capture.style, shape.translated(-box.topLeft()), dpr);
  } else if (!replaying) {
    // Dropped when the program is not to be used, or the test below would go on drawing an
    // outdated image.
    programmed_ = QImage();
  }
  if (!programmed_.isNull()) {
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    p.drawImage(box, programmed_);
    p.restore();
    if (!replaying) lastDrawn_ = Drawn::program;
    return;
  }
  // The composed image fits only corner panes without haze. Outlines and haze take the general
  // path, which mixes the images and the veil anew at each paint.
  if (!capture.hazePlacement && !outline) {
    paintComposedFrost(p, capture, frost, shape, dpr);
  } else {
    const QRectF source((capture.device.topLeft() - place.region.topLeft()) * t, capture.device.size() * t);
    QRectF hazeSource;
    if (capture.hazePlacement) {
      // The haze image covers another region at another scale, so the pane's place in it is
      // computed separately.
      const double ht = capture.hazePlacement->texels;
      hazeSource =
          QRectF((capture.device.topLeft() - capture.hazePlacement->region.topLeft()) * ht, capture.device.size() * ht);
    }
    paintFrostOverCapture(p, frost, capture.frosted, source, capture.hazePlacement ? &capture.hazeFrosted : nullptr,
                          hazeSource, capture.hazePlacement ? capture.style.haze : 0.0, capture.currentVeil());
  }
  if (!replaying) lastDrawn_ = Drawn::frostOverCapture;
}

void LiquidGlassPane::paintGlow(QPainter& p, const QPainterPath& shape, const std::optional<shapes::CornerRadii>& radii) {
  const LiquidGlassGlow& glow = options_.glow;
  if (glow.strength <= 0) return;
  QRadialGradient g(glow.origin, std::max(1.0, glow.radius));
  g.setColorAt(0, QColor::fromRgbF(1, 1, 1, static_cast<float>(std::clamp(glow.strength, 0.0, 1.0))));
  g.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
  drawInShape(p, rect_, radii, shape, [&](const QRectF& part) { p.fillRect(part, g); });
}

// Raises the draw stamp only when the capture, position, style, glow or shape differs from the
// last drawing. A repaint with the same look therefore does not make other panes capture again,
// which also lets a chain of panes come to rest.
void LiquidGlassPane::noteDrawn(const QPointF& hostOffset) {
  Signature now{capture_.generation, rect_.translated(hostOffset), style_, options_.glow, QPainterPath()};
  if (const auto* outline = std::get_if<LiquidGlassOutline>(&shape_)) now.shape = outline->path;
  else if (const auto* goo = std::get_if<LiquidGlassGoo>(&shape_)) now.shape = goo->path;
  else now.shape.addRect(QRectF(QPointF(std::get<LiquidGlassCorners>(shape_).radii.topLeft, 0), QSizeF(1, 1)));
  if (now == signature_) return;
  signature_ = now;
  ++drawnStamp_;
  if (host_) host_->paneRedrawn(this);
}

// Has two modes. In the pane's own paint it stores the arguments, gets a capture, draws and notes
// the result. While another pane's backdrop is replayed it only redraws what it holds and changes
// none of its drawing state. An empty rectangle drops everything and leaves the host; a suspension
// draws nothing but keeps the capture.
void LiquidGlassPane::paint(QPainter& p, const QRectF& rect, const LiquidGlassShape& shape, const LiquidGlassStyle& style,
                            const Options& options) {
  if (rect.width() <= 0 || rect.height() <= 0) {
    clear();
    return;
  }
  if (glassSuspensionDepth() > 0) {
    if (!g_replayTarget) lastDrawn_ = Drawn::nothing;
    return;
  }
  std::optional<shapes::CornerRadii> radii;
  std::optional<QPainterPath> outline;
  if (const auto* corners = std::get_if<LiquidGlassCorners>(&shape)) {
    radii = clampedRadii(corners->radii, rect.size());
  } else if (const auto* path = std::get_if<LiquidGlassOutline>(&shape)) {
    // Outline and goo paths arrive relative to the pane's corner and are moved into the painter's
    // coordinates here.
    outline = path->path.translated(rect.topLeft());
  } else {
    outline = std::get<LiquidGlassGoo>(shape).path.translated(rect.topLeft());
  }
  const GlassFrostPane frost{rect, radii.value_or(shapes::CornerRadii{}), outline, style, options.rim};
  const QPainterPath shapePath = glassPaneShape(frost.rect, frost.radii, outline);
  const double dpr = paintedPixelRatio(p);
  if (g_replayTarget) {
    // Drawn into another pane's backdrop from what this pane holds, when it holds it for the
    // same place; never captured from here, and never into a pane of its own group.
    const bool sameGroup = options_.group && options_.group == g_replayTarget->options_.group;
    // Drawing nothing is the answer whenever the held capture would not match this place, so an
    // outdated pane is missing from the backdrop instead of appearing wrongly in it.
    if (this == g_replayTarget || sameGroup || !captureIsCurrent() || rect != rect_ || style != style_) return;
    drawGlass(p, capture_, frost, shapePath, outline, dpr);
    paintGlow(p, shapePath, radii);
    // Recorded only after drawing, so the captured pane goes stale for panes that really are in
    // its backdrop.
    if (g_replayBeneath) g_replayBeneath->emplace_back(this, drawnStamp_);
    return;
  }
  lastDrawn_ = Drawn::nothing;
  // These members must be set before captureFor runs, as it reads the rectangle, style and options
  // from the pane and not from arguments.
  rect_ = rect;
  style_ = style;
  options_ = options;
  shape_ = shape;
  if (const auto* path = std::get_if<LiquidGlassOutline>(&shape)) {
    // The profile is computed again only for a different path. Switching to another kind of shape
    // clears profiled_, so coming back to an outline computes it afresh.
    if (!profiled_ || path->path != profiledPath_) {
      profiledPath_ = path->path;
      profiled_ = true;
      profile_ = liquidGlassProfile(path->path, QPointF(rect.width() / 2.0, rect.height() / 2.0));
      ++profileComputations_;
    }
  } else {
    profiled_ = false;
  }
  if (radii && !options.hold) paintShadows(p, shapePath, *radii, dpr);
  LiquidGlassHost* host = LiquidGlassHost::hostOf(owner_);
  // The owner may have been moved under another host, or its host may have been disabled. The
  // former host must forget the pane before the new one enters it.
  if (host_ && host_ != host) {
    host_->forgetPane(this);
    host_ = nullptr;
  }
  // No host means plain frost without a backdrop, a host without a capture means no glass in this
  // frame, and otherwise the capture is drawn.
  const GlassCapture* capture = host ? host->captureFor(this, dpr) : nullptr;
  if (host && !capture) {
    // Placed by no capture (outside the host, or empty): nothing this frame.
  } else if (!capture) {
    paintPlainFrost(p, frost);
    lastDrawn_ = Drawn::plainFrost;
  } else {
    drawGlass(p, *capture, frost, shapePath, outline, dpr);
  }
  if (options.hold) paintShadows(p, shapePath, radii.value_or(shapes::CornerRadii{}), dpr);
  paintGlow(p, shapePath, radii);
  noteDrawn(host ? QPointF(owner_->mapTo(host, QPoint())) : QPointF());
}

// ---- Pane widget ---------------------------------------------------------------------------

LiquidGlass::LiquidGlass(QWidget* parent) : QWidget(parent) { setMouseTracking(false); }

LiquidGlass::~LiquidGlass() { GlassProgram::forget(this); }

// Says that the coming repaint is the pane's own doing, so the host does not take the redrawn
// backdrop for a change. A setter that called update() alone would cause a needless capture.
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
// Functions cannot be compared, so each call counts as a change and drops the cached outline,
// which the next paint asks for again.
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

// An explicit glow replaces the press effect altogether, so the press then reads as 0. Otherwise
// the controller, once it exists, has the current value.
double LiquidGlass::press() const {
  if (glow_) return 0.0;
  return pressController_ ? pressController_->value() : pressValue_;
}

// At 0 the remembered pointer is dropped, so a later press without a mouse position glows from the
// centre.
void LiquidGlass::setPressValue(double press) {
  if (pressController_) pressController_->setValue(press);
  pressValue_ = press;
  if (press == 0) pointer_.reset();
  markSelfDirty();
}

// The controller is made on the first call, which therefore goes on even if the state is
// unchanged. Pressing takes 120 ms and releasing 360 ms, before AnimationSwitch has its say on the
// duration.
void LiquidGlass::setPressed(bool pressed) {
  if (pressed_ == pressed && pressController_) return;
  pressed_ = pressed;
  if (!pressController_) {
    pressController_ = std::make_unique<AnimationController>(FrameClock::of(this), std::chrono::milliseconds(120));
    // Starts from the value already shown, so the animation does not jump. The listener is added
    // afterwards and does not hear of this first value.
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

// Each call builds a new pane between the content and its former parent, with the style resolved
// for the given states. Without content the pane has no parent, and the caller has to take
// ownership.
LiquidGlass::Background LiquidGlass::buttonBackground(std::function<LiquidGlassStyle(const InteractionStates&)> resolver) {
  return [resolver = std::move(resolver)](const InteractionStates& states, QWidget* content) {
    auto* pane = new LiquidGlass(content ? content->parentWidget() : nullptr);
    pane->setGlassStyle(resolver(states));
    pane->setShadows({});
    pane->setSteadyFrost(false);
    pane->setPressed(states.count(InteractionState::pressed) != 0);
    if (content) {
      pane->setGeometry(content->geometry());
      content->setParent(pane);
      content->move(0, 0);
      content->show();
    }
    return pane;
  };
}

// Without radii the pane is a pill: in a box of 100 by 40 each corner gets 20.
shapes::CornerRadii LiquidGlass::resolvedRadii() const {
  const double cap = std::min(paneRect().width(), paneRect().height()) / 2;
  return clampedRadii(radii_.value_or(shapes::CornerRadii{cap, cap, cap, cap}), paneRect().size());
}

LiquidGlassGlow LiquidGlass::resolvedGlow() const {
  if (glow_) return *glow_;
  const double p = press();
  LiquidGlassGlow g;
  g.origin = pointer_.value_or(paneRect().center());
  // A pane 40 high has a base radius of about 28.3. While fading, the glow widens as the press
  // goes back: at a press of 0.5 the factor is 1 + 3 * 0.5 = 2.5 and the radius about 70.7, with a
  // strength of 0.08.
  g.radius = paneRect().height() / std::sqrt(2.0) * (1 + (fading() ? 3 * (1 - p) : 0.0));
  g.strength = 0.16 * p;
  g.spread = 0;
  return g;
}

// Chooses the shape in the same order as paintEvent: goo before clipper before corners. The
// outline's profile is worked out during painting, so it belongs to the last paint.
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
    g.profile = pane_.profile();
  } else {
    g.radii = resolvedRadii();
  }
  return g;
}

// Qt itself repaints a moved widget, so only the flag is needed for the host to recognise the
// uncovered area.
void LiquidGlass::moveEvent(QMoveEvent* event) {
  selfDirty_ = true;
  QWidget::moveEvent(event);
}

void LiquidGlass::paintEvent(QPaintEvent*) {
  selfDirty_ = false;
  // Kept for the next move, when the host needs to know which area the pane has left.
  paintedInWindow_ = QRect(mapTo(window(), QPoint()), size());
  const QRectF box = paneRect();
  // The clipper depends on the size alone, so it is called again only for a new size or after
  // setClipper.
  if (clipper_ && box.width() > 0 && box.height() > 0 && (!outline_ || outlineSize_ != box.size())) {
    outline_ = clipper_(box.size());
    outlineSize_ = box.size();
  }
  LiquidGlassShape shape = LiquidGlassCorners{resolvedRadii()};
  if (goo_) shape = *goo_;
  else if (clipper_ && outline_) shape = LiquidGlassOutline{*outline_};
  LiquidGlassPane::Options options;
  options.shadows = shadows_;
  options.group = LiquidGlassGroup::of(this);
  options.hold = hold_ ? std::optional(hold_->translated(box.topLeft())) : std::nullopt;
  options.holdFrost = holdFrost_;
  options.steadyFrost = steadyFrost_;
  options.rim = rim_;
  options.glow = resolvedGlow();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  pane_.paint(p, box, shape, style_, options);
}

// The position is stored even before the press has begun, so the glow starts under the pointer. A
// repaint is needed only while some glow is visible.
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
  // While the press is still fading the pointer is kept, so the glow dies away where it was; the
  // controller's listener drops it on reaching 0.
  if (press() == 0) pointer_.reset();
  QWidget::mouseReleaseEvent(event);
}

// ---- Fade and veil -------------------------------------------------------------------------

LiquidGlassFade::LiquidGlassFade(QWidget* parent) : QWidget(parent) {}

// Works in 255 steps: 0.5 becomes 128 and 0.001 becomes 0, so changes too small to matter are
// ignored. The second half of the early return makes sure that an effect is present exactly when
// the alpha is below 255.
void LiquidGlassFade::setOpacity(double opacity) {
  const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  if (alpha == alpha_ && (graphicsEffect() != nullptr) == (alpha != 255)) return;
  const bool wasVisible = alpha_ != 0;
  alpha_ = alpha;
  if (alpha == 255) {
    // Removing the effect also deletes it, and an opaque widget then paints directly instead of
    // through an off-screen image.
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

// The painter's counterpart to setOpacity, multiplied with the opacity already set: 0.5 and an
// alpha of 128 give about 0.25. It applies to each drawing call, so overlapping shapes show
// through one another, unlike with the effect.
void LiquidGlassFade::push(QPainter& painter, const QPointF& offset, int alpha,
                           const std::function<void(QPainter&)>& paint) {
  if (alpha <= 0) return;
  painter.save();
  painter.translate(offset);
  painter.setOpacity(painter.opacity() * std::min(alpha, 255) / 255.0);
  paint(painter);
  painter.restore();
}

LiquidGlassVeil::LiquidGlassVeil(QWidget* parent) : QWidget(parent) {}

void LiquidGlassVeil::setColor(std::optional<Color> color) {
  if (color_ == color) return;
  color_ = color;
  // Set before the repaint is requested, so the host's filter does not count the veil's area as
  // changed content. Whether a new capture is needed is decided in veilChanged.
  selfDirty_ = true;
  update();
  if (auto* host = LiquidGlassHost::hostOf(this)) host->veilChanged(this);
}

void LiquidGlassVeil::paintEvent(QPaintEvent*) {
  // Cleared even when there is nothing to draw, or later changes behind the veil would go on being
  // taken for its own repaint.
  selfDirty_ = false;
  if (!color_ || color_->a <= 0) return;
  QPainter p(this);
  p.fillRect(rect(), color_->toQColor());
}

}  // namespace orvia
