#pragma once
#include "base/enum_table.h"
#include <span>

namespace veldra {

// Hotkey modifiers. Each carries the keys it stands for as USB HID usages of the keyboard
// page (left and right variants); fn has no usage on that page.
enum class KeyboardModifier { alt, capsLock, control, fn, meta, shift };

template <>
struct EnumNames<KeyboardModifier> {
  static constexpr std::array<std::pair<KeyboardModifier, std::string_view>, 6> table{{
      {KeyboardModifier::alt, "alt"},
      {KeyboardModifier::capsLock, "capsLock"},
      {KeyboardModifier::control, "control"},
      {KeyboardModifier::fn, "fn"},
      {KeyboardModifier::meta, "meta"},
      {KeyboardModifier::shift, "shift"},
  }};
};

inline std::span<const int> keyboardModifierKeys(KeyboardModifier m) {
  static constexpr std::array<int, 2> alt{0xE2, 0xE6};
  static constexpr std::array<int, 1> capsLock{0x39};
  static constexpr std::array<int, 2> control{0xE0, 0xE4};
  static constexpr std::array<int, 2> meta{0xE3, 0xE7};
  static constexpr std::array<int, 2> shift{0xE1, 0xE5};
  switch (m) {
    case KeyboardModifier::alt: return alt;
    case KeyboardModifier::capsLock: return capsLock;
    case KeyboardModifier::control: return control;
    case KeyboardModifier::fn: return {};
    case KeyboardModifier::meta: return meta;
    case KeyboardModifier::shift: return shift;
  }
  return {};
}

// Order in which shortcut labels show the modifiers.
inline constexpr std::array<KeyboardModifier, 6> kKeyboardModifierLabelOrder{
    KeyboardModifier::fn, KeyboardModifier::capsLock, KeyboardModifier::control,
    KeyboardModifier::alt, KeyboardModifier::shift, KeyboardModifier::meta};

}  // namespace veldra
