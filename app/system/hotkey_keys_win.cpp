/*
 * Translates a USB HID keyboard usage into a Windows virtual-key code. hotKeyPlatformCode accepts
 * the keyboard page alone and searches a table that is built once, on first use, and not changed
 * afterwards.
 */
#include <windows.h>

#include <map>

#include "system/hotkey_keys_platform.h"

namespace veldra::platform {

namespace {

constexpr int64_t kKeyboardUsagePage = 7;

const std::map<int64_t, uint32_t>& hotKeyVirtualKeyTable() {
  static const std::map<int64_t, uint32_t> table = [] {
    std::map<int64_t, uint32_t> t;
    // Virtual-key codes of letters equal the upper-case ASCII codes. Lower case would be wrong
    // here: 'a' is 0x61, which is VK_NUMPAD1.
    for (int i = 0; i < 26; ++i) t[0x04 + i] = 'A' + i;
    for (int i = 0; i < 9; ++i) t[0x1E + i] = '1' + i;
    t[0x27] = '0';
    t[0x28] = VK_RETURN;
    t[0x29] = VK_ESCAPE;
    t[0x2A] = VK_BACK;
    t[0x2B] = VK_TAB;
    t[0x2C] = VK_SPACE;
    t[0x2D] = VK_OEM_MINUS;
    t[0x2E] = VK_OEM_PLUS;
    // The numbered OEM codes carry the characters of the US layout, here the left bracket; other
    // layouts may print something else on these keys.
    t[0x2F] = VK_OEM_4;
    t[0x30] = VK_OEM_6;
    t[0x31] = VK_OEM_5;
    t[0x33] = VK_OEM_1;
    t[0x34] = VK_OEM_7;
    t[0x35] = VK_OEM_3;
    t[0x36] = VK_OEM_COMMA;
    t[0x37] = VK_OEM_PERIOD;
    t[0x38] = VK_OEM_2;
    t[0x39] = VK_CAPITAL;
    for (int i = 0; i < 12; ++i) t[0x3A + i] = VK_F1 + i;
    t[0x46] = VK_SNAPSHOT;
    t[0x47] = VK_SCROLL;
    t[0x48] = VK_PAUSE;
    t[0x49] = VK_INSERT;
    t[0x4A] = VK_HOME;
    t[0x4B] = VK_PRIOR;
    t[0x4C] = VK_DELETE;
    t[0x4D] = VK_END;
    t[0x4E] = VK_NEXT;
    t[0x4F] = VK_RIGHT;
    t[0x50] = VK_LEFT;
    t[0x51] = VK_DOWN;
    t[0x52] = VK_UP;
    t[0x53] = VK_NUMLOCK;
    t[0x54] = VK_DIVIDE;
    t[0x55] = VK_MULTIPLY;
    t[0x56] = VK_SUBTRACT;
    t[0x57] = VK_ADD;
    // Windows has no separate virtual key for the keypad's Enter, so 0x28 and 0x58 share a code
    // and cannot be told apart by it.
    t[0x58] = VK_RETURN;
    for (int i = 0; i < 9; ++i) t[0x59 + i] = VK_NUMPAD1 + i;
    t[0x62] = VK_NUMPAD0;
    t[0x63] = VK_DECIMAL;
    t[0x65] = VK_APPS;
    for (int i = 0; i < 12; ++i) t[0x68 + i] = VK_F13 + i;
    return t;
  }();
  return table;
}

}  // namespace

std::optional<uint32_t> hotKeyPlatformCode(int64_t hidUsage) {
  // 0x7001E splits into page 7 and key 0x1E, which gives '1'. A usage of another page stops here,
  // even if its low 16 bits match a table key.
  if (hidUsage >> 16 != kKeyboardUsagePage) return std::nullopt;
  const auto& table = hotKeyVirtualKeyTable();
  const auto it = table.find(hidUsage & 0xFFFF);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace veldra::platform
