#pragma once
// A colour of the kit: four floating-point channels (alpha, red, green, blue) in sRGB, each
// 0..1. Colours are values: equal when all four components are equal. The colour-science
// layer (orvia_ui/hct) works on 32-bit ARGB; fromArgb / toArgb convert.

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>

namespace orvia {

struct Color {
  double a = 0.0;
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;

  // Splits the four bytes and divides each by 255.
  static Color fromArgb(std::uint32_t argb);
  static Color fromRgb(int red, int green, int blue, double alpha = 1.0);
  static Color fromQColor(const QColor& c);  // through its 8-bit channels

  // Each channel times 255, rounded and clamped.
  std::uint32_t toArgb() const;
  QColor toQColor() const;

  bool operator==(const Color&) const = default;

  // ColorExtension.
  // The HCT tone (CIE L*, 0..100) of the colour's ARGB.
  double tone() const;
  // Opaque colour of the same HCT hue and chroma at tone clamp(tone + delta, 0, 100).
  Color shiftTone(double delta) const;
  // The same colour with its alpha replaced.
  Color withAlpha(double alpha) const { return {alpha, r, g, b}; }
  Color opacity0() const { return withAlpha(0.0); }
  Color opacity10() const { return withAlpha(0.10); }
  Color opacity12() const { return withAlpha(0.12); }
  Color opacity15() const { return withAlpha(0.15); }
  Color opacity30() const { return withAlpha(0.30); }
  Color opacity38() const { return withAlpha(0.38); }
  Color opacity50() const { return withAlpha(0.50); }
  Color opacity60() const { return withAlpha(0.60); }
  Color opacity80() const { return withAlpha(0.80); }
  // "#RRGGBB", upper case; alpha is never written.
  QString hex() const;
  // The relative luminance (0..1) of the sRGB colour, as the platform computes it.
  double computeLuminance() const;

  // Component-wise linear interpolation x (1 - t) + y t, each channel clamped to 0..1.
  static Color lerp(const Color& x, const Color& y, double t);
  // `top` composited over `bottom` (source over).
  static Color alphaBlend(const Color& top, const Color& bottom);
};

std::size_t qHash(const Color& c, std::size_t seed = 0);

}  // namespace orvia

template <>
struct std::hash<orvia::Color> {
  std::size_t operator()(const orvia::Color& c) const noexcept { return orvia::qHash(c); }
};
