#pragma once
// The HCT colour (hue and chroma of CAM16 under the sRGB viewing conditions,
// tone = CIE L*). An Hct is immutable; all four fields are fixed when it is built from ARGB.

#include "orvia_ui/hct/color_math.h"

namespace orvia {

class Hct {
 public:
  // The HCT of that ARGB value (its alpha is ignored by the colour math).
  static Hct fromInt(Argb argb);
  // The HCT of the colour HctSolver::solveToInt gives for these values: its chroma can be
  // lower than asked (out of gamut), its hue and tone can differ slightly.
  static Hct from(double hue, double chroma, double tone);

  Argb toInt() const { return argb_; }
  Argb argb() const { return argb_; }
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }

 private:
  Hct(Argb argb, double hue, double chroma, double tone)
      : argb_(argb), hue_(hue), chroma_(chroma), tone_(tone) {}

  Argb argb_;
  double hue_;
  double chroma_;
  double tone_;
};

// The reduced CAM16 forward transform (hue in degrees [0, 360) and chroma); exposed for the
// tests and the benchmark, the kit itself goes through Hct.
struct HueAndChroma {
  double chroma;
  double hue;
};
HueAndChroma hueAndChromaOf(Argb argb);

}  // namespace orvia
