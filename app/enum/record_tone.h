#pragma once
#include "base/enum_table.h"

namespace veldra {

// Tone of connection and DNS record labels.
enum class RecordTone { neutral, error };

template <>
struct EnumNames<RecordTone> {
  static constexpr std::array<std::pair<RecordTone, std::string_view>, 2> table{{
      {RecordTone::neutral, "neutral"},
      {RecordTone::error, "error"},
  }};
};

}  // namespace veldra
