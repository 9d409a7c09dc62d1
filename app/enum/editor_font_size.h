#pragma once
#include "base/enum_table.h"

namespace veldra {

// Font size of the code editor; each carries its size in logical pixels.
enum class EditorFontSize { standard, large, extraLarge };

template <>
struct EnumNames<EditorFontSize> {
  static constexpr std::array<std::pair<EditorFontSize, std::string_view>, 3> table{{
      {EditorFontSize::standard, "standard"},
      {EditorFontSize::large, "large"},
      {EditorFontSize::extraLarge, "extraLarge"},
  }};
};

constexpr int editorFontPixelSize(EditorFontSize s) {
  constexpr std::array<int, 3> sizes{14, 16, 18};
  return sizes[enumIndex(s)];
}

}  // namespace veldra
