/*
 * Shapes are treated as signed distances, negative inside, and two of them melt where a smooth
 * minimum of their distances drops below zero. For a row, gooRows orders the items, gooBlends
 * gives one blend radius per neighbour pair, and gooOutline unites the pills with the neck
 * polygons that gooNeck samples along the line between them. For a rectangle and a pill,
 * gooPairOutline first rules out one shape swallowing the other, then unites both with a bridge
 * traced by rays. The functions share no state, but gooOutline relies on the order and indexing
 * the row helpers produce.
 */
#include "orvia_ui/glass/goo_outline.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <functional>
#include <optional>

#include "orvia_ui/shapes/rounded_superellipse.h"

namespace orvia {

// The radius is capped at half the smaller side. A 40×20 rectangle with radius 10 gives -10 at its
// centre: qx is -10, qy is 0, and only the final -r remains.
double gooRoundedDistance(const QPointF& p, const QRectF& rect, double radius) {
  const double r = std::min(radius, std::min(std::abs(rect.width()), std::abs(rect.height())) / 2);
  const double qx = std::abs(p.x() - rect.center().x()) - rect.width() / 2 + r;
  const double qy = std::abs(p.y() - rect.center().y()) - rect.height() / 2 + r;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

double gooPillDistance(const QPointF& p, const QRectF& rect) {
  return gooRoundedDistance(p, rect, std::min(std::abs(rect.width()), std::abs(rect.height())) / 2);
}

// Once a and b differ by k or more, h saturates and the plain minimum comes back. The dip is
// deepest at a = b, where it is k/4: a = b = 2 with k = 8 gives 0. k must not be zero, so callers
// check it first.
double gooSmoothMin(double a, double b, double k) {
  const double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
  return b + (a - b) * h - k * h * (1 - h);
}

namespace {

QPainterPath pillPath(const QRectF& r) {
  QPainterPath path;
  const double radius = std::min(std::abs(r.width()), std::abs(r.height())) / 2;
  shapes::addRoundedSuperellipse(path, r, {radius, radius, radius, radius});
  return path;
}

void addPolygon(QPainterPath& path, const std::vector<QPointF>& points) {
  if (points.size() < 3) return;
  QPolygonF poly;
  for (const QPointF& p : points) poly << p;
  poly << points.front();
  path.addPolygon(poly);
  path.closeSubpath();
}

}  // namespace

// Walks x from the centre of A's right cap to the centre of B's left cap, finds the blended
// contour above and below the axis at each sample, and turns each unbroken stretch of blended
// samples into one polygon. A must lie left of B.
QPainterPath gooNeck(const QRectF& A, const QRectF& B, double k) {
  QPainterPath neck;
  neck.setFillRule(Qt::WindingFill);
  const double a0 = A.right() - std::min(A.width(), A.height()) / 2;
  const double b0 = B.left() + std::min(B.width(), B.height()) / 2;
  // The negated comparisons also reject NaN, and they keep the divisions by k and by b0 - a0 valid
  // below.
  if (!(k > 0) || !(a0 < b0) || !(B.left() - A.right() < k)) return neck;
  const double ya = A.center().y(), yb = B.center().y();
  const auto axis = [&](double x) { return ya + (yb - ya) * (x - a0) / (b0 - a0); };
  const auto field = [&](const QPointF& p) { return gooSmoothMin(gooPillDistance(p, A), gooPillDistance(p, B), k); };
  // Outside this band the smooth minimum equals the plain one, so the contour is the pill's own
  // edge and needs no neck.
  const auto inBlend = [&](const QPointF& p) { return std::abs(gooPillDistance(p, A) - gooPillDistance(p, B)) < k; };
  const double h = std::max(A.height(), B.height()) / 2 + k;
  const int count = std::max(static_cast<int>(std::ceil((b0 - a0) / 0.5)), 2);
  // Bisection that takes the origin to be inside the field; the caller checks this before calling.
  // Sixteen halvings narrow the bracket to h/65536.
  const auto boundary = [&](const QPointF& origin, double dir) {
    double inner = 0, outer = h;
    for (int i = 0; i < 16; ++i) {
      const double mid = (inner + outer) / 2;
      if (field(QPointF(origin.x(), origin.y() + dir * mid)) >= 0) outer = mid;
      else inner = mid;
    }
    return QPointF(origin.x(), origin.y() + dir * (inner + outer) / 2);
  };
  // The two ends may come in either order along x, so the same search finds a neck's left tip and
  // its right tip.
  const auto crossing = [&](double insideX, double outsideX) {
    for (int i = 0; i < 16; ++i) {
      const double mid = (insideX + outsideX) / 2;
      if (field(QPointF(mid, axis(mid))) >= 0) outsideX = mid;
      else insideX = mid;
    }
    const double x = (insideX + outsideX) / 2;
    return QPointF(x, axis(x));
  };
  std::vector<QPointF> upper, lower;
  bool running = false;
  bool prevInside = false;
  double prevX = a0;
  // The lower edge is appended backwards so that the polygon runs out along the top and returns
  // along the bottom without crossing itself.
  const auto close = [&]() {
    std::vector<QPointF> poly = upper;
    poly.insert(poly.end(), lower.rbegin(), lower.rend());
    addPolygon(neck, poly);
    upper.clear();
    lower.clear();
    running = false;
  };
  for (int i = 0; i <= count; ++i) {
    const double x = a0 + i * (b0 - a0) / count;
    const QPointF c(x, axis(x));
    const bool inside = field(c) < 0;
    bool belongs = false;
    QPointF up, down;
    if (inside) {
      up = boundary(c, -1);
      down = boundary(c, 1);
      belongs = inBlend(up) || inBlend(down);
    }
    if (belongs) {
      if (!running) {
        running = true;
        // A tip is added only when the previous sample was outside the field. If it was inside but
        // unblended, the neck starts with a straight cut within the pill, which the union hides.
        if (i > 0 && !prevInside) upper.push_back(crossing(x, prevX));
      }
      upper.push_back(up);
      lower.push_back(down);
    } else if (running) {
      if (!inside) upper.push_back(crossing(prevX, x));
      close();
    }
    prevInside = inside;
    prevX = x;
  }
  if (running) close();
  return neck;
}

QPainterPath gooOutline(const std::vector<QRectF>& rects, const std::vector<double>& blends) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const QRectF& r : rects) path.addPath(pillPath(r));
  // blends[i - 1] belongs to the pair (i - 1, i). A missing entry counts as 0, for which gooNeck
  // returns an empty path and the costly union is skipped.
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const double k = i - 1 < blends.size() ? blends[i - 1] : 0.0;
    const QPainterPath neck = gooNeck(rects[i - 1], rects[i], k);
    if (!neck.isEmpty()) path = path.united(neck);
  }
  return path;
}

// Non-negative when each corner of b lies at least k inside a; a being convex, the rest of b then
// does too. With the shallowest corner at distance -10 and k = 8 the result is 2.
double gooPairDepth(const QRectF& a, const QRectF& b, double radius, double k) {
  double worst = -1e300;
  for (const QPointF& c : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
    worst = std::max(worst, gooRoundedDistance(c, a, radius));
  return -worst - k;
}

// Uses an explicit stack of index spans instead of recursion, and marks points to keep so the
// output stays in input order. Both end points survive. A middle point 0.02 off its chord is
// dropped at a tolerance of 0.05.
std::vector<QPointF> douglasPeucker(const std::vector<QPointF>& points, double e) {
  if (points.size() < 3) return points;
  std::vector<bool> keep(points.size(), false);
  keep.front() = keep.back() = true;
  const auto distance = [](const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    // Coinciding ends define no line, so the distance to that single point is used.
    if (len == 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
    return std::abs(d.x() * (a.y() - p.y()) - d.y() * (a.x() - p.x())) / len;
  };
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, points.size() - 1}};
  while (!spans.empty()) {
    const auto [s, t] = spans.back();
    spans.pop_back();
    double best = -1;
    std::size_t index = s;
    for (std::size_t i = s + 1; i < t; ++i) {
      const double d = distance(points[i], points[s], points[t]);
      if (d > best) {
        best = d;
        index = i;
      }
    }
    if (index != s && best > e) {
      keep[index] = true;
      spans.emplace_back(s, index);
      spans.emplace_back(index, t);
    }
  }
  std::vector<QPointF> out;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (keep[i]) out.push_back(points[i]);
  return out;
}

namespace {

// Classifies a ray by how far its end point is from A: deep is more than k inside, flowing is
// within the blend band, and clear is k or more outside, where A has no influence on the contour.
enum class Reach { clear, flowing, deep };
Reach reachOf(double d, double k) { return d < -k ? Reach::deep : (d < k ? Reach::flowing : Reach::clear); }

// Casts rays from B's centre to the blended contour, sparsely at first and denser where the
// contour bends, then fills the rays that end near or inside A as fans around that centre. N must
// be a multiple of 4 for the coarse pass to wrap correctly.
QPainterPath bridgeOf(const QRectF& A, double r, const QRectF& B, int N, double k, double e) {
  QPainterPath bridge;
  if (!(k > 0) || B.isEmpty()) return bridge;
  const auto toA = [&](const QPointF& p) { return gooRoundedDistance(p, A, r); };
  const auto field = [&](const QPointF& p) { return gooSmoothMin(toA(p), gooPillDistance(p, B), k); };
  const QPointF c = B.center();
  const double L = std::max(B.width(), B.height()) / 2 + std::max(A.width(), A.height()) + k;
  const auto trace = [&](const QPointF& u) {
    double t = 0, prev = 0;
    while (true) {
      if (t >= L) return c + u * prev;
      const QPointF p = c + u * t;
      if (toA(p) < -k) return p;
      const double f = field(p);
      if (f >= 0) break;
      // The field changes no faster than the distance travelled, so a step of -f cannot jump the
      // contour, and the second term stops it leaping past the deep limit. The 0.5 floor keeps
      // steps from shrinking towards zero near the edge; four halvings then cut that overshoot to
      // about 0.03.
      const double step = std::max(std::min(-f, toA(p) + k), 0.5);
      prev = t;
      t += step;
    }
    double inside = prev, outside = t;
    for (int i = 0; i < 4; ++i) {
      const double mid = (inside + outside) / 2;
      if (field(c + u * mid) >= 0) outside = mid;
      else inside = mid;
    }
    return c + u * inside;
  };
  std::vector<std::optional<QPointF>> hits(static_cast<std::size_t>(N));
  std::vector<double> depth(static_cast<std::size_t>(N), 0.0);
  std::vector<bool> cast(static_cast<std::size_t>(N), false);
  const auto castRay = [&](int i) {
    const double angle = 2 * std::numbers::pi * i / N;
    const QPointF hit = trace(QPointF(std::cos(angle), std::sin(angle)));
    hits[static_cast<std::size_t>(i)] = hit;
    depth[static_cast<std::size_t>(i)] = toA(hit);
    cast[static_cast<std::size_t>(i)] = true;
  };
  for (int i = 0; i < N; i += 4) castRay(i);
  const auto chordDistance = [](const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    if (len == 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
    return std::abs(d.x() * (a.y() - p.y()) - d.y() * (a.x() - p.x())) / len;
  };
  // Uncast rays inherit the depth of the span's start, so they count as bound or unbound like it,
  // but they get no hit and add no point to the polygon.
  const auto skip = [&](int start, int end) {
    for (int i = start + 1; i < end; ++i) {
      const auto idx = static_cast<std::size_t>(i % N);
      if (!cast[idx]) depth[idx] = depth[static_cast<std::size_t>(start % N)];
    }
  };
  // Both ends of a span must already be cast. Ends that are both clear or both deep settle the
  // span; otherwise the middle ray is cast, and splitting stops once three flowing hits are within
  // e of a straight line.
  std::function<void(int, int)> refine = [&](int start, int end) {
    if (end - start < 2) return;
    const auto si = static_cast<std::size_t>(start % N), ei = static_cast<std::size_t>(end % N);
    const Reach rs = reachOf(depth[si], k), re = reachOf(depth[ei], k);
    if (rs == re && rs != Reach::flowing) {
      skip(start, end);
      return;
    }
    const int mid = (start + end) / 2;
    castRay(mid % N);
    const auto mi = static_cast<std::size_t>(mid % N);
    if (rs == Reach::flowing && re == Reach::flowing && reachOf(depth[mi], k) == rs && hits[si] && hits[ei] &&
        chordDistance(*hits[mi], *hits[si], *hits[ei]) <= e) {
      skip(start, mid);
      skip(mid, end);
      return;
    }
    refine(start, mid);
    refine(mid, end);
  };
  for (int j = 0; j < N; j += 4) refine(j, j + 4);
  const auto bound = [&](int i) { return depth[static_cast<std::size_t>(i % N)] < k; };
  // Starting at an unbound ray keeps a run that crosses index 0 in one piece. With N = 64 and rays
  // 60 to 3 bound, first is 4 and the run is collected as 60 to 67, reduced modulo N on use.
  int first = -1;
  for (int i = 0; i < N; ++i)
    if (!bound(i)) {
      first = i;
      break;
    }
  bool anyBound = false;
  for (int i = 0; i < N; ++i) anyBound = anyBound || bound(i);
  if (!anyBound) return bridge;
  if (first < 0) first = 0;
  std::vector<int> run;
  const auto closeRun = [&]() {
    if (run.size() > 1) {
      std::vector<QPointF> pts;
      for (std::size_t j = 0; j < run.size(); ++j) {
        const auto idx = static_cast<std::size_t>(run[j] % N);
        if (!hits[idx]) continue;
        const bool end = j == 0 || j + 1 == run.size();
        if (!end) {
          const double dp = depth[static_cast<std::size_t>(run[j - 1] % N)];
          const double dn = depth[static_cast<std::size_t>(run[j + 1] % N)];
          // An inner point whose neighbours are also deep lies well within A, which the union
          // covers anyway, so it is left out.
          if (depth[idx] < -k && dp < -k && dn < -k) continue;
        }
        pts.push_back(*hits[idx]);
      }
      std::vector<QPointF> poly{c};
      const auto simple = douglasPeucker(pts, e);
      poly.insert(poly.end(), simple.begin(), simple.end());
      addPolygon(bridge, poly);
    }
    run.clear();
  };
  // The extra pass at step N adds no ray; it closes a run that is still open at the end.
  for (int step = 0; step <= N; ++step) {
    const int i = first + step;
    if (bound(i) && step < N) run.push_back(i);
    else closeRun();
  }
  return bridge;
}

}  // namespace

QPainterPath gooPairOutline(const QRectF& a, const QRectF& b, bool coarse, double radius, double k) {
  const QPainterPath pathA = shapes::roundedSuperellipsePath(a, radius);
  const QPainterPath pathB = pillPath(b);
  const double pill = std::min(b.width(), b.height()) / 2;
  // With b at least k inside a, the pill's distance is k or more all along a's edge, so blending
  // cannot move that edge and a alone is the outline. The next test is the mirror case.
  if (gooPairDepth(a, b, radius, k) >= 0) return pathA;
  if (gooPairDepth(b, a, pill, k) >= 0) return pathB;
  const QPainterPath bridge = bridgeOf(a, radius, b, coarse ? 64 : 128, k, coarse ? 0.15 : 0.05);
  QPainterPath both = pathA;
  both.addPath(pathB);
  if (!bridge.isEmpty()) return both.united(bridge);
  return pathA.united(pathB);
}

std::vector<GooItem> gooRows(std::vector<GooItem> items) {
  std::erase_if(items, [](const GooItem& i) { return i.rect.isEmpty(); });
  std::stable_sort(items.begin(), items.end(),
                   [](const GooItem& a, const GooItem& b) { return a.rect.center().y() < b.rect.center().y(); });
  std::vector<std::vector<GooItem>> rows;
  for (const GooItem& item : items) {
    if (!rows.empty()) {
      const GooItem& head = rows.back().front();
      // Compared with the row's first item, not its latest, so a gradual drift cannot chain. For
      // heights of 20 and centres at 0, 8 and 16, the second joins (8 < 10) and the third starts a
      // new row (16 ≥ 10).
      if (std::abs(item.rect.center().y() - head.rect.center().y()) < std::min(item.rect.height(), head.rect.height()) / 2) {
        rows.back().push_back(item);
        continue;
      }
    }
    rows.push_back({item});
  }
  std::vector<GooItem> out;
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](const GooItem& a, const GooItem& b) { return a.rect.center().x() < b.rect.center().x(); });
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Expects the order gooRows returns. Lifts of 0 and 0.5 in one row give 8 + 8 × 0.5 = 12, while a
// 0 makes gooOutline draw no neck for that pair.
std::vector<double> gooBlends(const std::vector<GooItem>& items) {
  std::vector<double> blends;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const QRectF& a = items[i - 1].rect;
    const QRectF& b = items[i].rect;
    const bool sameRow = std::abs(a.center().y() - b.center().y()) < std::min(a.height(), b.height()) / 2;
    blends.push_back(sameRow ? 8 + 8 * std::max(items[i - 1].lift, items[i].lift) : 0.0);
  }
  return blends;
}

}  // namespace orvia
