/*
 * Computes the shape, corner radius, glyph place and fades of a popup that grows out of an anchor
 * and returns to it as a droplet. The functions keep no state between calls: the same rectangles
 * and time give the same frame, and the springs are constants built once. popupReturnStartOf()
 * samples popupOpeningOf() at the moment an opening is cut short, and popupReturnOf() starts from
 * that sample, so the motion turns round without a jump in the frame.
 */
#include "orvia_ui/popups/popup_morph.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/motion.h"
#include "orvia_ui/runtime/physics.h"

namespace orvia {
namespace {

double morphLerp(double a, double b, double t) { return a + (b - a) * t; }
QPointF morphLerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }
QRectF centred(QPointF centre, double w, double h) { return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h); }
double shortestSide(const QRectF& r) { return std::min(r.width(), r.height()); }
double longestSide(const QRectF& r) { return std::max(r.width(), r.height()); }
// How much the longer side exceeds the shorter one, per axis.
QSizeF beyondRound(const QRectF& r) {
  // A 120 x 40 anchor gives (80, 0), a square gives (0, 0).
  return QSizeF(std::max(r.width() - r.height(), 0.0), std::max(r.height() - r.width(), 0.0));
}

const SpringSimulation& openSpring() {
  static const SpringSimulation sim(SpringDescription{1, 400, 30.16}, 0, 1, 0);
  return sim;
}
const SpringSimulation& cornersSpring() {
  static const SpringSimulation sim(SpringDescription{1, 324, 27}, 1, 0, 0);
  return sim;
}
const SpringSimulation& dropletRun() {
  static const SpringSimulation sim(dropletSpring(), 0, 1, 0);
  return sim;
}
double signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
// A timing curve at x clamped to 0..1, exact at both ends (the droplet must land exactly).
double curveAt(const Curve& curve, double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x <= 0 ? 0 : (x >= 1 ? 1 : curve(x));
}

}  // namespace

double popupPulse(double t, double peak, double k) {
  // Besides starting the pulse at 0, this keeps pow() from a negative base, which gives NaN with a
  // fractional exponent.
  if (t <= 0) return 0;
  const double x = t / peak;
  // The value is exactly 1 at t = peak for any k, and a larger k makes the pulse narrower. With k
  // = 3.3 it is down to about 0.36 at twice the peak time.
  return std::pow(x, k) * std::exp((1 - x) * k);
}

QRectF popupDropAnchor(const QRectF& localAnchor, bool bareSource) {
  // A bare source of 40 x 20 gets a 64 x 32 drop.
  return bareSource ? localAnchor.adjusted(-12, -6, 12, 6) : localAnchor;
}

PopupOpening popupOpeningOf(const QRectF& d, const QRectF& r, double t, bool withPicture) {
  const double a = openSpring().x(t);
  // A zero-width target would divide by zero; it has nothing to show anyway.
  const double startScale = r.width() > 0 ? shortestSide(d) * 0.41 / r.width() : 1;
  const double s = morphLerp(startScale, 1, a);
  // The shape starts as a square of the popup's width and stretches to its height.
  const double e = morphLerp(r.width(), r.height(), a);
  double g = 0;
  if (withPicture) {
    const double dy = r.center().y() - d.center().y();
    const double sign = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    // The bump pushes the frame towards the popup's side. For dy = 100 it reaches 23 + 12.4 = 35.4
    // at t = 0.098; dividing by 30 lets the fixed part grow from 0, so a small dy causes no sudden
    // kick.
    g = sign * (std::min(std::abs(dy) / 30, 1.0) * 23 + std::abs(dy) * 0.124) * popupPulse(t, 0.098, 3.3);
  }
  // The anchor's extra length fades as the shape opens; the clamp keeps it from turning negative
  // if the spring passes 1. A 120 x 40 anchor and a popup 250 wide start at 96.4 x 16.4: 40 * 0.41
  // on both sides, plus 80 in width.
  const QSizeF extra = beyondRound(d) * std::clamp(1 - a, 0.0, 1.0);
  PopupOpening out;
  out.progress = a;
  out.frame = centred(morphLerp(d.center(), r.center(), a) + QPointF(0, g), std::max(0.0, r.width() * s + extra.width()),
                      std::max(0.0, e * s + extra.height()));
  // The corners stay at their round start until t = 0.07.
  const double c = cornersSpring().x(std::max(t - 0.07, 0.0));
  if (withPicture) {
    QPointF target = morphLerp(d.center(), r.center(), 0.25);
    // Half the longer side of the glyph at its final quarter size, plus a margin of 36, keeps the
    // glyph inside the popup. If that leaves no room the centre is used, as std::clamp needs a low
    // bound not above the high one.
    const double inset = longestSide(d) * 0.25 / 2 + 28 + 8;
    const QRectF room = r.adjusted(inset, inset, -inset, -inset);
    if (room.width() <= 0 || room.height() <= 0) {
      target = r.center();
    } else {
      target = QPointF(std::clamp(target.x(), room.left(), room.right()), std::clamp(target.y(), room.top(), room.bottom()));
    }
    const double k = morphLerp(1, 0.25, a);
    out.glyph = centred(morphLerp(d.center(), target, a), d.width() * k, d.height() * k);
  }
  // A capsule at first, settling to the platter's corners.
  out.radius = std::max(0.0, std::min(e / 2, r.width() * 0.48 * c + kPopupPlatterRadius) * s);
  return out;
}

QRectF popupGlyphIn(const QRectF& rect, const QRectF& local, const QRectF& drop) {
  // The glyph keeps the share of the drop it had in the source: 40 wide in a drop of 64 is 0.625
  // of whatever width rect has. An empty drop counts as a share of 1.
  const double sx = drop.width() > 0 ? local.width() / drop.width() : 1;
  const double sy = drop.height() > 0 ? local.height() / drop.height() : 1;
  return centred(rect.center(), rect.width() * sx, rect.height() * sy);
}

double popupContentBlur(double p, double t) {
  const double fade = (1 - p) * 4;
  const double kick = 1.9 * popupPulse(t, 0.069, 2.1);
  // The two blurs add as squares, so neither hides the other: p = 0.5 at t = 0.069 gives sqrt(2² +
  // 1.9²), about 2.76.
  return std::sqrt(fade * fade + kick * kick);
}

PopupReturnStart popupReturnStartOf(const QRectF& d, const QRectF& target, std::optional<double> openedT) {
  PopupReturnStart out;
  out.openedT = openedT;
  std::optional<QRectF> glyph;
  if (openedT) {
    // The picture is asked for so that the sample has a glyph to start the return from.
    const PopupOpening o = popupOpeningOf(d, target, *openedT, true);
    out.frame = o.frame;
    out.radius = o.radius;
    glyph = o.glyph;
    out.content = std::clamp(o.progress, 0.0, 1.0);
  } else {
    out.frame = target;
  }
  // With the opening finished, the glyph starts at a quarter of its size, a quarter of the way
  // from the anchor to the popup.
  out.glyph = glyph ? *glyph : centred(morphLerp(d.center(), out.frame.center(), 0.25), d.width() / 4, d.height() / 4);
  return out;
}

PopupReturn popupReturnOf(const QRectF& d, const PopupReturnStart& start, double t, bool bareSource) {
  const QRectF& s = start.frame;
  PopupReturn out;
  const double settle = curveAt(curves::easeIn(), (t - 0.4) / 0.1);
  // The droplet lands exactly on the anchor by the end of the dismissal.
  const double dd = (dropletRun().x(t) - 1) * (1 - settle) + 1;
  out.droplet = dd;
  const double dy = s.center().y() - d.center().y();
  // Lift first pushes the frame away from the anchor, while the later sag carries the glyph the
  // other way. Both are capped, so dy = 200 gives 22 and 19 at their peaks.
  const double lift = std::min(std::abs(dy) * 0.21, 22.0) * popupPulse(t, 0.072, 2.4);
  const double sag = std::min(std::abs(dy) * 0.25, 19.0) * popupPulse(t, 0.176, 4.9);
  const double longest = std::max(s.width(), s.height());
  const double o = morphLerp(1, longest > 0 ? shortestSide(d) * 0.41 / longest : 1, dd);
  const QSizeF extra = beyondRound(d) * std::clamp(dd, 0.0, 1.0);
  // The height turns into the width on the way, so the shape ends as a small square plus the
  // anchor's extra length, and the radius ends at half that square.
  out.frame = centred(morphLerp(s.center(), d.center(), dd) + QPointF(0, signOf(dy) * lift * (1 - settle)),
                      std::max(0.0, s.width() * o + extra.width()),
                      std::max(0.0, morphLerp(s.height(), s.width(), dd) * o + extra.height()));
  out.radius = std::max(0.0, morphLerp(start.radius, s.width() / 2, dd) * o);
  const QRectF& g = start.glyph;
  out.glyph = centred(morphLerp(g.center(), d.center(), dd) - QPointF(0, signOf(dy) * sag * (1 - settle)),
                      morphLerp(g.width(), d.width(), dd), morphLerp(g.height(), d.height(), dd));
  const double u = std::clamp(t / 0.5, 0.0, 1.0);
  // The merge runs from t = 0.3 to 0.45.
  out.merge = u <= 0.6 ? 0 : (u >= 0.9 ? 1 : curveAt(curves::easeInOut(), (u - 0.6) / 0.3));
  const double j = std::min(t / 0.05, 1.0);
  // Smoothing rises to 28 by t = 0.05, then falls to 0 with the merge.
  out.smoothing = 28 * std::max(j, 0.0) * (1 - out.merge);
  out.content = start.content * (1 - curveAt(curves::easeOut(), t / 0.1));
  out.platter = std::clamp(1 - dd, 0.0, 1.0);
  out.glyphOpacity = morphLerp(0.2, 1, curveAt(curves::ease(), t / 0.47));
  if (bareSource) {
    // An opening cut short at 0.04 starts the return at 0.4 glass opacity rather than at full.
    const double began = start.openedT ? *start.openedT / 0.1 : 1;
    out.glassOpacity = std::clamp(std::min(began, 1 - out.merge), 0.0, 1.0);
  }
  return out;
}

QTransform popupContentTransform(const QRectF& rect, double scale, const QRectF& content) {
  QTransform m;
  // QTransform applies the last call first: content is moved to its own centre, scaled, then set
  // on rect's centre.
  m.translate(rect.center().x(), rect.center().y());
  m.scale(scale, scale);
  m.translate(-content.center().x(), -content.center().y());
  return m;
}

double popupDismissProgress(double value, double valueAtReverseStart) {
  // A reverse from nothing counts as finished, which also avoids dividing by zero. Starting at
  // 0.8, a value of 0.6 gives 0.25.
  if (valueAtReverseStart <= 0) return 1;
  return std::clamp(1 - value / valueAtReverseStart, 0.0, 1.0);
}

PopupShrink popupShrinkOf(double q) {
  static const Curve easeOut = Curve::cubic(0, 0, 0.58, 1);
  const double e = easeOut(std::clamp(q, 0.0, 1.0));
  // Scale ends at 0.8 while the second value falls from 1 to 0.
  return PopupShrink{morphLerp(1, 0.8, e), 1 - e};
}

}  // namespace orvia
