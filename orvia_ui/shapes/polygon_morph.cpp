/*
 * This code turns two rounded polygons into a list of paired cubics that can be blended at any
 * progress. Each outline is measured into cubics carrying a progress range from 0 to 1, and each
 * corner gets a progress of its own. Corner pairs become a circular map between the two scales,
 * the second outline is rotated so that its start matches the first one's, and a two-pointer walk
 * cuts both at the union of their boundaries. Blending afterwards needs just the stored pairs. The
 * order matters: measure, map, shift, then walk, since each step uses the progress values of the
 * one before.
 */
#include "orvia_ui/shapes/polygon_morph.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "contract/contract.h"
#include "orvia_ui/shapes/material_shapes.h"

namespace orvia::shapes {
namespace {

// The parameter and the length reached (Part of the three-chord measure).
std::pair<double, double> closestProgressTo(const Cubic& cubic, double threshold) {
  double total = 0.0;
  double remainder = threshold;
  Point prev{cubic.anchor0X(), cubic.anchor0Y()};
  for (int i = 1; i <= 3; ++i) {
    const double progress = i / 3.0;
    const Point point = cubic.pointOnCurve(progress);
    const double segment = (point - prev).distance();
    // With three chords of length 1 and a threshold of 1.5, the second chord is reached with 0.5
    // remaining, so share is 0.5 and the result is 2/3 - 0.5/3 = 0.5.
    if (segment >= remainder) {
      // A chord of length 0 gets here when nothing remains to be covered; taking the whole share
      // avoids 0/0.
      const double share = segment > 0.0 ? remainder / segment : 1.0;
      return {progress - (1.0 - share) / 3.0, threshold};
    }
    remainder -= segment;
    total += segment;
    prev = point;
  }
  return {1.0, total};
}

std::string joinValues(const std::vector<double>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i]);
    out.append(buffer, result.ptr);
  }
  return out;
}

bool progressInRange(double progress, double from, double to) {
  return to >= from ? (progress >= from && progress <= to) : (progress >= from || progress <= to);
}

}  // namespace

double LengthMeasurer::measureCubic(const Cubic& cubic) const {
  // An infinite threshold is not reached by any finite chord, so the walk runs to the end and
  // returns the full length.
  return closestProgressTo(cubic, std::numeric_limits<double>::infinity()).second;
}

double LengthMeasurer::findCubicCutPoint(const Cubic& cubic, double length) const {
  return closestProgressTo(cubic, length).first;
}

const LengthMeasurer& lengthMeasurer() {
  static const LengthMeasurer measurer;
  return measurer;
}

MeasuredCubic::MeasuredCubic(Cubic cubic, double start, double end)
    : cubic_(cubic), start_(start), end_(end), measuredSize_(lengthMeasurer().measureCubic(cubic_)) {
  contract::expects<std::invalid_argument>(!(end < start), "endOutlineProgress is expected to be equal or greater than startOutlineProgress");
}

void MeasuredCubic::updateProgressRange(double endOutlineProgress) {
  contract::expects<std::invalid_argument>(!(endOutlineProgress < start_),
                                           "endOutlineProgress is expected to be equal or greater than startOutlineProgress");
  end_ = endOutlineProgress;
}

// Progress is turned into a share of the measured length, and that into a curve parameter. For a
// range of 0.2 to 0.6, a cut at 0.3 lies at a quarter of the length. The clamp absorbs rounding
// that puts the cut slightly outside the range, and both halves take the same bounded value, so
// their ranges meet without a gap.
std::pair<MeasuredCubic, MeasuredCubic> MeasuredCubic::cutAtProgress(double progress) const {
  const double bounded = std::clamp(progress, start_, end_);
  const double relative = (bounded - start_) / (end_ - start_);
  const double t = lengthMeasurer().findCubicCutPoint(cubic_, relative * measuredSize_);
  contract::expects<std::invalid_argument>(t >= 0.0 && t <= 1.0, "Cubic cut point is expected to be between 0 and 1.");
  auto [c1, c2] = cubic_.split(t);
  return {MeasuredCubic(c1, start_, bounded), MeasuredCubic(c2, bounded, end_)};
}

MeasuredPolygon::MeasuredPolygon(std::vector<ProgressableFeature> features, const std::vector<Cubic>& cubics,
                                 const std::vector<double>& outlineProgress)
    : features_(std::move(features)) {
  // The start is carried over from the last kept cubic, so the span of a skipped one goes to its
  // successor and the ranges stay contiguous. With progress 0, 0.000005, 0.5 the first cubic is
  // dropped and the second covers 0 to 0.5.
  double start = 0.0;
  for (std::size_t i = 0; i < cubics.size(); ++i) {
    if (outlineProgress[i + 1] - outlineProgress[i] > kDistanceEpsilon) {
      cubics_.emplace_back(cubics[i], start, outlineProgress[i + 1]);
      start = outlineProgress[i + 1];
    }
  }
  contract::expects<std::invalid_argument>(!cubics_.empty(), "Polygon outline has no measurable length");
  // Stretching the last range to exactly 1 covers skipped cubics at the tail as well as rounding
  // in the running sums.
  cubics_.back().updateProgressRange(1.0);
}

// Lengths are summed over the features' own cubics, not over the polygon's joined outline. The
// returned features point into the polygon, so it must outlive them and anything that reads
// through them.
MeasuredPolygon MeasuredPolygon::measurePolygon(const RoundedPolygon& polygon) {
  std::vector<Cubic> cubics;
  std::vector<std::pair<int, std::size_t>> cornerToCubic;  // feature index, middle cubic index
  const auto& features = polygon.features();
  for (std::size_t f = 0; f < features.size(); ++f) {
    const auto& fc = features[f].cubics();
    for (std::size_t c = 0; c < fc.size(); ++c) {
      // Integer division picks the arc of a three-cubic corner (3 / 2 = 1) and the sole cubic of
      // an unrounded one (1 / 2 = 0).
      if (features[f].isCorner() && c == fc.size() / 2) cornerToCubic.emplace_back(static_cast<int>(f), cubics.size());
      cubics.push_back(fc[c]);
    }
  }
  std::vector<double> measures{0.0};
  for (const Cubic& c : cubics) {
    const double m = lengthMeasurer().measureCubic(c);
    contract::expects(!(m < 0.0), "Measured cubic is expected to be greater or equal to zero");
    measures.push_back(measures.back() + m);
  }
  const double total = measures.back();
  std::vector<double> progress;
  progress.reserve(measures.size());
  for (double m : measures) progress.push_back(m / total);
  std::vector<ProgressableFeature> out;
  for (const auto& [f, ix] : cornerToCubic) {
    // A corner's progress is the middle of that cubic's span: 0.2 to 0.3 gives 0.25.
    out.push_back({positiveModulo((progress[ix] + progress[ix + 1]) / 2.0), f, &features[static_cast<std::size_t>(f)]});
  }
  return MeasuredPolygon(std::move(out), cubics, progress);
}

MeasuredPolygon MeasuredPolygon::cutAndShift(double c) const {
  contract::expects<std::invalid_argument>(c >= 0.0 && c <= 1.0, "Cutting point is expected to be between 0 and 1");
  // A cut this close to the start would leave a sliver, so the outline is returned unrotated.
  if (c < kDistanceEpsilon) return *this;
  int target = 0;
  // Inclusive ends mean that a cut exactly on a boundary picks the earlier cubic; its empty second
  // half then spans no progress and the constructor drops it.
  while (target < size() && !(cubics_[static_cast<std::size_t>(target)].startOutlineProgress() <= c &&
                              c <= cubics_[static_cast<std::size_t>(target)].endOutlineProgress())) {
    ++target;
  }
  if (target == size()) target = size() - 1;
  auto [before, after] = cubics_[static_cast<std::size_t>(target)].cutAtProgress(c);
  // The new outline is the second half of the cut cubic, the others in circular order, then the
  // first half. That is one cubic more than before, and the progress list needs one entry more
  // than the cubics. With ranges 0–0.4 and 0.4–1 cut at 0.5, the progress becomes 0, 0.5, 0.9, 1.
  std::vector<Cubic> cubics{after.cubic()};
  for (int i = 1; i < size(); ++i) cubics.push_back(cubics_[static_cast<std::size_t>((i + target) % size())].cubic());
  cubics.push_back(before.cubic());
  std::vector<double> progress{0.0};
  for (std::size_t index = 1; index < cubics.size(); ++index) {
    const int cubicIndex = (target + static_cast<int>(index) - 1) % size();
    progress.push_back(positiveModulo(cubics_[static_cast<std::size_t>(cubicIndex)].endOutlineProgress() - c));
  }
  // The end is written as a literal because the modulo would turn 1 into 0.
  progress.push_back(1.0);
  std::vector<ProgressableFeature> features = features_;
  // Corners shift by the same amount as the cubics, which keeps them at the same places on the
  // outline.
  for (auto& f : features) f.progress = positiveModulo(f.progress - c);
  return MeasuredPolygon(std::move(features), cubics, progress);
}

// The result lies in [0, 1): -0.25 gives 0.75. The last test is needed because adding 1 to a tiny
// negative remainder can round to exactly 1, which has to become 0.
double positiveModulo(double x) {
  const double m = std::fmod(x, 1.0);
  const double r = m < 0.0 ? m + 1.0 : m;
  return r >= 1.0 ? 0.0 : r;
}

// Takes the shorter way round the circle, so 0.95 and 0.05 are 0.1 apart. Both arguments are
// expected in [0, 1].
double progressDistance(double p1, double p2) {
  const double d = std::abs(p1 - p2);
  return std::min(d, 1.0 - d);
}

void validateProgress(const std::vector<double>& p) {
  contract::expects<std::invalid_argument>(!p.empty(), "List is empty.");
  // Starting from the last value checks the closing step too. A lone value is compared with itself
  // and refused, so a mapping needs at least two entries.
  double prev = p.back();
  int wraps = 0;
  for (double curr : p) {
    contract::expects<std::invalid_argument>(curr >= 0.0 && curr < 1.0,
                                             [&] { return "FloatMapping - Progress outside of range: " + joinValues(p); });
    contract::expects<std::invalid_argument>(progressDistance(curr, prev) > kDistanceEpsilon,
                                             [&] { return "FloatMapping - Progress repeats a value: " + joinValues(p); });
    // The counter rises only on a descent, and one is allowed anywhere on the circle: 0.8, 0.1,
    // 0.4 passes, while 0.1, 0.5, 0.3 descends twice, counting the closing step, and fails.
    contract::expects<std::invalid_argument>(!(curr < prev && ++wraps > 1),
                                             [&] { return "FloatMapping - Progress wraps more than once: " + joinValues(p); });
    prev = curr;
  }
}

double linearMap(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  const std::size_t n = xs.size();
  std::size_t i = 0;
  while (i < n && !progressInRange(x, xs[i], xs[(i + 1) % n])) ++i;
  contract::expects(i != n, "segmentStartIndex not found.");
  const std::size_t e = (i + 1) % n;
  const double sizeX = positiveModulo(xs[e] - xs[i]);
  const double sizeY = positiveModulo(ys[e] - ys[i]);
  // On a very short segment the quotient would be dominated by rounding, so its middle is used
  // instead.
  const double position = sizeX < 0.001 ? 0.5 : positiveModulo(x - xs[i]) / sizeX;
  return positiveModulo(ys[i] + sizeY * position);
}

DoubleMapper::DoubleMapper(const std::vector<std::pair<double, double>>& mappings) {
  for (const auto& [s, t] : mappings) {
    sourceValues_.push_back(s);
    targetValues_.push_back(t);
  }
  validateProgress(sourceValues_);
  validateProgress(targetValues_);
}

double DoubleMapper::map(double x) const { return linearMap(sourceValues_, targetValues_, x); }
double DoubleMapper::mapBack(double x) const { return linearMap(targetValues_, sourceValues_, x); }

// The midpoint between the run's two ends stands for the feature. For a rounded corner this lies
// off the vertex, towards the inside of the bend; for an unrounded one it is the vertex itself.
Point featureRepresentativePoint(const Feature& feature) {
  const Cubic& first = feature.cubics().front();
  const Cubic& last = feature.cubics().back();
  return {(first.anchor0X() + last.anchor1X()) / 2.0, (first.anchor0Y() + last.anchor1Y()) / 2.0};
}

// Pairs are chosen greedily, nearest first, and a candidate is taken only if the mapping stays in
// the same circular order on both sides. The squared distance is enough because it is used just
// for ordering.
std::vector<std::pair<double, double>> doMapping(const std::vector<ProgressableFeature>& start,
                                                 const std::vector<ProgressableFeature>& end) {
  struct DistanceVertex {
    double distance;
    std::size_t f1, f2;
  };
  std::vector<DistanceVertex> candidates;
  for (std::size_t i = 0; i < start.size(); ++i) {
    for (std::size_t j = 0; j < end.size(); ++j) {
      if (start[i].feature->convex() != end[j].feature->convex()) continue;
      const Point d = featureRepresentativePoint(*start[i].feature) - featureRepresentativePoint(*end[j].feature);
      candidates.push_back({d.distanceSquared(), i, j});
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const DistanceVertex& a, const DistanceVertex& b) { return a.distance < b.distance; });
  // With nothing to pair, two points half a turn apart give the identity map.
  if (candidates.empty()) return {{0.0, 0.0}, {0.5, 0.5}};
  if (candidates.size() == 1) {
    const double a = start[candidates[0].f1].progress, b = end[candidates[0].f2].progress;
    // A second pair half a turn further on both sides turns the lone match into a pure shift, as
    // the mapper does not accept a single entry.
    return {{a, b}, {std::fmod(a + 0.5, 1.0), std::fmod(b + 0.5, 1.0)}};
  }
  std::vector<std::pair<double, double>> mapping;
  std::set<std::size_t> used1, used2;
  for (const DistanceVertex& v : candidates) {
    if (used1.count(v.f1) || used2.count(v.f2)) continue;
    const double p1 = start[v.f1].progress, p2 = end[v.f2].progress;
    // The list stays sorted by start progress, so this position also yields the two circular
    // neighbours; with one entry so far, both are that entry.
    const auto it = std::lower_bound(mapping.begin(), mapping.end(), p1,
                                     [](const std::pair<double, double>& m, double p) { return m.first < p; });
    contract::expects(it == mapping.end() || it->first != p1, "There can't be two features with the same progress.");
    const std::size_t insertion = static_cast<std::size_t>(it - mapping.begin());
    const std::size_t n = mapping.size();
    if (n >= 1) {
      const auto& before = mapping[(insertion + n - 1) % n];
      const auto& after = mapping[insertion % n];
      if (progressDistance(p1, before.first) < kDistanceEpsilon || progressDistance(p1, after.first) < kDistanceEpsilon ||
          progressDistance(p2, before.second) < kDistanceEpsilon || progressDistance(p2, after.second) < kDistanceEpsilon) {
        // A rejected pair leaves both corners unmarked, so either can still be matched by a later,
        // more distant candidate.
        continue;
      }
      // The end progress must lie between the neighbours' end values, or the map would run
      // backwards. Between 0.2→0.3 and 0.6→0.7, a pair 0.4→0.8 is refused.
      if (n > 1 && !progressInRange(p2, before.second, after.second)) continue;
    }
    mapping.insert(mapping.begin() + static_cast<std::ptrdiff_t>(insertion), {p1, p2});
    used1.insert(v.f1);
    used2.insert(v.f2);
  }
  return mapping;
}

DoubleMapper featureMapper(const std::vector<ProgressableFeature>& start, const std::vector<ProgressableFeature>& end) {
  std::vector<ProgressableFeature> corners1, corners2;
  for (const auto& f : start) if (f.feature->isCorner()) corners1.push_back(f);
  for (const auto& f : end) if (f.feature->isCorner()) corners2.push_back(f);
  return DoubleMapper(doMapping(corners1, corners2));
}

Morph::Morph(const RoundedPolygon& start, const RoundedPolygon& end) {
  const MeasuredPolygon measured1 = MeasuredPolygon::measurePolygon(start);
  const MeasuredPolygon measured2 = MeasuredPolygon::measurePolygon(end);
  const DoubleMapper mapper = featureMapper(measured1.features(), measured2.features());
  // This is the place on the end outline that corresponds to progress 0 of the start outline;
  // rotating to it lets both walks begin together.
  const double cut = mapper.map(0.0);
  const MeasuredPolygon& bs1 = measured1;
  const MeasuredPolygon bs2 = measured2.cutAndShift(cut);
  int i1 = 0, i2 = 0;
  std::optional<MeasuredCubic> b1, b2;
  if (const auto* c = bs1.getOrNull(i1++)) b1 = *c;
  if (const auto* c = bs2.getOrNull(i2++)) b2 = *c;
  while (b1 && b2) {
    // The last cubic's end is taken as 1 directly, because on a circular scale 1 and 0 coincide
    // and the mapped value could come back as 0 and stop the walk short. The second outline's
    // other ends are unshifted by `cut` and mapped back, so the two are compared on the start
    // outline's scale.
    const double b1a = i1 == bs1.size() ? 1.0 : b1->endOutlineProgress();
    const double b2a = i2 == bs2.size() ? 1.0 : mapper.mapBack(positiveModulo(b2->endOutlineProgress() + cut));
    const double minb = std::min(b1a, b2a);
    std::optional<MeasuredCubic> seg1, seg2, next1, next2;
    // The outline that reaches further is cut at the nearer boundary, and its rest stays current
    // for the next round without advancing the index. Differences within the tolerance count as
    // equal, which avoids tiny leftover pieces.
    if (b1a > minb + kProgressEpsilon) {
      auto [a, b] = b1->cutAtProgress(minb);
      seg1 = a;
      next1 = b;
    } else {
      seg1 = b1;
      if (const auto* c = bs1.getOrNull(i1++)) next1 = *c;
    }
    if (b2a > minb + kProgressEpsilon) {
      // The boundary is on the start outline's scale, so it is mapped to the end outline and
      // shifted by `cut` to fit the rotated ranges.
      auto [a, b] = b2->cutAtProgress(positiveModulo(mapper.map(minb) - cut));
      seg2 = a;
      next2 = b;
    } else {
      seg2 = b2;
      if (const auto* c = bs2.getOrNull(i2++)) next2 = *c;
    }
    match_.emplace_back(seg1->cubic(), seg2->cubic());
    b1 = next1;
    b2 = next2;
  }
}

std::vector<Cubic> Morph::asCubics(double t) const {
  std::vector<Cubic> out;
  out.reserve(match_.size());
  for (const auto& [a, b] : match_) {
    std::array<double, 8> p{};
    for (std::size_t k = 0; k < 8; ++k) p[k] = a.points()[k] * (1.0 - t) + b.points()[k] * t;
    out.emplace_back(p);
  }
  // The last end is set to the first start, so the outline closes exactly in spite of rounding.
  if (!out.empty()) out.back() = out.back().withEnd(out.front().anchor0X(), out.front().anchor0Y());
  return out;
}

// Writes the same blend as asCubics straight into the path, without an intermediate list. It
// appends a closed subpath and keeps what the path already holds; an empty match adds nothing.
void Morph::addToPath(QPainterPath& path, double t) const {
  if (match_.empty()) return;
  const double u = 1.0 - t;
  auto blend = [u, t](double a, double b) { return a * u + b * t; };
  const auto& first = match_.front();
  const double x0 = blend(first.first.anchor0X(), first.second.anchor0X());
  const double y0 = blend(first.first.anchor0Y(), first.second.anchor0Y());
  path.moveTo(x0, y0);
  for (std::size_t i = 0; i < match_.size(); ++i) {
    const auto& a = match_[i].first.points();
    const auto& b = match_[i].second.points();
    const bool last = i + 1 == match_.size();
    path.cubicTo(blend(a[2], b[2]), blend(a[3], b[3]), blend(a[4], b[4]), blend(a[5], b[5]),
                 last ? x0 : blend(a[6], b[6]), last ? y0 : blend(a[7], b[7]));
  }
  path.closeSubpath();
}

QPainterPath Morph::toPath(double t) const {
  QPainterPath path;
  addToPath(path, t);
  return path;
}

MorphPtr circleMorphTo(const RoundedPolygonPtr& target) {
  struct Entry {
    std::weak_ptr<const RoundedPolygon> owner;
    MorphPtr morph;
  };
  static std::map<const RoundedPolygon*, Entry> cache;
  auto it = cache.find(target.get());
  // The weak owner shows whether the address still belongs to the object the morph was made for.
  // The morph holds copies of the cubics, so the cache does not keep the target alive.
  if (it != cache.end() && !it->second.owner.expired()) return it->second.morph;
  std::erase_if(cache, [](const auto& kv) { return kv.second.owner.expired(); });
  auto morph = std::make_shared<const Morph>(*MaterialShapes::circle(), *target);
  cache[target.get()] = Entry{target, morph};
  return morph;
}

}  // namespace orvia::shapes
