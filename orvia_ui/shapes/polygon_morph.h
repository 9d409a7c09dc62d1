#pragma once
// Measuring and morphing rounded polygons, after the published graphics-shapes morph: both
// outlines are measured by length, corners of equal convexity are paired by nearest position,
// the pairs map one outline's progress onto the other's, and both are cut at every cubic
// boundary of either so that their cubics pair up. Matching is done once per pair of shapes;
// only `asCubics` / `toPath` run per frame.

#include <QPainterPath>

#include <memory>
#include <utility>
#include <vector>

#include "orvia_ui/shapes/rounded_polygon.h"

namespace orvia::shapes {

// Measures a cubic by the polyline through its points at t = 0, 1/3, 2/3 and 1.
class LengthMeasurer {
 public:
  double measureCubic(const Cubic& cubic) const;
  // The curve parameter where the measured length from the start reaches `length`.
  double findCubicCutPoint(const Cubic& cubic, double length) const;
};

const LengthMeasurer& lengthMeasurer();

class MeasuredCubic {
 public:
  MeasuredCubic(Cubic cubic, double startOutlineProgress, double endOutlineProgress);
  const Cubic& cubic() const { return cubic_; }
  double startOutlineProgress() const { return start_; }
  double endOutlineProgress() const { return end_; }
  double measuredSize() const { return measuredSize_; }
  std::pair<MeasuredCubic, MeasuredCubic> cutAtProgress(double progress) const;
  void updateProgressRange(double endOutlineProgress);

 private:
  Cubic cubic_;
  double start_;
  double end_;
  double measuredSize_;
};

struct ProgressableFeature {
  double progress = 0.0;
  int featureIndex = 0;  // index into the polygon's features (always a corner)
  const Feature* feature = nullptr;
};

class MeasuredPolygon {
 public:
  static MeasuredPolygon measurePolygon(const RoundedPolygon& polygon);

  const std::vector<ProgressableFeature>& features() const { return features_; }
  int size() const { return static_cast<int>(cubics_.size()); }
  const MeasuredCubic& operator[](int index) const { return cubics_[static_cast<std::size_t>(index)]; }
  const MeasuredCubic* getOrNull(int index) const {
    return index >= 0 && index < size() ? &cubics_[static_cast<std::size_t>(index)] : nullptr;
  }
  MeasuredPolygon cutAndShift(double cuttingPoint) const;

 private:
  MeasuredPolygon(std::vector<ProgressableFeature> features, const std::vector<Cubic>& cubics,
                  const std::vector<double>& outlineProgress);
  std::vector<ProgressableFeature> features_;
  std::vector<MeasuredCubic> cubics_;
};

// A monotone, circular, piecewise-linear map between two outlines' progress.
class DoubleMapper {
 public:
  explicit DoubleMapper(const std::vector<std::pair<double, double>>& mappings);
  double map(double x) const;
  double mapBack(double x) const;

 private:
  std::vector<double> sourceValues_;
  std::vector<double> targetValues_;
};

double positiveModulo(double x);
double progressDistance(double p1, double p2);
double linearMap(const std::vector<double>& xs, const std::vector<double>& ys, double x);
void validateProgress(const std::vector<double>& values);
Point featureRepresentativePoint(const Feature& feature);
std::vector<std::pair<double, double>> doMapping(const std::vector<ProgressableFeature>& start,
                                                 const std::vector<ProgressableFeature>& end);
DoubleMapper featureMapper(const std::vector<ProgressableFeature>& start, const std::vector<ProgressableFeature>& end);

class Morph {
 public:
  Morph(const RoundedPolygon& start, const RoundedPolygon& end);

  // The outline at progress t (not clamped): 0 the start shape, 1 the end shape.
  std::vector<Cubic> asCubics(double t) const;
  QPainterPath toPath(double t) const;
  void addToPath(QPainterPath& path, double t) const;
  const std::vector<std::pair<Cubic, Cubic>>& matched() const { return match_; }

 private:
  std::vector<std::pair<Cubic, Cubic>> match_;
};

using MorphPtr = std::shared_ptr<const Morph>;

// The morph from the catalogue's circle to `target`, matched once per target object (weak
// cache). UI thread only.
MorphPtr circleMorphTo(const RoundedPolygonPtr& target);

}  // namespace orvia::shapes
