// Hot-key bindings as the tray shows them.

#include <gtest/gtest.h>

#include "system/shortcut_labels.h"

using namespace veldra;

namespace {
// A key is a USB HID usage: the page in the upper 16 bits, the id in the lower ones. So kb(0xE0)
// is 0x700e0, the text expected below for a key without a label.
constexpr qint64 kb(qint64 id) { return 7 * 65536 + id; }
constexpr qint64 consumer(qint64 id) { return 12 * 65536 + id; }
}  // namespace

TEST(ShortcutLabels, ModifiersInTheirFixedOrderThenTheKey) {
  using M = KeyboardModifier;
  struct Row {
    KeySet<M> modifiers;
    qint64 key;
    const char16_t* text;
  };
  // Modifiers are listed out of display order on purpose. Keypad and digit rows take both ends of
  // their ranges, because HID puts 0 after 9: 0x59 is Num 1, but 0x62 is Num 0.
  const Row rows[] = {
      {{M::shift, M::control}, kb(0x04), u"Ctrl+Shift+A"},
      {{M::meta, M::fn, M::alt}, kb(0x3A), u"Fn+Alt+Win+F1"},
      {{M::capsLock, M::shift}, kb(0x1D), u"Caps Lock+Shift+Z"},
      {{}, kb(0x62), u"Num 0"},
      {{}, kb(0x59), u"Num 1"},
      {{}, kb(0x69), u"F14"},
      {{}, kb(0x45), u"F12"},
      {{}, kb(0x73), u"F24"},
      {{}, kb(0x1E), u"1"},
      {{}, kb(0x27), u"0"},
      {{}, kb(0x28), u"Enter"},
      {{}, kb(0x58), u"Enter"},
      {{}, kb(0x52), u"\u2191"},
      {{}, kb(0x31), u"\\"},
      {{}, kb(0x35), u"`"},
      {{}, kb(0x67), u"Num ="},
      {{}, consumer(0xCD), u"Play/Pause"},
      {{}, consumer(0xB6), u"Previous Track"},
      {{}, kb(0xE0), u"0x700e0"},  // left control is in no rule
      {{}, consumer(0x04), u"0xc0004"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ShortcutLabels::text(row.modifiers, row.key), QString::fromUtf16(row.text));
  }
  EXPECT_EQ(ShortcutLabels::parts({M::control}, kb(0x2C)), (QStringList{"Ctrl", "Space"}));
}
