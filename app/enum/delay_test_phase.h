#pragma once
#include "base/enum_table.h"

namespace veldra {

// State of a pending delay test.
enum class DelayTestPhase { queued, running };

template <>
struct EnumNames<DelayTestPhase> {
  static constexpr std::array<std::pair<DelayTestPhase, std::string_view>, 2> table{{
      {DelayTestPhase::queued, "queued"},
      {DelayTestPhase::running, "running"},
  }};
};

}  // namespace veldra
