/*
 * Shows a modal panel that slides in from the right edge over a scrim. showModalSideSheet() pushes
 * a route, whose builder makes a viewport that fills the window area and holds the panel with the
 * caller's content. The route's animation value drives both the panel's position and the scrim's
 * strength; a drag back writes into that same value. While the panel stands fully open and opaque,
 * the viewport masks the page below, and it must lift that mask again before it goes.
 */
#include "orvia_ui/sheets/side_sheet.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/opaque_paint.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

namespace {
// A plain surface in the panel's colour that absorbs presses; it names the route.
class SideSheetPanel : public QWidget, public AccessibleSource {
 public:
  SideSheetPanel(ModalSideSheetRoute* route, std::optional<QColor> colour, QWidget* parent)
      : QWidget(parent), route_(route), colour_(colour) {
    // It fills its whole box: what the sheet repaints does not repaint the page under it.
    setAttribute(Qt::WA_OpaquePaintEvent, !colour_ || colour_->alpha() == 255);
  }
  AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::Dialog, .name = route_->routeLabel()};
  }
  // Every child widget is stretched over the panel, but only when the panel's size changes; a
  // child added later keeps its own geometry until then.
  void resizeEvent(QResizeEvent*) override {
    for (QObject* o : children()) {
      if (auto* w = qobject_cast<QWidget*>(o)) w->setGeometry(rect());
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
    const QColor fill = colour_.value_or(colorOf(SurfaceLevel::page, theme->colorScheme()).toQColor());
    // Without a given colour the fill depends on the theme at paint time, so opacity is reported
    // again from the alpha really painted. The viewport reads the opaque attribute before it masks
    // the page below.
    claimOpaquePaint(this, fill.alpha() == 255);
    p.fillRect(rect(), fill);
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }

 private:
  ModalSideSheetRoute* route_;
  std::optional<QColor> colour_;
};
}  // namespace

QString sheetCloseText(QWidget* context) {
  WidgetThemeContext ctx(context);
  if (const UiLocalizations* l10n = ctx.uiLocalizations()) return l10n->close();
  return QStringLiteral("Close");
}

// The closure reaches content_ and background_ through the viewport. Both are initialised after
// the base class, so it may run only once construction has finished.
ModalSideSheetRoute::ModalSideSheetRoute(ContentBuilder builder, std::optional<QColor> backgroundColor,
                                         QColor barrierColor, QString barrierLabel)
    : SheetCoverRoute(
          [this](QWidget* parent) {
            // Surfaces inside a sheet take the elevated colours (one step up in dark schemes).
            auto* elevated = new ElevatedSurfaceTheme(parent);
            auto* v = new SideSheetViewport(this, elevated);
            elevated->setChild(v);
            viewport_ = v;
            return elevated;
          },
          milliseconds(300), milliseconds(200), barrierColor, std::move(barrierLabel)),
      content_(std::move(builder)), background_(backgroundColor) {}

// Two fifths of the window within fixed limits: 1000 gives 400, 800 gives 360 instead of 320, and
// 1600 gives 560 instead of 640.
double ModalSideSheetRoute::widthFor(double windowWidth) { return std::clamp(0.4 * windowWidth, 360.0, 560.0); }

bool ModalSideSheetRoute::didChangeBarrierSemanticsClip(QMarginsF insets) {
  if (insets == clip_) return false;
  clip_ = insets;
  return true;
}

// Empty until the viewport exists, and on iOS and macOS; elsewhere the localized word, or English
// without localizations.
QString ModalSideSheetRoute::routeLabel() const {
  QWidget* anchor = viewport_ ? static_cast<QWidget*>(viewport_.data()) : nullptr;
  if (!anchor) return QString();
  WidgetThemeContext ctx(anchor);
  const TargetPlatform platform = Theme::of(ctx)->platform();
  if (platform == TargetPlatform::iOS || platform == TargetPlatform::macOS) return QString();
  if (const UiLocalizations* l10n = ctx.uiLocalizations()) return l10n->dialog();
  return QStringLiteral("Dialog");
}

double ModalSideSheetRoute::sidePanelWidth() const { return viewport_ ? viewport_->panelWidth() : 0.0; }

// To the right the panel follows the finger up to its full width. To the left it resists and never
// reaches half its width: at a width of 400, an offset of -100 gives 1 - 1 / 1.275, about 0.216,
// times 200, so about -43. A zero width returns early, since half is a divisor.
QPointF ModalSideSheetRoute::dragBackTargetOf(QPointF offset) const {
  const double w = sidePanelWidth();
  if (offset.x() >= 0) return QPointF(std::min(offset.x(), w), 0);
  const double half = 0.5 * w;
  if (half <= 0) return QPointF();
  return QPointF(-(1.0 - 1.0 / (std::abs(offset.x()) * 0.55 / half + 1.0)) * half, 0);
}

bool ModalSideSheetRoute::dragBackPops(QPointF offset, QPointF velocity) const {
  // Velocity counts as extra distance: at a width of 400 the threshold is 186.6, so an offset of
  // 100 with a velocity of 300 makes 205 and pops.
  return offset.x() + 0.35 * velocity.x() >= 0.4665 * sidePanelWidth();
}

void ModalSideSheetRoute::didFollowDragBack(QPointF position) {
  const double w = sidePanelWidth();
  if (w <= 0) return;
  const double p = 1.0 - position.x() / w;
  // A position of 100 on a width of 400 sets 0.75. The clamp keeps a drag from setting either end
  // value, and a position left of the open place stays at 0.999999. NaN is caught first because
  // std::clamp would not remove it.
  animation().setValue(std::isnan(p) ? 0.999999 : std::clamp(p, 0.000001, 0.999999));
}

void ModalSideSheetRoute::refresh() {
  Route::refresh();
  if (viewport_) viewport_->place();
}

SideSheetViewport::SideSheetViewport(ModalSideSheetRoute* route, QWidget* parent)
    : QWidget(parent), route_(route) {
  setFocusPolicy(Qt::StrongFocus);
  panel_ = new SideSheetPanel(route, route->background_, this);
  // Provided before the content is built, so that the builder can already find it from the panel.
  SheetProvider::provide(panel_, SheetProvider{SheetType::sideSheet, {}, {}, nullptr});
  content_ = route->content_ ? route->content_(panel_) : nullptr;
  if (content_) content_->show();
}

// The page below can outlive this widget and would otherwise keep the hole cut into it.
SideSheetViewport::~SideSheetViewport() { cover(nullptr, {}); }

// Qt paints every widget under a repainted one that is not itself opaque (the sheet's rows are
// not), so each repaint of the sheet repainted the page below it. Under a settled opaque panel
// that page is cut away, and nothing of it is painted there; it is whole again once the panel
// moves.
void SideSheetViewport::cover(QWidget* page, const QRect& panelInWindow) {
  if (covered_ && covered_ != page) covered_->clearMask();
  covered_ = page;
  if (!page) return;
  const QRect hidden(page->mapFrom(page->window(), panelInWindow.topLeft()), panelInWindow.size());
  const QRegion mask = QRegion(page->rect()) - hidden;
  // A panel over the whole page, as in a window 300 wide, leaves no region to keep; the page then
  // stays unmasked.
  if (mask.isEmpty()) {
    page->clearMask();
    covered_ = nullptr;
    return;
  }
  if (page->mask() != mask) page->setMask(mask);
}

// During a drag the value is used as it is, undoing the division in didFollowDragBack(), so the
// panel stays under the finger. A curve here would make it drift away.
double SideSheetViewport::progress() const {
  static const Curve decelerate = Curve::cubic(0, 0, 0, 1);
  const double value = std::clamp(route_->animation().value(), 0.0, 1.0);
  return route_->dragBackActive() ? value : decelerate.transform(value);
}

double SideSheetViewport::panelWidth() const {
  // The lower limit of 360 can exceed a narrow window, so the window's own width caps it.
  return std::min(ModalSideSheetRoute::widthFor(width()), double(width()));
}

// To assistive tools the viewport is the barrier: a button whose press closes the sheet like a
// click beside the panel.
AccessibleNode SideSheetViewport::accessibleNode() const {
  const QString label = route_->barrierLabel();
  return {.role = QAccessible::Button,
          .name = label,
          .description = label,
          .actions = {QAccessibleActionInterface::pressAction()}};
}

void SideSheetViewport::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::pressAction()) route_->dismiss();
}

void SideSheetViewport::place() {
  const double pw = panelWidth();
  const double t = progress();
  // The panel keeps its width and only its left edge moves: in a window 1000 wide, a 400 panel at
  // t = 0.5 starts at x = 800, half of it outside.
  const QRect r(int(std::round(width() - pw * t)), 0, int(std::round(pw)), height());
  if (panel_->geometry() != r) panel_->setGeometry(r);
  route_->didChangeBarrierSemanticsClip(QMarginsF(0, 0, r.width(), 0));
  Route* below = route_->navigator() && route_->isCurrent() ? route_->navigator()->below(route_) : nullptr;
  // The route's box, not only its page: the box paints the page's ground (a card's fill) too.
  QWidget* page = below ? (below->box() ? static_cast<QWidget*>(below->box()) : below->page()) : nullptr;
  // The mask holds only at rest. Any movement, a translucent panel, a hidden viewport or another
  // route on top takes the other branch, which makes the page whole again.
  if (t >= 1.0 && !route_->dragBackActive() && page && panel_->testAttribute(Qt::WA_OpaquePaintEvent) && isVisible())
    cover(page, QRect(mapTo(window(), r.topLeft()), r.size()));
  else
    cover(nullptr, {});
  update();
}

void SideSheetViewport::paintEvent(QPaintEvent*) {
  QColor scrim = route_->barrierColor();
  if (scrim.alpha() == 0) return;
  static const Curve ease = Curve::cubic(0.25, 0.1, 0.25, 1);
  // The scrim follows the raw animation value through its own curve, during a drag too, and
  // reaches the barrier colour's full alpha at 1.
  scrim.setAlphaF(float(scrim.alphaF() * ease.transform(std::clamp(route_->animation().value(), 0.0, 1.0))));
  QPainter p(this);
  p.fillRect(rect(), scrim);
}

void SideSheetViewport::mousePressEvent(QMouseEvent* e) {
  // Tested against the panel's current geometry, so while it slides the strip not yet covered
  // still counts as barrier.
  if (e->button() == Qt::LeftButton && !panel_->geometry().contains(e->position().toPoint())) route_->dismiss();
}

void SideSheetViewport::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    if (Navigator* nav = route_->navigator(); nav && route_->isCurrent()) nav->maybePop();
    // Escape is consumed even when the route is not current and nothing is popped.
    return;
  }
  QWidget::keyPressEvent(e);
}

RouteFuture<QVariant> showModalSideSheet(QWidget* context, ModalSideSheetRoute::ContentBuilder builder,
                                         std::optional<QColor> backgroundColor, QColor barrierColor) {
  Navigator* nav = sheetNavigatorOf(context);
  // Without a navigator the caller gets a finished future with a null value, the same result as a
  // dismissal.
  if (!nav) return RouteFuture<QVariant>::ready(QVariant());
  auto route = std::make_unique<ModalSideSheetRoute>(std::move(builder), backgroundColor, barrierColor,
                                                     sheetCloseText(context));
  // Set before the push, which takes ownership of the route and leaves this pointer empty.
  route->setOrigin(context);
  return nav->push(std::move(route));
}

}  // namespace orvia
