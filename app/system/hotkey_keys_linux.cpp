/*
 * Translates a USB HID keyboard usage into an X keysym. hotKeyPlatformCode splits the usage into
 * page and key number, turns away other pages and looks the key up in a table built on the first
 * call and kept for the life of the program.
 */
#include <X11/keysym.h>

#include <map>

#include "system/hotkey_keys_platform.h"

namespace veldra::platform {

namespace {

constexpr int64_t kKeyboardUsagePage = 7;

const std::map<int64_t, uint32_t>& hotKeyKeysymTable() {
  static const std::map<int64_t, uint32_t> table = [] {
    std::map<int64_t, uint32_t> t;
    // Runs of keys are filled by offset because both HID and X number them consecutively. The
    // lower-case keysyms name the keys without Shift.
    for (int i = 0; i < 26; ++i) t[0x04 + i] = XK_a + i;
    // HID puts 0 after 9, so the loop covers 0x1E to 0x26 and zero follows by itself; the keypad
    // digits below do the same.
    for (int i = 0; i < 9; ++i) t[0x1E + i] = XK_1 + i;
    t[0x27] = XK_0;
    t[0x28] = XK_Return;
    t[0x29] = XK_Escape;
    t[0x2A] = XK_BackSpace;
    t[0x2B] = XK_Tab;
    t[0x2C] = XK_space;
    t[0x2D] = XK_minus;
    t[0x2E] = XK_equal;
    t[0x2F] = XK_bracketleft;
    t[0x30] = XK_bracketright;
    t[0x31] = XK_backslash;
    t[0x33] = XK_semicolon;
    t[0x34] = XK_apostrophe;
    t[0x35] = XK_grave;
    t[0x36] = XK_comma;
    t[0x37] = XK_period;
    t[0x38] = XK_slash;
    t[0x39] = XK_Caps_Lock;
    for (int i = 0; i < 12; ++i) t[0x3A + i] = XK_F1 + i;
    t[0x46] = XK_Print;
    t[0x47] = XK_Scroll_Lock;
    t[0x48] = XK_Pause;
    t[0x49] = XK_Insert;
    t[0x4A] = XK_Home;
    t[0x4B] = XK_Prior;
    t[0x4C] = XK_Delete;
    t[0x4D] = XK_End;
    t[0x4E] = XK_Next;
    t[0x4F] = XK_Right;
    t[0x50] = XK_Left;
    t[0x51] = XK_Down;
    t[0x52] = XK_Up;
    t[0x53] = XK_Num_Lock;
    t[0x54] = XK_KP_Divide;
    t[0x55] = XK_KP_Multiply;
    t[0x56] = XK_KP_Subtract;
    t[0x57] = XK_KP_Add;
    t[0x58] = XK_KP_Enter;
    for (int i = 0; i < 9; ++i) t[0x59 + i] = XK_KP_1 + i;
    t[0x62] = XK_KP_0;
    t[0x63] = XK_KP_Decimal;
    t[0x65] = XK_Menu;
    // F13 to F24 do not follow F12 in HID, hence a second run. Numbers left out, such as 0x32 and
    // 0x64, yield none.
    for (int i = 0; i < 12; ++i) t[0x68 + i] = XK_F13 + i;
    return t;
  }();
  return table;
}

}  // namespace

std::optional<uint32_t> hotKeyPlatformCode(int64_t hidUsage) {
  // For 0x70004 the upper part is 7 and the lower 0x04, which gives XK_a.
  if (hidUsage >> 16 != kKeyboardUsagePage) return std::nullopt;
  const auto& table = hotKeyKeysymTable();
  const auto it = table.find(hidUsage & 0xFFFF);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace veldra::platform
