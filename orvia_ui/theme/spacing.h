#pragma once
// The spacing steps that screens lay out with: margins, gaps between items and paddings, in
// logical pixels. A measure outside these steps is a screen's own and gets its own name there.

namespace orvia::space {

inline constexpr int xs = 4;
inline constexpr int sm = 8;
inline constexpr int md = 12;
inline constexpr int lg = 16;
inline constexpr int xl = 24;

}  // namespace orvia::space
