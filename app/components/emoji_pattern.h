#pragma once
// The emoji the application frame draws with the emoji family: one match of `emojiPattern`
// per emoji sequence.
#include <QRegularExpression>

#include "orvia_ui/runtime/typography.h"

namespace veldra {

// One emoji sequence per match: a flag, a keycap, or an emoji with its modifier, presentation
// selector or tag sequence, joined to more by zero-width joiners.
const QRegularExpression& emojiPattern();
// The "Twemoji" family with `emojiPattern`, as the application frame draws emoji.
orvia::EmojiFont appEmojiFont();

}  // namespace veldra
