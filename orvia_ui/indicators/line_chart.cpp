/*
 * Turns recent samples into a smoothed curve and paints it against the right edge. LineChartModel
 * decides whether new samples can be appended or the window must be rebuilt; either way a new
 * immutable LineSeries results, smoothed once when constructed and not on each paint.
 * paintLineChart then builds the curve in sample units, scales it to its peak and only then
 * strokes it.
 */
#include "orvia_ui/indicators/line_chart.h"

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvia {
namespace {

// Weights exp(-d * d / 4.5) for distances 0 to 4, a Gaussian with a deviation of 1.5. blur indexes
// this by distance, so the table must have kRadius + 1 entries.
const std::array<double, 5>& chartKernel() {
  static const std::array<double, 5> k{std::exp(0.0), std::exp(-1 / 4.5), std::exp(-4 / 4.5), std::exp(-9 / 4.5),
                                       std::exp(-16 / 4.5)};
  return k;
}

}  // namespace

// Smoothing reads the member, not the moved-from parameter; this works because values_ is declared
// before smoothed_.
LineSeries::LineSeries(std::vector<double> values) : values_(std::move(values)), smoothed_(blur(values_)) {}

// Keeps the newest samples and pads on the left: {5, 7} at length 4 becomes {0, 0, 5, 7}.
std::shared_ptr<const LineSeries> LineSeries::of(const std::vector<double>& values, int length) {
  std::vector<double> window(static_cast<std::size_t>(length), 0.0);
  const std::size_t n = std::min(values.size(), window.size());
  std::copy(values.end() - static_cast<std::ptrdiff_t>(n), values.end(), window.end() - static_cast<std::ptrdiff_t>(n));
  return std::make_shared<const LineSeries>(std::move(window));
}

std::shared_ptr<const LineSeries> LineSeries::append(const LineSeries& series, const std::vector<double>& newValues) {
  std::vector<double> joined = series.values_;
  joined.insert(joined.end(), newValues.begin(), newValues.end());
  // Drops from the front until the old length is left, so {1, 2, 3} plus {4} gives {2, 3, 4}.
  joined.erase(joined.begin(), joined.end() - static_cast<std::ptrdiff_t>(series.values_.size()));
  return std::make_shared<const LineSeries>(std::move(joined));
}

std::vector<double> LineSeries::blur(const std::vector<double>& values) {
  const auto& kernel = chartKernel();
  const int n = static_cast<int>(values.size());
  std::vector<double> out(values.size());
  for (int i = 0; i < n; ++i) {
    double sum = 0, weights = 0;
    for (int j = std::max(0, i - kRadius); j <= std::min(i + kRadius, n - 1); ++j) {
      const double w = kernel[static_cast<std::size_t>(std::abs(j - i))];
      sum += values[static_cast<std::size_t>(j)] * w;
      weights += w;
    }
    // Dividing by the weights actually used keeps the ends from sagging where neighbours are
    // lacking.
    out[static_cast<std::size_t>(i)] = sum / weights;
  }
  return out;
}

std::vector<double> LineSeries::slopesOf(const std::vector<double>& y) {
  std::vector<double> s(y.size(), 0.0);
  for (std::size_t i = 1; i + 1 < y.size(); ++i) {
    // With a slope of at most three times the value, the control points at a third of the slope
    // cannot fall below zero, and so neither can the curve. Values must not be negative, since
    // clamp needs ordered bounds.
    s[i] = std::clamp((y[i + 1] - y[i - 1]) / 2, -3 * y[i], 3 * y[i]);
  }
  return s;
}

void LineChartModel::update(const std::vector<double>& values, long long version, int capacity) {
  const long long d = version - version_;
  // The version step is taken as the number of new samples at the end of values. A step larger
  // than values means some were missed, so the window is rebuilt.
  if (series_ && capacity == capacity_ && d >= 0 && d <= static_cast<long long>(values.size())) {
    if (d > 0) series_ = LineSeries::append(*series_, std::vector<double>(values.end() - d, values.end()));
  } else {
    // The extra samples lie left of the box, so the line enters from outside and its first visible
    // point is smoothed from a full set of neighbours.
    series_ = LineSeries::of(values, capacity + LineSeries::kRadius + 1);
  }
  version_ = version;
  capacity_ = capacity;
}

void paintLineChart(QPainter& p, const QSizeF& size, const LineSeries& series, int capacity, const QColor& color,
                    double minimumRange) {
  const std::vector<double>& y = series.smoothed();
  const int n = static_cast<int>(y.size());
  if (n < 2 || capacity < 2) return;
  const std::vector<double> s = LineSeries::slopesOf(y);
  const double w = size.width(), h = size.height();
  const double c = w / (capacity - 1);
  auto xOf = [&](int i) { return w - (n - 1 - i) * c; };
  // In sample units, y upwards.
  QPainterPath line;
  line.moveTo(xOf(0), y[0]);
  for (int i = 1; i < n; ++i) {
    const auto a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(i);
    line.cubicTo(xOf(i - 1) + c / 3, y[a] + s[a] / 3, xOf(i) - c / 3, y[b] - s[b] / 3, xOf(i), y[b]);
  }
  // Here y points up, so the rectangle's bottom is the peak. The minimum keeps a quiet series low
  // and a positive one prevents a division by zero.
  const double f = std::max(line.boundingRect().bottom(), minimumRange);
  // Puts zero on the lower edge and the peak 2 pixels below the top, leaving room for the pen. For
  // h = 40, half the peak lands at 21.
  const QTransform toScreen(1, 0, 0, -(h - 2) / f, 0, h);
  const QPainterPath mapped = toScreen.map(line);
  QPainterPath area = mapped;
  area.lineTo(xOf(n - 1), h);
  area.lineTo(xOf(0), h);
  area.closeSubpath();
  QColor fill = color;
  fill.setAlphaF(color.alphaF() * 0.14);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
  p.fillPath(area, fill);
  p.strokePath(mapped, QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.restore();
}

}  // namespace orvia
