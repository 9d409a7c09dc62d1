#pragma once
// A tonal palette: one hue and chroma, any tone, each integer tone solved once.

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "orvia_ui/hct/hct.h"

namespace orvia {

class TonalPalette {
 public:
  static std::shared_ptr<TonalPalette> of(double hue, double chroma);
  // The hue and chroma of the colour; its tone is ignored.
  static std::shared_ptr<TonalPalette> fromHct(const Hct& hct);

  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  TonalPalette(const TonalPalette&) = delete;
  TonalPalette& operator=(const TonalPalette&) = delete;

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

  // ARGB of Hct::from(hue, chroma, tone), memoised per tone.
  Argb get(int tone);
  // Hct::from(hue, chroma, tone); not memoised.
  Hct getHct(double tone) const { return Hct::from(hue_, chroma_, tone); }

  // How many tones this palette has solved (for tests of the memo).
  int solvedCount() const { return solvedCount_; }

  // A memo for values derived from this palette alone (pure functions of its hue and
  // chroma and of `arg`, such as the content variant's container-tone searches), so that
  // resolving them again, or for the other brightness sharing this palette, solves nothing.
  template <typename Compute>
  double memoised(int kind, double arg, Compute&& compute) {
    for (const auto& m : memo_)
      if (m.kind == kind && m.arg == arg) return m.value;
    const double value = compute();
    memo_.push_back({kind, arg, value});
    return value;
  }

 private:
  double hue_;
  double chroma_;
  // Tones 0..100 (the ones asked in practice) in a flat table, any other tone in a map.
  std::array<Argb, 101> table_{};  // 0 = not yet solved (a solved colour is opaque, never 0)
  std::unordered_map<int, Argb> others_;
  int solvedCount_ = 0;
  struct Memo {
    int kind;
    double arg;
    double value;
  };
  std::vector<Memo> memo_;
};

using TonalPalettePtr = std::shared_ptr<TonalPalette>;

}  // namespace orvia
