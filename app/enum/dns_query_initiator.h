#pragma once
#include "base/enum_table.h"

namespace veldra {

// Who caused a DNS query.
enum class DnsQueryInitiator { app, rule, direct, proxy, other };

template <>
struct EnumNames<DnsQueryInitiator> {
  static constexpr std::array<std::pair<DnsQueryInitiator, std::string_view>, 5> table{{
      {DnsQueryInitiator::app, "app"},
      {DnsQueryInitiator::rule, "rule"},
      {DnsQueryInitiator::direct, "direct"},
      {DnsQueryInitiator::proxy, "proxy"},
      {DnsQueryInitiator::other, "other"},
  }};
};

}  // namespace veldra
