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
  // digits at most, one decimal only below ten of a unit. A value that rounds up to a
  // thousand of a unit is shown in the next unit (999,999 is "1M", not "1000K").
  static const struct {
    double size;
    const char* suffix;
  } steps[] = {{1e3, "K"}, {1e6, "M"}, {1e9, "B"}, {1e12, "T"}};
  constexpr int stepCount = 4;
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude < steps[0].size) return QString::number(value);
  const QString sign = value < 0 ? QStringLiteral("-") : QString();
  int unit = 0;
  while (unit + 1 < stepCount && magnitude >= steps[unit + 1].size) ++unit;
  for (;;) {
    const double scaled = magnitude / steps[unit].size;
    const double shown = scaled < 10 ? std::round(scaled * 10) / 10 : std::round(scaled);
    if (shown >= 1000 && unit + 1 < stepCount) {
      ++unit;
      continue;
    }
    const QString digits = shown < 10 ? fixed(shown) : QString::number(static_cast<qint64>(shown));
    return sign + digits + steps[unit].suffix;
  }
}

}  // namespace veldra
