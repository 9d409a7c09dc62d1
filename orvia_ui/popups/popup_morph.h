#pragma once
// The geometry of the popup morph: the plate that grows out of the anchor into the popup's box
// while the route opens (physical springs evaluated on the route's clock, never run by a ticker
// of their own), the droplet that folds back into the anchor's picture while it closes, or the
// shrink and fade toward the anchor when there is no picture. Pure functions, so that painting
// recomputes everything from the route's value and nothing is laid out.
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

// The part of a droplet that shows the anchor's picture: `rect` shrunk by the ratio of the
// anchor to its (possibly inflated) drop anchor.
QRectF popupGlyphIn(const QRectF& rect, const QRectF& localAnchor, const QRectF& dropAnchor);

// The blur of the content while the plate opens: its share `p` still to come, plus a short kick.
double popupContentBlur(double p, double t);

// Where a fold back starts: the plate as it was when the close began (the opening geometry for
// `target` at `openedT`), or, from a fully open popup, `target` itself with the platter's
// corners. `content` is the content's opacity then.
struct PopupReturnStart {
  QRectF frame;
  double radius = kPopupPlatterRadius;
  QRectF glyph;
  double content = 1;
  std::optional<double> openedT;
};
PopupReturnStart popupReturnStartOf(const QRectF& dropAnchor, const QRectF& target, std::optional<double> openedT);

// The droplet `t` seconds (0 to 0.5) into a fold back.
struct PopupReturn {
  QRectF frame;
  double radius = 0;
  QRectF glyph;
  double droplet = 0;    // 0 at the start, exactly 1 once landed
  double merge = 0;      // 0 while the glyph and the plate are one, 1 once they parted
  double smoothing = 0;  // goo bridge width
  double content = 0;    // the content's opacity
  double platter = 0;    // what is left of the popup's own surface
  double glyphOpacity = 0;
  double glassOpacity = 1;  // for a bare source: its glass fades with the merge
};
PopupReturn popupReturnOf(const QRectF& dropAnchor, const PopupReturnStart& start, double t, bool bareSource);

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
