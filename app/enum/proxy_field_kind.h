#pragma once
#include "base/enum_table.h"

namespace veldra {

// How an editable proxy option is edited.
enum class ProxyFieldKind { text, secret, number, toggle, choice, list, map };

template <>
struct EnumNames<ProxyFieldKind> {
  static constexpr std::array<std::pair<ProxyFieldKind, std::string_view>, 7> table{{
      {ProxyFieldKind::text, "text"},
      {ProxyFieldKind::secret, "secret"},
      {ProxyFieldKind::number, "number"},
      {ProxyFieldKind::toggle, "toggle"},
      {ProxyFieldKind::choice, "choice"},
      {ProxyFieldKind::list, "list"},
      {ProxyFieldKind::map, "map"},
  }};
};

}  // namespace veldra
