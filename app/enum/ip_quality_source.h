#pragma once
#include "base/enum_table.h"

namespace veldra {

// IP-quality lookup services; each carries the label shown for it.
enum class IpQualitySource { identMe, ipApiCom, ipQuery, ipLocate, proxyCheck, ipApiIs };

template <>
struct EnumNames<IpQualitySource> {
  static constexpr std::array<std::pair<IpQualitySource, std::string_view>, 6> table{{
      {IpQualitySource::identMe, "identMe"},
      {IpQualitySource::ipApiCom, "ipApiCom"},
      {IpQualitySource::ipQuery, "ipQuery"},
      {IpQualitySource::ipLocate, "ipLocate"},
      {IpQualitySource::proxyCheck, "proxyCheck"},
      {IpQualitySource::ipApiIs, "ipApiIs"},
  }};
};

constexpr std::string_view ipQualitySourceLabel(IpQualitySource s) {
  constexpr std::array<std::string_view, 6> labels{"ident.me", "ip-api.com", "ipquery.io", "iplocate.io", "proxycheck.io", "ipapi.is"};
  return labels[enumIndex(s)];
}

}  // namespace veldra
