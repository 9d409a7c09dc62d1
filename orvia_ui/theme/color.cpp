/*
 * Converts colours between floating-point channels and packed 8-bit ARGB, and does the mixing,
 * tone and luminance arithmetic on them. Whatever goes through toArgb(), including QColor and the
 * tone functions, is rounded to 8 bits, whereas lerp, alphaBlend and computeLuminance keep full
 * precision.
 */
#include "orvia_ui/theme/color.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

#include "orvia_ui/hct/color_math.h"
#include "orvia_ui/hct/hct.h"

namespace orvia {

namespace {
// Clamping before the scaling keeps the rounded value within int range; 0.5 becomes 127.5 and
// rounds to 128.
int channel(double v) { return std::clamp(int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)), 0, 255); }
// Undoes the sRGB transfer curve, which is a straight line near black and a power curve above it.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
}  // namespace

Color Color::fromArgb(std::uint32_t argb) {
  return {((argb >> 24) & 255) / 255.0, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0,
          (argb & 255) / 255.0};
}

Color Color::fromRgb(int red, int green, int blue, double alpha) {
  return {alpha, red / 255.0, green / 255.0, blue / 255.0};
}

Color Color::fromQColor(const QColor& c) { return fromArgb(c.rgba()); }

std::uint32_t Color::toArgb() const {
  return (std::uint32_t(channel(a)) << 24) | (std::uint32_t(channel(r)) << 16) | (std::uint32_t(channel(g)) << 8) |
         std::uint32_t(channel(b));
}

QColor Color::toQColor() const { return QColor::fromRgba(toArgb()); }

double Color::tone() const { return ColorUtils::lstarFromArgb(toArgb()); }

// Goes through 8-bit ARGB both ways, so even a delta of 0 can change the channels slightly.
Color Color::shiftTone(double delta) const {
  const Hct hct = Hct::fromInt(toArgb());
  return fromArgb(Hct::from(hct.hue(), hct.chroma(), std::clamp(hct.tone() + delta, 0.0, 100.0)).argb());
}

// Each channel is padded to two digits, so 0.04 becomes 10 and is written "0A".
QString Color::hex() const {
  return QStringLiteral("#%1%2%3")
      .arg(channel(r), 2, 16, QLatin1Char('0'))
      .arg(channel(g), 2, 16, QLatin1Char('0'))
      .arg(channel(b), 2, 16, QLatin1Char('0'))
      .toUpper();
}

double Color::computeLuminance() const { return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b); }

Color Color::lerp(const Color& x, const Color& y, double t) {
  // This form returns p exactly at t = 0 and q at t = 1 for channels in range.
  auto mix = [t](double p, double q) { return std::clamp(p * (1.0 - t) + q * t, 0.0, 1.0); };
  return {mix(x.a, y.a), mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b)};
}

Color Color::alphaBlend(const Color& top, const Color& bottom) {
  const double a = top.a + bottom.a * (1 - top.a);
  // Two fully transparent colours have no hue to mix, and going on would divide by zero.
  if (a <= 0) return Color();
  auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
  return Color{a, mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
}

std::size_t qHash(const Color& c, std::size_t seed) { return qHashMulti(seed, c.a, c.r, c.g, c.b); }

}  // namespace orvia
