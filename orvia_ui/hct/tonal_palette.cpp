#include "orvia_ui/hct/tonal_palette.h"

#include "orvia_ui/hct/hct_solver.h"

namespace orvia {

std::shared_ptr<TonalPalette> TonalPalette::of(double hue, double chroma) {
  return std::make_shared<TonalPalette>(hue, chroma);
}

std::shared_ptr<TonalPalette> TonalPalette::fromHct(const Hct& hct) { return of(hct.hue(), hct.chroma()); }

Argb TonalPalette::get(int tone) {
  if (tone >= 0 && tone <= 100) {
    Argb& slot = table_[size_t(tone)];
    if (slot == 0) {
      slot = HctSolver::solveToInt(hue_, chroma_, tone);
      ++solvedCount_;
    }
    return slot;
  }
  const auto it = others_.find(tone);
  if (it != others_.end()) return it->second;
  const Argb argb = HctSolver::solveToInt(hue_, chroma_, tone);
  ++solvedCount_;
  others_.emplace(tone, argb);
  return argb;
}

}  // namespace orvia
