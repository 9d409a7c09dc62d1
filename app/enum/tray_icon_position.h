#pragma once
#include "base/enum_table.h"

namespace veldra {

// Position of the tray icon in its menu rows.
enum class TrayIconPosition { leading };

template <>
struct EnumNames<TrayIconPosition> {
  static constexpr std::array<std::pair<TrayIconPosition, std::string_view>, 1> table{{
      {TrayIconPosition::leading, "leading"},
  }};
};

}  // namespace veldra
