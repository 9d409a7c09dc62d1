#pragma once
// A traffic sample of the core ("traffic.current", "traffic.total") and the display form
// of a byte amount.

#include <QString>

#include "base/json.h"
#include "base/text_form.h"

namespace veldra {

struct Traffic {
  // Bytes; the core may send integers or reals and both are kept as they came.
  double up = 0;
  double down = 0;
  bool operator==(const Traffic&) const = default;

  static Traffic fromJson(const Json& j);
  Json toJson() const;
  QString toString() const { return TextForm("Traffic").field("up", up).field("down", down).str(); }
};

struct TrafficShow {
  QString value;
  QString unit;
  bool operator==(const TrafficShow&) const = default;

  QString show() const { return value + unit; }
  QString toString() const { return TextForm("TrafficShow").field("value", value).field("unit", unit).str(); }
};

}  // namespace veldra
