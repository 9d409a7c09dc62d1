#pragma once
// System-wide hot keys: the given list becomes the complete set; presses are reported
// with the hot key's id. Unavailable platforms fail the whole call with a reason.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvo::native {

// Modifier indexes on the wire: alt, capsLock, control, fn, meta, shift.
enum class HotKeyModifier : int32_t { alt, capsLock, control, fn, meta, shift };

struct HotKeyBinding {
  uint32_t id = 0;
  uint32_t key = 0;
  std::vector<HotKeyModifier> modifiers;
};
struct HotKeyFailure {
  uint32_t id = 0;
  std::string message;
};

class HotKeys {
 public:
  static HotKeys& instance();
  virtual ~HotKeys() = default;
  // Throws std::runtime_error when the whole call fails.
  virtual std::vector<HotKeyFailure> set(const std::vector<HotKeyBinding>& decls) = 0;
  // Replaces the press sink; throws when hot keys are unavailable.
  virtual void subscribe(std::function<void(uint32_t)> onPress) = 0;
};

}  // namespace kelvo::native
