/*
 * Resolves a colour role to a concrete tone and colour for a given scheme. getHct looks in a small
 * per-role cache, and on a miss asks getTone for the tone and the role's palette for the colour.
 * getTone either settles two paired roles together or adjusts one role against one or two
 * backgrounds, whose own tones it resolves recursively, so background links must not form a cycle.
 * The contrast functions supply the tones that reach a wanted ratio, working in luminance Y and
 * converting to and from L*.
 */
#include "orvia_ui/hct/dynamic_color.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/hct/dynamic_scheme.h"

namespace orvia {

// The order of the arguments does not matter. For Y in 0..100 the result runs from 1 for equal
// values to 105 / 5 = 21 for white on black.
double Contrast::ratioOfYs(double y1, double y2) {
  const double lighter = std::max(y1, y2);
  const double darker = lighter == y2 ? y1 : y2;
  return (lighter + 5.0) / (darker + 5.0);
}

double Contrast::ratioOfTones(double toneA, double toneB) {
  toneA = std::clamp(toneA, 0.0, 100.0);
  toneB = std::clamp(toneB, 0.0, 100.0);
  return ratioOfYs(ColorUtils::yFromLstar(toneA), ColorUtils::yFromLstar(toneB));
}

double Contrast::lighter(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double darkY = ColorUtils::yFromLstar(tone);
  // Solves the ratio formula for the lighter Y: tone 0 at ratio 4.5 needs Y = 17.5, which is about
  // tone 48.9, or 49.3 after the nudge.
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  const double delta = std::fabs(realContrast - ratio);
  if (realContrast < ratio && delta > 0.04) return -1.0;
  // Nudged by 0.4 so that solving to 8-bit channels still meets the ratio.
  const double value = ColorUtils::lstarFromY(lightY) + 0.4;
  // The nudge counts here too: tone 100 at ratio 1 becomes 100.4 and is reported as unreachable
  // with -1.
  if (value < 0.0 || value > 100.0) return -1.0;
  return value;
}

double Contrast::darker(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double lightY = ColorUtils::yFromLstar(tone);
  // This can go below zero when even black is too light. labF is linear there, so the tone comes
  // out negative and the range check below returns -1.
  const double darkY = (lightY + 5.0) / ratio - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  const double delta = std::fabs(realContrast - ratio);
  if (realContrast < ratio && delta > 0.04) return -1.0;
  const double value = ColorUtils::lstarFromY(darkY) - 0.4;
  if (value < 0.0 || value > 100.0) return -1.0;
  return value;
}

// Replaces the -1 of a failed search with white, so the result is a usable tone but may fall short
// of the ratio.
double Contrast::lighterUnsafe(double tone, double ratio) {
  const double safe = lighter(tone, ratio);
  return safe < 0.0 ? 100.0 : safe;
}

double Contrast::darkerUnsafe(double tone, double ratio) {
  const double safe = darker(tone, ratio);
  return safe < 0.0 ? 0.0 : safe;
}

const char* toString(TonePolarity p) {
  return p == TonePolarity::nearer ? "TonePolarity.nearer" : "TonePolarity.lighter";
}

DynamicColor::DynamicColor(PaletteFn paletteFn, ToneFn toneFn)
    : DynamicColor(std::move(paletteFn), std::move(toneFn), Options{}) {}

DynamicColor::DynamicColor(PaletteFn paletteFn, ToneFn toneFn, Options options)
    : palette(std::move(paletteFn)),
      tone(std::move(toneFn)),
      isBackground(options.isBackground),
      background(std::move(options.background)),
      secondBackground(std::move(options.secondBackground)),
      contrast(options.contrast),
      toneDeltaPair(std::move(options.toneDeltaPair)) {}

Hct DynamicColor::getHct(const DynamicScheme& scheme) const {
  // The scheme's id alone decides a hit, so a scheme with an id already stored gets the stored
  // colour without its tone being worked out again.
  const std::uint64_t key = scheme.id();
  for (const auto& [id, hct] : hctCache_)
    if (id == key) return hct;
  const double resolved = getTone(scheme);
  const Hct answer = palette(scheme).getHct(resolved);
  // Emptying at five entries keeps the linear search above short.
  if (hctCache_.size() > 4) hctCache_.clear();
  hctCache_.emplace_back(key, answer);
  return answer;
}

double DynamicColor::getTone(const DynamicScheme& scheme) const {
  const bool dark = scheme.isDark;

  if (toneDeltaPair) {
    const ToneDeltaPair pair = toneDeltaPair(scheme);
    // The background is called without a test, so a role with a tone pair must have one too.
    const double bgTone = background(scheme).getTone(scheme);
    const bool aIsNearer = pair.polarity == TonePolarity::nearer ||
                           (pair.polarity == TonePolarity::lighter && !dark);
    const DynamicColor& nearer = aIsNearer ? *pair.roleA : *pair.roleB;
    const DynamicColor& farther = aIsNearer ? *pair.roleB : *pair.roleA;
    // Roles are told apart by address: an object other than the nearer one gets the farther tone.
    const bool amNearer = this == &nearer;
    const double delta = pair.delta;
    const double dir = dark ? 1.0 : -1.0;

    const double nContrast = nearer.contrast.value_or(1.0);
    const double fContrast = farther.contrast.value_or(1.0);
    // Uses the raw tone function, not getTone, which would enter this branch again for a role that
    // has the same pair.
    const double nInitial = nearer.tone(scheme);
    double nTone = Contrast::ratioOfTones(bgTone, nInitial) >= nContrast ? nInitial
                                                                          : foregroundTone(bgTone, nContrast);
    const double fInitial = farther.tone(scheme);
    double fTone = Contrast::ratioOfTones(bgTone, fInitial) >= fContrast ? fInitial
                                                                          : foregroundTone(bgTone, fContrast);

    // The farther tone gives way first, and the nearer one moves only if clamping ate the gap. In
    // a light scheme with delta 10, tones 90 and 85 become 90 and 80, while 5 and 3 become 10 and
    // 0.
    if ((fTone - nTone) * dir < delta) {
      fTone = std::clamp(nTone + delta * dir, 0.0, 100.0);
      if ((fTone - nTone) * dir < delta) nTone = std::clamp(fTone - delta * dir, 0.0, 100.0);
    }

    // Takes the pair out of the 50 to 60 band on the side the scheme leans to, keeping at least
    // delta between them. In a light scheme with delta 10, tones 55 and 45 become 49 and 39.
    auto moveTogether = [&] {
      if (dir > 0) {
        nTone = 60.0;
        fTone = std::max(fTone, nTone + delta * dir);
      } else {
        nTone = 49.0;
        fTone = std::min(fTone, nTone + delta * dir);
      }
    };
    if (50.0 <= nTone && nTone < 60.0) {
      moveTogether();
    } else if (50.0 <= fTone && fTone < 60.0) {
      if (pair.stayTogether) moveTogether();
      else fTone = dir > 0 ? 60.0 : 49.0;
    }
    return amNearer ? nTone : fTone;
  }

  double answer = tone(scheme);
  if (!background) return answer;

  const double bgTone = background(scheme).getTone(scheme);
  const double desired = contrast.value_or(1.0);
  if (Contrast::ratioOfTones(bgTone, answer) < desired) answer = foregroundTone(bgTone, desired);

  // Backgrounds also stay out of the 50 to 60 band, with 49 preferred. For tone 55 over a
  // background of tone 20 with ratio 3, 49 reaches only about 2.8, so 60 is taken.
  if (isBackground && 50.0 <= answer && answer < 60.0)
    answer = Contrast::ratioOfTones(49.0, bgTone) >= desired ? 49.0 : 60.0;

  if (!secondBackground) return answer;

  const double bgTone1 = background(scheme).getTone(scheme);
  const double bgTone2 = secondBackground(scheme).getTone(scheme);
  const double upper = std::max(bgTone1, bgTone2);
  const double lower = std::min(bgTone1, bgTone2);
  if (Contrast::ratioOfTones(upper, answer) >= desired && Contrast::ratioOfTones(lower, answer) >= desired)
    return answer;

  // Lighter than the upper background by the ratio also suffices against the lower one, and the
  // reverse holds for the dark option, so one search per direction covers both.
  const double lightOption = Contrast::lighter(upper, desired);
  const double darkOption = Contrast::darker(lower, desired);
  int available = 0;
  double onlyOption = 0.0;
  if (lightOption != -1.0) { ++available; onlyOption = lightOption; }
  if (darkOption != -1.0) { ++available; onlyOption = darkOption; }

  // One background that prefers light text is enough to settle on light, even if only the dark
  // option reached the ratio.
  if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2))
    return lightOption < 0.0 ? 100.0 : lightOption;
  if (available == 1) return onlyOption;
  // Reached with both options open, where dark wins, or with neither, where black is the fallback.
  return darkOption < 0.0 ? 0.0 : darkOption;
}

double DynamicColor::foregroundTone(double bgTone, double ratio) {
  const double lighterTone = Contrast::lighterUnsafe(bgTone, ratio);
  const double darkerTone = Contrast::darkerUnsafe(bgTone, ratio);
  const double lighterRatio = Contrast::ratioOfTones(lighterTone, bgTone);
  const double darkerRatio = Contrast::ratioOfTones(darkerTone, bgTone);
  if (tonePrefersLightForeground(bgTone)) {
    // If both sides miss the ratio by nearly the same amount, the light preference stands. Tone 50
    // at ratio 7 gets 4.48 from white and 4.68 from black, a gap above 0.1, so black is chosen.
    const bool negligible = std::fabs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio &&
                            darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone : darkerTone;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

// Rounding comes first, so 59.4 still prefers light and 59.5 does not.
bool DynamicColor::tonePrefersLightForeground(double tone) { return std::round(tone) < 60.0; }

}  // namespace orvia
