/*
 * Turns SVG path data into move, line, cubic and close calls on a writer. The tokenizer hands out
 * commands, numbers and arc flags on demand, while the parse loop tracks the current point, the
 * subpath start and the last control point, and converts relative coordinates to absolute ones.
 * Quadratics and arcs are rewritten as cubics, so the writer needs no other curve type. Output is
 * written as it is parsed, so a failure leaves the earlier segments in the writer.
 */
#include "orvia_ui/icons/svg_path_parser.h"

#include <cmath>
#include <optional>

namespace orvia {
namespace {

// A cursor over the text, which it views without owning, so the characters must outlive it. A
// failed read consumes nothing but separators, which lets the caller try another kind of token.
class SvgTokens {
 public:
  explicit SvgTokens(QStringView s) : s_(s) {}

  void skipSeparators() {
    while (i_ < s_.size() && (s_[i_].isSpace() || s_[i_] == u',')) ++i_;
  }
  bool atEnd() {
    skipSeparators();
    return i_ >= s_.size();
  }
  // Looks at one character only: a lone minus sign passes here and then fails in number().
  bool nextIsNumber() {
    skipSeparators();
    if (i_ >= s_.size()) return false;
    const QChar c = s_[i_];
    return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
  }
  std::optional<QChar> command() {
    skipSeparators();
    // The letter e is refused as a command because it belongs to exponents.
    if (i_ < s_.size() && s_[i_].isLetter() && s_[i_] != u'e' && s_[i_] != u'E') return s_[i_++];
    return std::nullopt;
  }
  // Takes the longest number it can, so packed data splits without separators: "0-.6" gives 0 and
  // -.6, and "1.9.5" gives 1.9 and .5.
  std::optional<double> number() {
    skipSeparators();
    const qsizetype start = i_;
    if (i_ < s_.size() && (s_[i_] == u'-' || s_[i_] == u'+')) ++i_;
    bool digits = false;
    while (i_ < s_.size() && s_[i_].isDigit()) { ++i_; digits = true; }
    if (i_ < s_.size() && s_[i_] == u'.') {
      ++i_;
      while (i_ < s_.size() && s_[i_].isDigit()) { ++i_; digits = true; }
    }
    if (!digits) { i_ = start; return std::nullopt; }
    // The exponent is taken only if a digit follows; otherwise the number ends before the e.
    if (i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
      qsizetype j = i_ + 1;
      if (j < s_.size() && (s_[j] == u'-' || s_[j] == u'+')) ++j;
      if (j < s_.size() && s_[j].isDigit()) {
        while (j < s_.size() && s_[j].isDigit()) ++j;
        i_ = j;
      }
    }
    bool ok = false;
    const double v = s_.sliced(start, i_ - start).toString().toDouble(&ok);
    // Digits alone do not guarantee success: a value too large for a double, such as 1e999, fails
    // here.
    if (!ok) { i_ = start; return std::nullopt; }
    return v;
  }
  // Arc flags may be written without separators ("a1 1 0 01 5 5").
  std::optional<bool> flag() {
    skipSeparators();
    if (i_ < s_.size() && (s_[i_] == u'0' || s_[i_] == u'1')) return s_[i_++] == u'1';
    return std::nullopt;
  }

 private:
  QStringView s_;
  qsizetype i_ = 0;
};

// The endpoint arc of SVG as cubics of at most a quarter turn each.
void svgArcToCubics(SvgPathWriter& w, double x0, double y0, double rx, double ry, double angleDeg, bool largeArc,
                    bool sweep, double x, double y) {
  // Besides matching SVG's rule for equal endpoints, this keeps the divisor `den` below from being
  // zero.
  if (x0 == x && y0 == y) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    w.lineTo(x, y);
    return;
  }
  const double phi = angleDeg * M_PI / 180.0;
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  const double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  const double x1p = cphi * dx + sphi * dy, y1p = -sphi * dx + cphi * dy;
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Radii too short to span the endpoints grow until they just do. From (0, 0) to (10, 0) with
  // radius 3, lambda is 25/9, the radius becomes 5 and the centre falls on (5, 0).
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // The clamp absorbs rounding: after the radii have grown, num should be zero but may come out
  // slightly negative.
  double coef = std::sqrt(std::max(0.0, num / den));
  if (largeArc == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  const double cx = cphi * cxp - sphi * cyp + (x0 + x) / 2, cy = sphi * cxp + cphi * cyp + (y0 + y) / 2;
  auto angleOf = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta1 = angleOf(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dtheta = angleOf((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 gives the shorter way round, so a turn against the sweep flag is replaced by its
  // complement: with sweep set, -90 degrees becomes 270, drawn as three cubics.
  if (!sweep && dtheta > 0) dtheta -= 2 * M_PI;
  if (sweep && dtheta < 0) dtheta += 2 * M_PI;
  // The small subtraction stops rounding from splitting an exact quarter turn into two segments.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(dtheta) / (M_PI / 2) - 1e-9)));
  const double delta = dtheta / segments;
  // Control distance for a unit circle, about 0.5523 for a quarter turn; its sign follows delta.
  const double k = 4.0 / 3.0 * std::tan(delta / 4);
  auto point = [&](double t, double ox, double oy) {
    const double ex = rx * ox, ey = ry * oy;
    (void)t;
    return std::pair<double, double>{cphi * ex - sphi * ey + cx, sphi * ex + cphi * ey + cy};
  };
  double t = theta1;
  for (int s = 0; s < segments; ++s) {
    const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t + delta), s2 = std::sin(t + delta);
    const auto p1 = point(t, c1 - k * s1, s1 + k * c1);
    const auto p2 = point(t, c2 + k * s2, s2 - k * c2);
    // The last segment ends on the given endpoint itself, so trigonometric error cannot open a gap
    // before the next segment.
    const auto p3 = s + 1 == segments ? std::pair<double, double>{x, y} : point(t, c2, s2);
    w.cubicTo(p1.first, p1.second, p2.first, p2.second, p3.first, p3.second);
    t += delta;
  }
}

}  // namespace

bool parseSvgPathData(QStringView data, SvgPathWriter& w) {
  SvgTokens tokens(data);
  double cx = 0, cy = 0;           // current point
  double sx = 0, sy = 0;           // subpath start
  // Stored absolute and unreflected; the reflection is made on use. For Q and T it is the
  // quadratic's own control, not one of the cubic's.
  double lastCx = 0, lastCy = 0;   // reflected control for S and T
  QChar lastCommand;
  QChar command;
  while (!tokens.atEnd()) {
    if (auto c = tokens.command()) {
      command = *c;
    } else if (command.isNull() || !tokens.nextIsNumber()) {
      return false;
    } else if (command == u'M') {
      // Reached only when no letter was read, so "M0 0 5 5" draws a line to (5, 5), while a
      // written second M still moves.
      command = u'L';  // numbers after a move are lines
    } else if (command == u'm') {
      command = u'l';
    }
    const bool rel = command.isLower();
    const QChar up = command.toUpper();
    auto num = [&]() { return tokens.number(); };
    if (up == u'Z') {
      w.close();
      // A relative command after a close starts from the subpath's start: "m5 5l10 0zl0 3" ends at
      // (5, 8).
      cx = sx;
      cy = sy;
      lastCommand = up;
      continue;
    }
    if (up == u'M' || up == u'L' || up == u'T') {
      auto x = num(), y = num();
      if (!x || !y) return false;
      const double nx = *x + (rel ? cx : 0), ny = *y + (rel ? cy : 0);
      if (up == u'M') {
        w.moveTo(nx, ny);
        sx = nx;
        sy = ny;
      } else if (up == u'L') {
        w.lineTo(nx, ny);
      } else {
        // The stored control counts only straight after a curve of the same family; otherwise the
        // current point stands in for it. With control 2 and current point 5, the reflection is 8.
        const bool smooth = lastCommand == u'Q' || lastCommand == u'T';
        const double qx = smooth ? 2 * cx - lastCx : cx, qy = smooth ? 2 * cy - lastCy : cy;
        // Raises the quadratic to an identical cubic: on one axis, start 0, control 6 and end 12
        // give controls 4 and 8.
        w.cubicTo(cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy), nx + 2.0 / 3 * (qx - nx), ny + 2.0 / 3 * (qy - ny), nx, ny);
        lastCx = qx;
        lastCy = qy;
      }
      cx = nx;
      cy = ny;
    } else if (up == u'H' || up == u'V') {
      auto v = num();
      if (!v) return false;
      if (up == u'H') cx = *v + (rel ? cx : 0);
      else cy = *v + (rel ? cy : 0);
      w.lineTo(cx, cy);
    } else if (up == u'C' || up == u'S') {
      double x1, y1;
      if (up == u'C') {
        auto a = num(), b = num();
        if (!a || !b) return false;
        x1 = *a + (rel ? cx : 0);
        y1 = *b + (rel ? cy : 0);
      } else {
        const bool smooth = lastCommand == u'C' || lastCommand == u'S';
        x1 = smooth ? 2 * cx - lastCx : cx;
        y1 = smooth ? 2 * cy - lastCy : cy;
      }
      // Declarators in one declaration are evaluated left to right, so the numbers arrive in text
      // order; as function arguments they would have no such guarantee.
      auto c = num(), d = num(), e = num(), f = num();
      if (!c || !d || !e || !f) return false;
      // Every relative pair is measured from the segment's start, so cx and cy must not change
      // until the curve is written.
      const double x2 = *c + (rel ? cx : 0), y2 = *d + (rel ? cy : 0);
      const double nx = *e + (rel ? cx : 0), ny = *f + (rel ? cy : 0);
      w.cubicTo(x1, y1, x2, y2, nx, ny);
      lastCx = x2;
      lastCy = y2;
      cx = nx;
      cy = ny;
    } else if (up == u'Q') {
      auto a = num(), b = num(), c = num(), d = num();
      if (!a || !b || !c || !d) return false;
      const double qx = *a + (rel ? cx : 0), qy = *b + (rel ? cy : 0);
      const double nx = *c + (rel ? cx : 0), ny = *d + (rel ? cy : 0);
      w.cubicTo(cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy), nx + 2.0 / 3 * (qx - nx), ny + 2.0 / 3 * (qy - ny), nx, ny);
      lastCx = qx;
      lastCy = qy;
      cx = nx;
      cy = ny;
    } else if (up == u'A') {
      auto rx = num(), ry = num(), angle = num();
      // Flags are read as single characters, since number() would take a packed "01" as one value.
      auto large = tokens.flag(), sweep = tokens.flag();
      auto x = num(), y = num();
      if (!rx || !ry || !angle || !large || !sweep || !x || !y) return false;
      const double nx = *x + (rel ? cx : 0), ny = *y + (rel ? cy : 0);
      svgArcToCubics(w, cx, cy, *rx, *ry, *angle, *large, *sweep, nx, ny);
      cx = nx;
      cy = ny;
    } else {
      return false;
    }
    lastCommand = up;
  }
  return true;
}

QPainterPath svgPathFromData(QStringView data) {
  QPainterPath path;
  PathWriter writer(path);
  // The result is not checked: malformed data yields the path built up to the error.
  parseSvgPathData(data, writer);
  return path;
}

}  // namespace orvia
