/*
 * Defines the verdicts of a service check with two spellings each: a hyphenated one in `table` and
 * the enumerator's own in `names`.
 */
#pragma once
#include "base/enum_table.h"

namespace veldra {

// The verdict of one service check.
enum class ServiceProbeStatus { available, unavailable, restricted, disallowedIsp, blocked, unsupportedRegion, originalsOnly, comingSoon, timeout, failed };

template <>
struct EnumNames<ServiceProbeStatus> {
  static constexpr std::array<std::pair<ServiceProbeStatus, std::string_view>, 10> table{{
      {ServiceProbeStatus::available, "available"},
      {ServiceProbeStatus::unavailable, "unavailable"},
      {ServiceProbeStatus::restricted, "restricted"},
      {ServiceProbeStatus::disallowedIsp, "disallowed-isp"},
      {ServiceProbeStatus::blocked, "blocked"},
      {ServiceProbeStatus::unsupportedRegion, "unsupported-region"},
      {ServiceProbeStatus::originalsOnly, "originals-only"},
      {ServiceProbeStatus::comingSoon, "coming-soon"},
      {ServiceProbeStatus::timeout, "timeout"},
      {ServiceProbeStatus::failed, "failed"},
  }};
  // Has no enumerators beside the texts, so it must keep the row order of `table`. The two
  // spellings differ for four verdicts, among them disallowedIsp, which is "disallowed-isp" in
  // `table`.
  static constexpr std::array<std::string_view, 10> names{"available", "unavailable", "restricted", "disallowedIsp", "blocked",
                                                          "unsupportedRegion", "originalsOnly", "comingSoon", "timeout", "failed"};
};

}  // namespace veldra
