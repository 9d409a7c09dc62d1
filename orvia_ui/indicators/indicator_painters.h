#pragma once
// The painters of the kit's loading indicators: the arc spinner, the relay of three hopping
// shapes, the loading bar and linear progress. Pure functions over a QPainter; the owners pass
// their controllers' values. With animations disabled the spinner, the relay and the bar keep
// a calm pulsing form instead of moving.

#include <QColor>
#include <QPainter>
#include <QSizeF>

#include <optional>

namespace orvia {

// progress: the 3200 ms loop value.
void paintArcIndicator(QPainter& p, const QSizeF& size, double progress, const QColor& color, bool animationsDisabled);

// progress: the 1200 ms loop value; rise: the entrance (0..1); presence: the enclosing
// loading slot's presence, when there is one.
void paintRelayIndicator(QPainter& p, const QSizeF& size, double progress, double rise, std::optional<double> presence,
                         const QColor& color, bool animationsDisabled);

// height: the bar's curved presence; loop: the 1800 ms loop value.
void paintLoadingBar(QPainter& p, const QSizeF& size, double height, double loop, const QColor& color,
                     bool animationsDisabled);

// value: clamped 0..1, or none for the indeterminate sweep at loop value t.
void paintLinearProgress(QPainter& p, const QSizeF& size, const QColor& trackColor, const QColor& color,
                         std::optional<double> value, double t, bool rightToLeft);

// The wall-clock phased pulse of skeleton pills: 1 at the start of a cycle, 0.5 halfway.
double skeletonPulse(double t);

}  // namespace orvia
