#pragma once
#include "base/enum_table.h"

namespace veldra {

// Why an IP-quality lookup gave no answer.
enum class IpQualitySourceStatus { failed, timeout, rateLimited, noType, ipMismatch };

template <>
struct EnumNames<IpQualitySourceStatus> {
  static constexpr std::array<std::pair<IpQualitySourceStatus, std::string_view>, 5> table{{
      {IpQualitySourceStatus::failed, "failed"},
      {IpQualitySourceStatus::timeout, "timeout"},
      {IpQualitySourceStatus::rateLimited, "rateLimited"},
      {IpQualitySourceStatus::noType, "noType"},
      {IpQualitySourceStatus::ipMismatch, "ipMismatch"},
  }};
};

}  // namespace veldra
