/*
 * Builds display text from a set of modifiers and a key code. text() joins what parts() lists, and
 * parts() puts the modifier labels ahead of the key's own label. key() asks a fixed table first,
 * then computes labels for the keys whose ids run in sequence, and falls back to the bare code, so
 * an unknown key still gives some text. The table is filled once, on first use, and only read
 * after that.
 */
#include "system/shortcut_labels.h"

#include <QHash>

namespace veldra {

namespace {

constexpr qint64 kKeyboardPage = 7;
constexpr qint64 kConsumerPage = 12;

// Puts the page above the low 16 bits: page 7 with id 0x28 gives 7 × 65536 + 40 = 458792. key()
// takes codes apart again with / and %, so both sides must keep the same factor.
constexpr qint64 usage(qint64 page, qint64 id) { return page * 65536 + id; }

const QHash<qint64, QString>& keyTable() {
  static const QHash<qint64, QString> table = [] {
    QHash<qint64, QString> t;
    const auto kb = [&](qint64 id, const char16_t* label) { t.insert(usage(kKeyboardPage, id), QString::fromUtf16(label)); };
    kb(0x28, u"Enter");
    // The keypad's Enter shares its label with the main one, so a label cannot be turned back into
    // a code.
    kb(0x58, u"Enter");
    kb(0x29, u"Esc");
    kb(0x2A, u"Backspace");
    kb(0x4C, u"Del");
    kb(0x49, u"Ins");
    kb(0x2B, u"Tab");
    kb(0x2C, u"Space");
    kb(0x39, u"Caps Lock");
    kb(0x4A, u"Home");
    kb(0x4D, u"End");
    kb(0x4B, u"PgUp");
    kb(0x4E, u"PgDn");
    kb(0x46, u"PrtSc");
    kb(0x47, u"ScrLk");
    kb(0x48, u"Pause");
    kb(0x53, u"NumLk");
    kb(0x65, u"Menu");
    kb(0x52, u"\u2191");
    kb(0x51, u"\u2193");
    kb(0x50, u"\u2190");
    kb(0x4F, u"\u2192");
    kb(0x2D, u"-");
    kb(0x2E, u"=");
    kb(0x2F, u"[");
    kb(0x30, u"]");
    kb(0x31, u"\\");
    kb(0x33, u";");
    kb(0x34, u"'");
    kb(0x35, u"`");
    kb(0x36, u",");
    kb(0x37, u".");
    kb(0x38, u"/");
    kb(0x54, u"Num /");
    kb(0x55, u"Num *");
    kb(0x56, u"Num -");
    kb(0x57, u"Num +");
    kb(0x63, u"Num .");
    kb(0x67, u"Num =");
    kb(0x7F, u"Mute");
    kb(0x80, u"Volume Up");
    kb(0x81, u"Volume Down");
    t.insert(usage(kConsumerPage, 0xCD), QStringLiteral("Play/Pause"));
    t.insert(usage(kConsumerPage, 0xB7), QStringLiteral("Stop"));
    t.insert(usage(kConsumerPage, 0xB5), QStringLiteral("Next Track"));
    t.insert(usage(kConsumerPage, 0xB6), QStringLiteral("Previous Track"));
    return t;
  }();
  return table;
}

QString modifierLabel(KeyboardModifier m) {
  // Without a default case the compiler can warn about an enumerator that has no label; a value
  // outside the cases gets an empty string.
  switch (m) {
    case KeyboardModifier::fn: return QStringLiteral("Fn");
    case KeyboardModifier::capsLock: return QStringLiteral("Caps Lock");
    case KeyboardModifier::control: return QStringLiteral("Ctrl");
    case KeyboardModifier::alt: return QStringLiteral("Alt");
    case KeyboardModifier::shift: return QStringLiteral("Shift");
    case KeyboardModifier::meta: return QStringLiteral("Win");
  }
  return {};
}

}  // namespace

QStringList ShortcutLabels::modifierParts(const KeySet<KeyboardModifier>& modifiers) {
  QStringList out;
  // The order comes from this list and not from the set, so the same modifiers read the same
  // however they were collected. A modifier has to be in the list to be shown.
  for (KeyboardModifier m : kKeyboardModifierLabelOrder) {
    if (modifiers.contains(m)) out << modifierLabel(m);
  }
  return out;
}

QString ShortcutLabels::key(qint64 code) {
  if (auto it = keyTable().constFind(code); it != keyTable().constEnd()) return *it;
  // The ranges below hold for the keyboard page only; the same id on the consumer page is another
  // control and must not become a letter.
  if (code / 65536 == kKeyboardPage && code >= 0) {
    const qint64 id = code % 65536;
    // Letter ids run in alphabetical order and 65 is "A": id 0x1D gives 29 - 4 + 65 = 90, "Z".
    if (id >= 0x04 && id <= 0x1D) return QString(QChar(static_cast<char16_t>(id - 0x04 + 65)));
    if (id >= 0x1E && id <= 0x26) return QString::number(id - 0x1E + 1);
    // Zero comes after nine in the HID order, so the formula above would give 10 for it.
    if (id == 0x27) return QStringLiteral("0");
    if (id >= 0x3A && id <= 0x45) return QStringLiteral("F") + QString::number(id - 0x3A + 1);
    // Function keys sit in two separate ranges: 0x45 above gives F12, and 0x68 here starts again
    // at F13.
    if (id >= 0x68 && id <= 0x73) return QStringLiteral("F") + QString::number(id - 0x68 + 13);
    if (id >= 0x59 && id <= 0x61) return QStringLiteral("Num ") + QString::number(id - 0x59 + 1);
    if (id == 0x62) return QStringLiteral("Num 0");
  }
  // Consumer page id 0xE9, which the table lacks, shows as "0xc00e9".
  return QStringLiteral("0x") + QString::number(code, 16);
}

QStringList ShortcutLabels::parts(const KeySet<KeyboardModifier>& modifiers, qint64 code) {
  QStringList out = modifierParts(modifiers);
  out << key(code);
  return out;
}

QString ShortcutLabels::text(const KeySet<KeyboardModifier>& modifiers, qint64 code) {
  // Control with the code for "A" gives "Ctrl+A"; without modifiers the key's label stands alone,
  // with no plus sign.
  return parts(modifiers, code).join(QLatin1Char('+'));
}

}  // namespace veldra
