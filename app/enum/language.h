#pragma once
#include "base/enum_table.h"

namespace veldra {

// Languages of the code editor and body views.
enum class Language { yaml, json, javaScript, xml, ini, text };

template <>
struct EnumNames<Language> {
  static constexpr std::array<std::pair<Language, std::string_view>, 6> table{{
      {Language::yaml, "yaml"},
      {Language::json, "json"},
      {Language::javaScript, "javaScript"},
      {Language::xml, "xml"},
      {Language::ini, "ini"},
      {Language::text, "text"},
  }};
};

}  // namespace veldra
