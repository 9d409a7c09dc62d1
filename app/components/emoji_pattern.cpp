#include "components/emoji_pattern.h"

#include <QFont>

namespace veldra {

const QRegularExpression& emojiPattern() {
  // A digit, "#" and "*" are emoji code points too, but alone they are text: they only count
  // as the start of a keycap.
  static const QString continuation =
      QStringLiteral("(?:\\p{EMod}|\\x{FE0F}\\x{20E3}?|[\\x{E0020}-\\x{E007E}]+\\x{E007F})?");
  static const QString emoji = QStringLiteral("(?![#*0-9])\\p{Emoji}") + continuation;
  static const QRegularExpression pattern(
      QStringLiteral("\\p{RI}\\p{RI}|[#*0-9]\\x{FE0F}?\\x{20E3}|") + emoji + QStringLiteral("(?:\\x{200D}") + emoji +
          QStringLiteral(")*"),
      QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

orvia::EmojiFont appEmojiFont() {
  static const bool mapped = [] {
    // Debian has no Twemoji; its colour emoji font draws the same sequences.
    QFont::insertSubstitution(QStringLiteral("Twemoji"), QStringLiteral("Noto Color Emoji"));
    return true;
  }();
  (void)mapped;
  return orvia::EmojiFont{QStringLiteral("Twemoji"), emojiPattern()};
}

}  // namespace veldra
