#pragma once
// The geometry of the popup morph: the plate that grows out of the anchor into the popup's box
// while the route opens (physical springs evaluated on the route's clock, never run by a ticker
// of their own) and the shrink and fade toward the anchor while it closes. Pure functions, so
// that painting recomputes everything from the route's value and nothing is laid out.
#include <QRectF>
#include <QTransform>
#include <optional>

namespace orvia {

inline constexpr double kPopupOpenSeconds = 0.45;
inline constexpr double kPopupDismissSeconds = 0.5;
inline constexpr double kPopupPlatterRadius = 24;

// 0 for t ≤ 0, else (t/T)^k · e^((1 − t/T)·k): rises from 0, peaks at exactly 1 at t = T.
double popupPulse(double t, double peak, double k);
// A bare anchor (an icon or text button) grows from a pill 24 wider and 12 taller than itself.
QRectF popupDropAnchor(const QRectF& localAnchor, bool bareSource);

struct PopupOpening {
  std::optional<QRectF> glyph;  // only when the anchor's picture was captured
  QRectF frame;
  double progress = 0;  // the open spring's position (may overshoot 1)
  double radius = 0;
};
// The plate at `t` seconds since the opening began, growing from `dropAnchor` into `target`.
PopupOpening popupOpeningOf(const QRectF& dropAnchor, const QRectF& target, double t, bool withPicture);

// Maps `content` (its centre) onto the centre of `rect`, scaled uniformly by `scale`.
QTransform popupContentTransform(const QRectF& rect, double scale, const QRectF& content);

// Closing without a picture of the anchor: the share of the dismiss done (linear in the route's
// reverse run from `valueAtReverseStart`), and the scale and opacity it gives.
double popupDismissProgress(double value, double valueAtReverseStart);
struct PopupShrink {
  double scale = 1;
  double opacity = 1;
};
PopupShrink popupShrinkOf(double dismissProgress);

}  // namespace orvia
