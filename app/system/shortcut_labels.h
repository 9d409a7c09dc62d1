#pragma once
// The short text of a hot-key binding shown beside tray menu items: Windows-style modifier
// labels and the key's label joined by "+", English only.

#include <QString>
#include <QStringList>

#include "enum/keyboard_modifier.h"
#include "models/settings_json.h"

namespace veldra {

class ShortcutLabels {
 public:
  // `key` is a USB HID usage: page × 65536 + usage id.
  static QString text(const KeySet<KeyboardModifier>& modifiers, qint64 key);
  static QStringList parts(const KeySet<KeyboardModifier>& modifiers, qint64 key);
  static QStringList modifierParts(const KeySet<KeyboardModifier>& modifiers);
  static QString key(qint64 key);
};

}  // namespace veldra
