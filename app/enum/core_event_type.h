#pragma once
#include "base/enum_table.h"

namespace veldra {

// Kinds of events the core sends.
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

}  // namespace veldra
