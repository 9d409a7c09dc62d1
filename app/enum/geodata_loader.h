#pragma once
#include "base/enum_table.h"

namespace veldra {

// How the core loads geo data.
enum class GeodataLoader { standard, memconservative };

template <>
struct EnumNames<GeodataLoader> {
  static constexpr std::array<std::pair<GeodataLoader, std::string_view>, 2> table{{
      {GeodataLoader::standard, "standard"},
      {GeodataLoader::memconservative, "memconservative"},
  }};
};

}  // namespace veldra
