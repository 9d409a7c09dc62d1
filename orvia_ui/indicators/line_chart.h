#pragma once
// The kit's live sparkline: the latest samples right-aligned across the box as one smooth line
// with a soft fill beneath, Gaussian-smoothed, a cubic Hermite curve whose tangents are limited
// so it never swings far below zero, scaled to its peak (at least `minimumRange`).

#include <QColor>
#include <QPainter>
#include <QSizeF>

#include <memory>
#include <vector>

namespace orvia {

// A fixed-length window of raw samples (missing older ones are 0) and their smoothed values.
class LineSeries {
 public:
  static constexpr int kRadius = 4;

  static std::shared_ptr<const LineSeries> of(const std::vector<double>& values, int length);
  static std::shared_ptr<const LineSeries> append(const LineSeries& series, const std::vector<double>& newValues);
  const std::vector<double>& values() const { return values_; }
  const std::vector<double>& smoothed() const { return smoothed_; }

  static std::vector<double> blur(const std::vector<double>& values);
  // 0 at both ends; elsewhere the central difference clamped to ±3 × the point's value.
  static std::vector<double> slopesOf(const std::vector<double>& values);

  explicit LineSeries(std::vector<double> values);

 private:
  std::vector<double> values_;
  std::vector<double> smoothed_;
};

using LineSeriesPtr = std::shared_ptr<const LineSeries>;

// Keeps the series of a chart across updates: appends what a version step says is new,
// rebuilds on a capacity change or when the version went back.
class LineChartModel {
 public:
  void update(const std::vector<double>& values, long long version, int capacity);
  const LineSeriesPtr& series() const { return series_; }
  int capacity() const { return capacity_; }

 private:
  LineSeriesPtr series_;
  long long version_ = 0;
  int capacity_ = 0;
};

void paintLineChart(QPainter& p, const QSizeF& size, const LineSeries& series, int capacity, const QColor& color,
                    double minimumRange = 8192.0);

}  // namespace orvia
