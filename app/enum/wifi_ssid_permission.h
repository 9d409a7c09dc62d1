/*
 * Defines the outcomes of asking for the SSID permission, keeping a plain denial apart from a
 * permanent one, with names equal to the enumerators.
 */
#pragma once
#include "base/enum_table.h"

namespace veldra {

// Permission to read the Wi-Fi SSID.
enum class WifiSsidPermission { granted, denied, permanentlyDenied };

template <>
struct EnumNames<WifiSsidPermission> {
  static constexpr std::array<std::pair<WifiSsidPermission, std::string_view>, 3> table{{
      {WifiSsidPermission::granted, "granted"},
      {WifiSsidPermission::denied, "denied"},
      {WifiSsidPermission::permanentlyDenied, "permanentlyDenied"},
  }};
};

}  // namespace veldra
