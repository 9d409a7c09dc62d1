#pragma once
// The floating dock's numbers, kept pure so that layout, hit positions and the lens shape are
// computed the same way by the widget, its painting and its tests. Positions are in slot units
// (slot i's centre is i); x is measured from the start edge of the bar content.
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace orvia {

struct DockLayout {
  double inset = 4;  // horizontal padding of the slot row inside the bar content
  double lens = 0;   // lens width at rest
  double pitch = 0;  // width of one slot (distance between slot centres)
  bool operator==(const DockLayout&) const = default;
};

inline constexpr double kDockSideMargin = 21;
inline constexpr double kDockTopMargin = 8;
inline constexpr double kDockBarPadding = 4;
inline constexpr double kDockSlop = 8;
inline constexpr double kDockDragThreshold = 18;

// `inner` is the bar width minus its 4 px padding on each side.
DockLayout dockLayout(double inner, int count);
// The bar height: the scaled 10 plus 52.
double dockHeightOf(double textScale);
// The bottom margin under the bar: the view's bottom padding, but at least 21.
double dockBottomMarginOf(double viewBottomPadding);
// The bottom space pages keep free under the dock.
double dockInsetOf(double textScale, double viewBottomPadding);
// The widest the bar may be for `count` slots (none: unlimited from five slots on).
std::optional<double> dockMaxBarWidth(int count);
// The bar's width inside a dock of `dockWidth`: the space between the side margins, capped.
double dockBarWidth(double dockWidth, int count);
// Label shrink for the widest label `widest` in a slot of `pitch`: at least 0.9.
double dockLabelScale(double pitch, double widest);

// The lens rectangle in slot coordinates (slot 0 starts at 0).
QRectF dockLensRect(double height, double lift, double pitch, double position, double jelly, double lensWidth);

// The press position in slot units for a local x over a bar of `barWidth`, rubber-banded past
// either end by at most 0.35 slot.
double dockPositionAt(double localX, double barWidth, int count, bool rightToLeft);
int dockLastIndex(int count);
// Nearest slot (halves away from zero), clamped.
int dockIndexAt(double position, int count);
// The slot under `position`, leaning a fifth of the way toward it.
double dockLeanAt(double position, int count);
// The stretch (positive) or squash (negative) for a lens velocity and acceleration.
double dockJellyTarget(double velocity, double acceleration);
// The slot a fling ends on: at most one slot away from `pointed`.
int dockFlingTarget(double lensDestination, double velocityPxPerSecond, double pitch, int pointed, int count,
                    bool rightToLeft);
// The parallax target of slot `index` for a hover at `hoverAt` (slot units).
double dockParallaxTarget(std::optional<double> hoverAt, int index);

// A press around a pill-shaped box: positions up to 8 px outside (and, with `slopInside`, misses
// inside) land on the nearest point of the box's centre line between its end-cap centres.
// `hitsInside` tells whether a position inside the box hits a child on its own.
std::optional<QPointF> hitSlopSpine(QPointF point, QSizeF size, bool slopInside, bool hitsInside);

}  // namespace orvia
