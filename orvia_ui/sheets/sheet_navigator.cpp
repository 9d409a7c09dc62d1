/*
 * Finds where a sheet belongs among nested navigators and paints the parts of its header. The
 * lookups climb out of navigators that hold a sheet's own pages, so new sheets are stacked, and
 * cover is measured, on the navigator outside. `SheetCoverRoute` hands a dismissal to the handler
 * in its slot, or else to its navigator.
 */
#include "orvia_ui/sheets/sheet_navigator.h"

#include <QLinearGradient>
#include <QPainter>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

SheetCoverRoute::SheetCoverRoute(Builder builder, Duration duration, Duration reverseDuration, QColor barrierColor,
                                 QString barrierLabel)
    : Route(std::move(builder), duration, reverseDuration), barrierColor_(barrierColor),
      barrierLabel_(std::move(barrierLabel)) {}

SheetCoverRoute::~SheetCoverRoute() = default;

// A handler in the slot decides alone, even when the route is not current. Without one, a route
// under another answers false: the navigator's back action is not told which route is meant, so it
// could close the one above.
RouteFuture<bool> SheetCoverRoute::dismiss() {
  if (const auto& handler = dismissSlot_->value()) return handler();
  Navigator* nav = navigator();
  if (!nav || !isCurrent()) return RouteFuture<bool>::ready(false);
  return nav->maybePop();
}

Navigator* sheetNavigatorOf(const QWidget* context) {
  Navigator* nav = Navigator::of(context);
  while (nav && nav->nestedPages()) nav = Navigator::of(nav->parentWidget());
  return nav;
}

bool isSheetPage(const QWidget* context) {
  Navigator* nav = Navigator::of(context);
  return nav && nav->nestedPages();
}

double sheetCoverOf(const QWidget* context) {
  Route* route = Route::of(context);
  while (route && route->navigator() && route->navigator()->nestedPages()) route = Route::of(route->navigator());
  if (!route || !route->navigator()) return 0.0;
  // The sheet directly above, still on the stack or on its way out.
  Route* above = route->next();
  // The cast gives null for no route above as well as for one that is not a sheet, so both count
  // as uncovered.
  return dynamic_cast<SheetCoverRoute*>(above) ? above->animation().value() : 0.0;
}

QGradientStops floatingHeaderScrim(QColor colour, double solidFraction, double extension, double height) {
  QGradientStops stops;
  if (height <= 0) return stops;
  // `height` includes the extension: with height 100, extension 20 and solid fraction 0.5, `c` is
  // 80 * 0.5 / 100 = 0.4, so the fade takes the last 60 %.
  const double c = (height - extension) * solidFraction / height;
  const Curve ease = Curve::cubic(0.42, 0, 0.58, 1);
  auto at = [&](double alpha) {
    QColor out = colour;
    out.setAlphaF(float(alpha));
    return out;
  };
  stops.push_back({0.0, at(0.9)});
  for (int i = 0; i <= 8; ++i) {
    const double t = i / 8.0;
    // The end stops bypass the curve so that they are exactly 90 % and fully transparent.
    const double e = (i == 0 || i == 8) ? t : ease.transform(t);
    stops.push_back({c + (1 - c) * t, at(0.9 * (1 - e))});
  }
  return stops;
}

SheetDragHandle::SheetDragHandle(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF SheetDragHandle::barRect(double width) { return QRectF((width - 28) / 2, 6, 28, 4); }

void SheetDragHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
  p.setPen(Qt::NoPen);
  p.setBrush(theme->colorScheme().onSurfaceVariant.toQColor());
  p.drawRoundedRect(barRect(width()), 2, 2);
}

FloatingHeader::FloatingHeader(QColor colour, double solidFraction, double scrimExtension, QWidget* parent)
    : QWidget(parent), colour_(colour), solid_(solidFraction), extension_(scrimExtension) {}

void FloatingHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double h = height() + extension_;
  QLinearGradient g(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, h));
  g.setStops(floatingHeaderScrim(colour_, solid_, extension_, h));
  // Solid all the way: opaque, as the scrim's 90 % would leave a ghost of the rows behind it.
  if (solid_ >= 1 && extension_ <= 0) p.fillRect(rect(), colour_);
  else p.fillRect(rect(), g);
}

}  // namespace orvia
