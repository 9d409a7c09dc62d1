/*
 * Runs a modal sheet on two values: the route's presentation, an animation from 0 (out) to 1 (in),
 * and the height held by the sheet model. Drags and wheel steps on the surface go to the model,
 * whose change notice runs relayout(), which settles the content height and ends in place(). There
 * both values, and those of a sheet above, become the surface's rectangle, its corner radius and
 * the mask on the page below. A release that closes comes back from the model through
 * closeSheet(), which leaves its velocity for startPop().
 */
#include "orvia_ui/sheets/snap_sheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/sheets/sheet_clip.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {
// Presentation units, not pixels: on a sheet 450 px high, 0.001 is 0.45 px.
constexpr double kPresentTolX = 0.001;
constexpr double kPresentTolV = 0.02;
constexpr quint64 kWheelGapMs = 500;
}  // namespace

// Route -----------------------------------------------------------------------------------

SnapSheetRoute::SnapSheetRoute(ContentBuilder builder, QColor barrierColor, QString barrierLabel,
                               SnapSheetOptions options)
    : SheetCoverRoute(
          [this](QWidget* parent) {
            // Surfaces inside a sheet take the elevated colours (one step up in dark schemes).
            auto* elevated = new ElevatedSurfaceTheme(parent);
            // The viewport's constructor reads the route's options_ and content_, which are
            // initialised after the base class that takes this lambda, so the lambda may run only
            // once the route is fully constructed.
            auto* v = new SnapSheetViewport(this, elevated);
            elevated->setChild(v);
            viewport_ = v;
            return elevated;
          },
          kDuration, kDuration, barrierColor, std::move(barrierLabel)),
      content_(std::move(builder)), options_(std::move(options)) {}

SnapSheetRoute::~SnapSheetRoute() = default;

SnapSheetViewport* SnapSheetRoute::viewport() const { return viewport_; }
// Null until the page is built and again once the viewport is deleted, so callers test it.
SheetModel* SnapSheetRoute::model() const { return viewport_ ? &viewport_->model() : nullptr; }

QColor SnapSheetRoute::effectiveBarrierColor() const {
  QColor c = barrierColor();
  // The sheet below paints a scrim of its own, so this one is thinned: an alpha of 0.5 becomes
  // 0.3.
  if (previousSheet()) c.setAlphaF(c.alphaF() * 0.6f);
  return c;
}

double SnapSheetRoute::coverReach() const {
  auto* above = dynamic_cast<SnapSheetRoute*>(next());
  return above && above->model() ? above->model()->reach() : 0.0;
}

RouteBox* SnapSheetRoute::createBox(QWidget* host) { return new RouteBox(this, host); }

// The spring counts from its target: going from 0.4 to 1 it starts at offset -0.6. sheetLaunch()
// drops a velocity that points away from the target and caps one towards it, so this critically
// damped spring does not run past the end.
std::unique_ptr<Simulation> SnapSheetRoute::presentationTo(double target, double velocity) const {
  const double current = animation().value();
  const SheetLaunch l = sheetLaunch(false, target - current, velocity);
  return std::make_unique<SheetSpring>(l.damping, target, current - target, l.velocity, kPresentTolX, kPresentTolV);
}

RouteFuture<bool> SnapSheetRoute::startPush() {
  closing_ = false;
  return animation().animateWith(presentationTo(1.0, 0.0), 1.0, true);
}

// Setting closing_ first makes the model refuse drags and leave its overhang alone while the sheet
// slides out; stop() freezes a height that is still settling. The release velocity is taken once
// and reset, so a later pop without a drag starts from rest.
void SnapSheetRoute::startPop() {
  closing_ = true;
  if (SheetModel* m = model()) m->stop();
  const double v = std::exchange(releaseVelocity_, 0.0);
  animation().animateWith(presentationTo(0.0, v), 0.0, false);
}

void SnapSheetRoute::dragPresentation(double value) { animation().setValue(value); }

void SnapSheetRoute::restorePresentation(double velocity) {
  animation().animateWith(presentationTo(1.0, velocity), 1.0, true);
}

void SnapSheetRoute::closeSheet(double velocity) {
  // A refused dismissal leaves the sheet springing back to full presentation.
  restorePresentation(0.0);
  // Stored before dismiss(), because startPop() reads it and may run inside that call; its closing
  // spring then replaces the one started above.
  releaseVelocity_ = velocity;
  if (navigator()) {
    FrameClock& clock = navigator()->clock();
    QPointer<SnapSheetViewport> v = viewport_;
    // A velocity that no pop has taken by the end of the frame is cleared, or it would speed up a
    // later, unrelated close. The check on the viewport keeps the callback off a route whose page
    // is gone.
    clock.addPostFrameCallback([this, v]() {
      if (v) releaseVelocity_ = 0;
    });
    clock.scheduleFrame();
  }
  dismiss();
}

void SnapSheetRoute::refresh() {
  Route::refresh();
  if (viewport_) viewport_->place();
  // place() of the sheet below reads this route's animation value and reach, so it has to run on
  // each refresh to move back in step.
  if (auto* below = previousSheet(); below && below->viewport()) below->viewport()->place();
}

// Surface ---------------------------------------------------------------------------------

QPainterPath sheetShapeOf(QRectF r, SheetRadius radius) {
  return AppShape::vertical(radius.top, radius.bottom).toPath(r);
}


SnapSheetSurface::SnapSheetSurface(SnapSheetViewport* viewport, QWidget* parent)
    : QWidget(parent), viewport_(viewport) {
  // The content is cut to the sheet's rounded shape when painted.
  clip_ = new SheetShapeClip([this](const QRectF& bounds) { return sheetShapeOf(bounds, radius_); }, this);
  setGraphicsEffect(clip_);
}

// radius_ is stored before shapeChanged() because the clip's callback reads it to build the new
// path.
void SnapSheetSurface::setRadius(SheetRadius radius) {
  if (radius == radius_) return;
  radius_ = radius;
  clip_->shapeChanged();
  update();
}

void SnapSheetSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
  p.setPen(Qt::NoPen);
  p.setBrush(colorOf(SurfaceLevel::page, theme->colorScheme()).toQColor());
  p.drawPath(sheetShapeOf(QRectF(rect()), radius_));
  p.setBrush(theme->colorScheme().onSurfaceVariant.toQColor());
  p.drawRoundedRect(SheetDragHandle::barRect(width()), 2, 2);
}

// A press only arms the drag. fingerDown() fixes the scale by which the model converts pointer
// distances until the next press.
void SnapSheetSurface::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  dragging_ = false;
  pressAt_ = lastAt_ = e->globalPosition();
  tracker_.reset();
  tracker_.addPosition(milliseconds(qint64(e->timestamp())), e->globalPosition());
  viewport_->model().fingerDown();
}

void SnapSheetSurface::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return;
  tracker_.addPosition(milliseconds(qint64(e->timestamp())), e->globalPosition());
  if (!dragging_) {
    if (std::abs(e->globalPosition().y() - pressAt_.y()) <= panSlopFor(PointerKind::mouse)) return;
    dragging_ = true;
  }
  // When the slop is first passed lastAt_ is still the press point, so the first step carries the
  // whole distance, slop included. Screen y grows downwards and sheet heights upwards, hence the
  // minus.
  viewport_->model().dragBy(-(e->globalPosition().y() - lastAt_.y()), true);
  lastAt_ = e->globalPosition();
}

void SnapSheetSurface::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_ || e->button() != Qt::LeftButton) return;
  pressed_ = false;
  // A click without a drag has not put the model into its held state, so there is nothing to end.
  if (!dragging_) return;
  dragging_ = false;
  viewport_->model().dragEnd(-tracker_.velocity().y());
}

// One stop per wheel gesture: a step within 500 ms of the last one is ignored.
void SnapSheetSurface::wheelEvent(QWheelEvent* e) {
  const double dy = e->pixelDelta().isNull() ? e->angleDelta().y() : e->pixelDelta().y();
  if (dy == 0) return;
  const quint64 now = e->timestamp();
  const bool tooSoon = lastWheel_ && now - *lastWheel_ < kWheelGapMs;
  // Ignored steps move the mark too: steps at 0, 400 and 800 ms are one gesture and move the sheet
  // by one stop.
  lastWheel_ = now;
  if (!tooSoon) viewport_->model().settleTowards(-dy);
}

// Viewport --------------------------------------------------------------------------------

SnapSheetViewport::SnapSheetViewport(SnapSheetRoute* route, QWidget* parent)
    : QWidget(parent), route_(route) {
  setFocusPolicy(Qt::StrongFocus);
  const SnapSheetOptions& o = route->options();
  model_ = std::make_unique<SheetModel>(
      *route, FrameClock::of(parent),
      SheetModelOptions{o.detents, o.fitsContent, o.resizeContentForKeyboard, o.initiallyExpanded});
  controller_ = std::make_unique<SheetScrollController>(model_.get(), o.initialScrollOffset);
  surface_ = new SnapSheetSurface(this, this);
  // The scopes are provided before the content builder runs below, so that the content can look
  // them up while it is being built.
  SheetProvider::provide(surface_, SheetProvider{SheetType::bottomSheet, {}, {}, nullptr});
  Scope<SheetCornersScope>::provide(surface_, SheetCornersScope{model_.get()});
  Scope<SheetOverhangScope>::provide(surface_, SheetOverhangScope{model_.get(), o.fitsContent});
  Scope<SheetDismissScope>::provide(surface_, SheetDismissScope{route->dismissSlot()});
  Scope<SheetScrollScope>::provide(
      surface_, SheetScrollScope{[this](double offset) { return createScrollController(offset); }, this});
  // A content that fits itself to the sheet drives it through its scroll view, whatever it is.
  if (o.fitsContent) PrimaryScrollScope::provide(surface_, controller_.get(), controller_.get());
  content_ = route->content_(surface_, controller_.get());
  if (content_) content_->show();
  subscriptions_.add(model_->listen([this]() { relayout(); }));
  subscriptions_.add(model_->listenOpen([this]() { update(); }));
}

// Gives the page below its full area back, then ends the subscriptions and the controller while
// the model they use still exists.
SnapSheetViewport::~SnapSheetViewport() {
  coverPage(nullptr, {});
  subscriptions_.end();
  controller_.reset();
}

std::unique_ptr<SheetScrollController> SnapSheetViewport::createScrollController(double initialOffset) {
  return std::make_unique<SheetScrollController>(model_.get(), initialOffset);
}

// A content that asks to expand fills any room; otherwise its preferred height is its natural one.
double SnapSheetViewport::naturalContentHeight(double width) const {
  if (!content_) return 0;
  if (content_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) return SheetModel::kInfinity;
  if (content_->hasHeightForWidth()) return content_->heightForWidth(int(width));
  return content_->sizeHint().height();
}

void SnapSheetViewport::relayout() {
  // The flag keeps a listener that is notified during the pass from starting a second one.
  if (inLayout_ || width() <= 0 || height() <= 0) return;
  inLayout_ = true;
  const double H = height(), W = width();
  double c = model_->beginLayout(H, W, 0);
  if (route_->options().fitsContent) {
    const double room = std::min(route_->options().detents.back() * H, model_->top());
    // With H 800 and a last detent of 0.9 the room is 720: content 300 high sets a limit of 300,
    // while content 900 high is cut to 720 and counts as unlimited. A changed limit moves the
    // stops, so the layout has to begin again.
    if (model_->measured(std::min(naturalContentHeight(W), room), room)) c = model_->beginLayout(H, W, 0);
  }
  model_->setContentExtent(route_->options().fitsContent ? std::min(naturalContentHeight(W), c) : c);
  if (model_->releaseLimit()) c = model_->contentHeight();
  model_->endLayout(0);
  inLayout_ = false;
  place();
}

void SnapSheetViewport::place() {
  if (width() <= 0 || height() <= 0) return;
  const double H = height(), W = width();
  const double v = route_->presentation();
  // Stays set after the first full arrival: the float grows along with the opening, but a later
  // drag out or close keeps it whole.
  if (v >= 1) arrived_ = true;
  const double a = model_->floatAmount() * (arrived_ ? 1.0 : std::clamp(v, 0.0, 1.0));
  const double first = model_->minHeight();
  const double sheetHeight = model_->height();
  const double b = std::max(sheetHeight, first);
  // A spring that swings below the lowest stop lowers the top edge, not the foot.
  const double f = std::max(first - sheetHeight, 0.0);
  double cover = 0;
  if (auto* above = dynamic_cast<SnapSheetRoute*>(route_->next())) cover = above->animation().value();
  // The sheet above counts by how far it is in and how high it stands, this one by its own reach,
  // so a sheet at its lowest stop is not pushed back.
  const double k = cover * route_->coverReach() * model_->reach();
  const double e = W > 0 ? 1 - 16 * a / W : 1.0;
  const double g = (1 - 0.0796 * k) * e;
  // The f and 10 * k terms cancel in top + visible, so once presented the foot stays at H - 8 * a.
  // With W 400, H 800, height 450, a = 1 and k = 0 the width is 384 from x = 8, the top 350 and
  // the visible height 442, which leaves 8 px at both sides and below.
  const double top = H - b + f + (1 - v) * b - 10 * k;
  const double visible = std::max(b - f + 10 * k - 8 * a, 0.0);
  const double w = W * g;
  sheetRect_ = QRectF((W - w) / 2, top, w, visible);
  const QRect r = sheetRect_.toAlignedRect();
  if (surface_->geometry() != r) surface_->setGeometry(r);
  surface_->setRadius(floatingSheetRadius(0, a));
  // The surface is painted through a graphics effect, so Qt repaints whatever lies under it with
  // each of its repaints. Once arrived, the page below is cut away under the surface's opaque
  // part (its rounded corners left out).
  Route* below = route_->navigator() && route_->isCurrent() ? route_->navigator()->below(route_) : nullptr;
  QWidget* page = below ? below->page() : nullptr;
  const SheetRadius radius = surface_->radius();
  const QColor fill = colorOf(SurfaceLevel::page, Theme::of(WidgetThemeContext(surface_))->colorScheme()).toQColor();
  // The page is cut only under a surface that is opaque, fully in and not pushed back; in other
  // states the cut could show as a hole.
  if (v >= 1 && k == 0 && !route_->dragBackActive() && page && fill.alpha() == 255 && isVisible()) {
    const QRect inWindow(mapTo(window(), r.topLeft()), r.size());
    const int top = int(std::ceil(radius.top)), bottom = int(std::ceil(radius.bottom)), side = std::max(top, bottom);
    // Two overlapping bands leave out the corner squares. With radii of 20 above and 30 below, one
    // band drops 20 rows at the top and 30 at the bottom, the other 30 columns at each side.
    coverPage(page, QRegion(inWindow.adjusted(0, top, 0, -bottom)) + QRegion(inWindow.adjusted(side, 0, -side, 0)));
  } else {
    coverPage(nullptr, {});
  }
  if (content_) {
    const double contentHeight = model_->contentHeight() + model_->slackFor(model_->contentHeight());
    // The content is at least as high as the surface, so no bare strip shows; what reaches beyond
    // is cut off at the foot.
    const QRect cr(0, 0, r.width(), int(std::ceil(std::max(contentHeight, double(r.height())))));
    if (content_->geometry() != cr) content_->setGeometry(cr);
  }
  update();
}

void SnapSheetViewport::coverPage(QWidget* page, const QRegion& hiddenInWindow) {
  if (covered_ && covered_ != page) covered_->clearMask();
  covered_ = page;
  if (!page) return;
  // The hidden region arrives in window coordinates and is moved by the window origin as the page
  // sees it.
  const QRegion mask = QRegion(page->rect()) - hiddenInWindow.translated(page->mapFrom(page->window(), QPoint(0, 0)));
  // A page that is wholly hidden or not hidden at all gets no mask and is not remembered as
  // covered.
  if (mask.isEmpty() || mask == QRegion(page->rect())) {
    page->clearMask();
    covered_ = nullptr;
    return;
  }
  if (page->mask() != mask) page->setMask(mask);
}

void SnapSheetViewport::paintEvent(QPaintEvent*) {
  QColor scrim = route_->effectiveBarrierColor();
  if (scrim.alpha() == 0) return;
  scrim.setAlphaF(float(scrim.alphaF() * std::clamp(route_->presentation(), 0.0, 1.0)));
  QPainter p(this);
  p.fillRect(rect(), scrim);
}

void SnapSheetViewport::resizeEvent(QResizeEvent*) { relayout(); }

// A press outside the sheet reaches the barrier.
void SnapSheetViewport::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || sheetRect_.contains(e->position())) return;
  route_->dismiss();
}

void SnapSheetViewport::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape goes through maybePop(), and only for the topmost route; it is swallowed in either
    // case.
    if (Navigator* nav = route_->navigator(); nav && route_->isCurrent()) nav->maybePop();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace orvia
