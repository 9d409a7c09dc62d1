#pragma once
// The emoji font that kit-painted lines use (the frame installs the application's): emoji
// sequences in `drawTextLine` and `textLineWidth` then take its family.

#include <optional>

#include "orvia_ui/runtime/typography.h"

namespace orvia {

void setPaintedEmojiFont(std::optional<EmojiFont> font);
const EmojiFont* paintedEmojiFont();

}  // namespace orvia
