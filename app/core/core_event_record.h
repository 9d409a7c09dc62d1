#pragma once
// The event envelope of the core's "message" callbacks. Stands in for the data model's
// record of the same name until both meet; readers of the payloads plug in per type.

#include "common/enum_table.h"
#include "common/json.h"

namespace veldra {

enum class CoreEventType { log, delay, request, requestTraffic, dns, loaded, crash, geoUpdate, routeChanged, dialerLoop };

template <>
struct EnumNames<CoreEventType> {
  static constexpr std::array<std::pair<CoreEventType, std::string_view>, 10> table{{
      {CoreEventType::log, "log"},
      {CoreEventType::delay, "delay"},
      {CoreEventType::request, "request"},
      {CoreEventType::requestTraffic, "requestTraffic"},
      {CoreEventType::dns, "dns"},
      {CoreEventType::loaded, "loaded"},
      {CoreEventType::crash, "crash"},
      {CoreEventType::geoUpdate, "geoUpdate"},
      {CoreEventType::routeChanged, "routeChanged"},
      {CoreEventType::dialerLoop, "dialerLoop"},
  }};
};

struct CoreEvent {
  CoreEventType type = CoreEventType::log;
  Json data;  // the payload as it came
  bool operator==(const CoreEvent&) const = default;
  static CoreEvent fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

}  // namespace veldra
