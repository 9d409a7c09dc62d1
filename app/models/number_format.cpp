#include "models/number_format.h"

#include <cmath>
#include <cstdlib>

namespace veldra {

TrafficShow traffic(double bytes) {
  static const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  double value = bytes;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  return {fixed(value), QString::fromLatin1(units[unit])};
}

QString fixed(double value) {
  QString text = QString::number(value, 'f', 1);
  if (!text.contains('.')) return text;
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

QString compact(qint64 value) {
  // The localisation library's short compact form for English: three significant
  // digits at most, one decimal only below ten of a unit.
  static const struct {
    double size;
    const char* suffix;
  } steps[] = {{1e12, "T"}, {1e9, "B"}, {1e6, "M"}, {1e3, "K"}};
  const double magnitude = std::fabs(static_cast<double>(value));
  const QString sign = value < 0 ? QStringLiteral("-") : QString();
  for (const auto& step : steps) {
    if (magnitude >= step.size) {
      double scaled = magnitude / step.size;
      if (scaled < 10) {
        scaled = std::round(scaled * 10) / 10;
        if (scaled >= 10) return sign + QString::number(static_cast<qint64>(scaled)) + step.suffix;
        return sign + fixed(scaled) + step.suffix;
      }
      return sign + QString::number(static_cast<qint64>(std::round(scaled))) + step.suffix;
    }
  }
  return QString::number(value);
}

}  // namespace veldra
