/*
 * Fills the dock's two paint hooks with glass panes. Both closures share one set of panes, which
 * lives as long as a closure or one of the returned pane pointers does. In a frame the bar hook
 * has to run before the lens hook: the lens takes the bar pane's rectangle as its hold area, and
 * the flag passed between them tells the next bar paint whether a lens was shown.
 */
#include "orvia_ui/dock/dock_glass.h"

#include <QPainter>
#include <QPointer>

#include <memory>

#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {
struct DockPanes {
  explicit DockPanes(NavigationDock* owner) : dock(owner), bar(owner), lens(owner) {}
  // The hooks can outlive the dock, so each checks this pointer first and paints nothing once the
  // dock is gone.
  QPointer<NavigationDock> dock;
  LiquidGlassPane bar;
  LiquidGlassPane lens;
  bool lensPainted = false;  // in the frame before this one
};

LiquidGlassCorners pillCorners(const QRectF& rect) {
  return LiquidGlassCorners::circular(std::min(rect.width(), rect.height()) / 2);
}
}  // namespace

LiquidDockGlass liquidDockGlass(NavigationDock* dock) {
  auto panes = std::make_shared<DockPanes>(dock);
  DockGlass glass;
  glass.paintBar = [panes](QPainter& p, const QPainterPath& path, QPointF glowOrigin, double glowRadius,
                           double glowStrength) {
    if (!panes->dock) return;
    const ColorScheme& scheme = Theme::of(WidgetThemeContext(panes->dock))->colorScheme();
    const QRectF rect = path.boundingRect();
    LiquidGlassPane::Options options;
    options.glow.origin = glowOrigin;
    options.glow.radius = glowRadius;
    options.glow.strength = glowStrength;
    options.glow.spread = 0.7;
    panes->bar.paint(p, rect, pillCorners(rect), LiquidGlassStyle::pill(scheme), options);
    // The lens is painted only while lifted: once a frame went by without it, let go of its capture.
    if (!panes->lensPainted) panes->lens.clear();
    // Reset on each bar paint and set again by the lens hook, so it reads false exactly when the
    // previous frame had no lens.
    panes->lensPainted = false;
  };
  glass.paintLens = [panes](QPainter& p, const QPainterPath& path, double lift) {
    if (!panes->dock) return;
    const ColorScheme& scheme = Theme::of(WidgetThemeContext(panes->dock))->colorScheme();
    const QRectF rect = path.boundingRect();
    LiquidGlassPane::Options options;
    options.hold = panes->bar.rect();
    const DockShadow shadow = dockLensShadow(scheme, lift);
    options.shadows = {GlassShadow{shadow.color, shadow.offset, shadow.blur, 0.0}};
    panes->lensPainted = true;
    panes->lens.paint(p, rect, pillCorners(rect), LiquidGlassStyle::lens(scheme).scale(lift), options);
  };
  // Both pane pointers share ownership of the whole set, so holding one keeps the other pane alive
  // too.
  return {std::move(glass), std::shared_ptr<const LiquidGlassPane>(panes, &panes->bar),
          std::shared_ptr<const LiquidGlassPane>(panes, &panes->lens)};
}

}  // namespace orvia
