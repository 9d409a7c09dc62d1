#pragma once
#include "base/enum_table.h"

namespace veldra {

// Network stack of the TUN device.
enum class TunStack { gvisor, system, mixed, mips };

template <>
struct EnumNames<TunStack> {
  static constexpr std::array<std::pair<TunStack, std::string_view>, 4> table{{
      {TunStack::gvisor, "gvisor"},
      {TunStack::system, "system"},
      {TunStack::mixed, "mixed"},
      {TunStack::mips, "mips"},
  }};
};

}  // namespace veldra
