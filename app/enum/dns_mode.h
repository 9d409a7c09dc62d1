#pragma once
#include "base/enum_table.h"

namespace veldra {

// Enhanced mode of the DNS section.
enum class DnsMode { normal, fakeIp, redirHost, hosts };

template <>
struct EnumNames<DnsMode> {
  static constexpr std::array<std::pair<DnsMode, std::string_view>, 4> table{{
      {DnsMode::normal, "normal"},
      {DnsMode::fakeIp, "fake-ip"},
      {DnsMode::redirHost, "redir-host"},
      {DnsMode::hosts, "hosts"},
  }};
  static constexpr std::array<std::string_view, 4> names{
      "normal", "fakeIp", "redirHost", "hosts"};
};

}  // namespace veldra
