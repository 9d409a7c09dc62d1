#pragma once
// Global hotkeys of the settings document.

#include <QString>

#include <optional>

#include "base/json.h"
#include "models/settings_json.h"
#include "models/shared_enums.h"

namespace veldra {

struct HotKeyAction {
  HotAction action = HotAction::start;
  // USB HID usage: page in the upper 16 bits, usage in the lower.
  std::optional<qint64> key;
  KeySet<KeyboardModifier> modifiers;

  bool operator==(const HotKeyAction&) const = default;
  static HotKeyAction fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

}  // namespace veldra
