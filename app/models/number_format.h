#pragma once
// Traffic amounts and numbers for display.

#include <QString>

#include "models/traffic.h"

namespace veldra {

// Scales by 1024 up to TB: 1536 -> ("1.5", "KB").
TrafficShow traffic(double bytes);
// One decimal, trailing zeros and a trailing "." removed: 1.0 -> "1", 1.5 -> "1.5".
QString fixed(double value);
// Compact notation of the English locale: 999 -> "999", 1234 -> "1.2K", 15300000 -> "15M".
QString compact(qint64 value);

}  // namespace veldra
