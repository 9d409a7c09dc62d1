/*
 * Turns an image into a smaller, softened, tinted copy using only integer arithmetic on 32-bit
 * premultiplied pixels. `frost` chains the steps: `downsampleBox` allocates the small image, then
 * `boxBlur` and `applyTint` rewrite it in place. Shrinking and blurring both add up packed channel
 * pairs and divide through `reciprocal` and `divideLanes`, so their block and window limits exist
 * to keep each sum within 16 bits. `glassBoxRadiusFor` stands apart and converts a Gaussian sigma
 * into a box radius.
 */
#include "orvia_ui/runtime/frost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvia {

namespace {

// Pixels are summed two channels at a time: red and blue (bits 16 and 0) in one word, alpha and
// green (shifted down by 8) in another, each channel in a 16-bit lane. A lane holds the sum of
// up to 257 channel values, so blocks and windows stay at or below that.
constexpr std::uint32_t kLanes = 0x00FF00FF;

// The lane-wise quotient of `sums` by the count whose 16-bit reciprocal is `inv`.
inline std::uint32_t divideLanes(std::uint32_t sums, std::uint32_t inv) {
  // Adding 0x8000 rounds to nearest. For nine pixels `inv` is 7282, so a lane sum of 900 gives
  // (900 * 7282 + 32768) >> 16 = 100.
  const std::uint32_t low = ((sums & 0xFFFF) * inv + 0x8000) >> 16;
  const std::uint32_t high = (((sums >> 16) & 0xFFFF) * inv + 0x8000) >> 16;
  return (std::min<std::uint32_t>(low, 255)) | (std::min<std::uint32_t>(high, 255) << 16);
}

inline std::uint32_t reciprocal(int n) { return static_cast<std::uint32_t>((65536 + n / 2) / n); }

}  // namespace

QImage downsampleBox(const QImage& input, int factor) {
  const QImage source = input.format() == QImage::Format_ARGB32_Premultiplied
                            ? input
                            : input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // At 16 a block has 256 pixels, and 256 * 255 = 65280 still fits a 16-bit lane. The lower bound
  // keeps the divisions below from dividing by zero.
  factor = std::clamp(factor, 1, 16);
  const int sw = source.width(), sh = source.height();
  // Rounds up so leftover pixels get a block of their own: 10 pixels at factor 4 give 3 columns.
  const int w = (sw + factor - 1) / factor;
  const int h = (sh + factor - 1) / factor;
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  std::vector<std::uint32_t> rb(static_cast<std::size_t>(w)), ag(static_cast<std::size_t>(w));
  for (int oy = 0; oy < h; ++oy) {
    std::fill(rb.begin(), rb.end(), 0u);
    std::fill(ag.begin(), ag.end(), 0u);
    const int y0 = oy * factor, y1 = std::min(sh, y0 + factor);
    for (int y = y0; y < y1; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
      int x = 0;
      for (int ox = 0; ox < w; ++ox) {
        const int x1 = std::min(sw, x + factor);
        std::uint32_t sumRb = 0, sumAg = 0;
        for (; x < x1; ++x) {
          const std::uint32_t p = row[x];
          sumRb += p & kLanes;
          sumAg += (p >> 8) & kLanes;
        }
        rb[static_cast<std::size_t>(ox)] += sumRb;
        ag[static_cast<std::size_t>(ox)] += sumAg;
      }
    }
    auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(oy));
    const int rows = y1 - y0;
    for (int ox = 0; ox < w; ++ox) {
      // Edge blocks are divided by the pixels they really hold, otherwise they would come out
      // darker and more transparent. With width 10 and factor 4, the last column covers 10 - 8 = 2
      // pixels.
      const int columns = std::min(sw, ox * factor + factor) - ox * factor;
      const std::uint32_t inv = reciprocal(rows * columns);
      dst[ox] = divideLanes(rb[static_cast<std::size_t>(ox)], inv) | (divideLanes(ag[static_cast<std::size_t>(ox)], inv) << 8);
    }
  }
  return out;
}

namespace {

// One sliding-window box pass over `line` (count pixels, padded by `radius` copies of its end
// pixels on each side), written to `dst`.
void boxLine(const std::uint32_t* padded, std::uint32_t* dst, int count, int radius) {
  const int window = 2 * radius + 1;
  const std::uint32_t inv = reciprocal(window);
  std::uint32_t rb = 0, ag = 0;
  for (int i = 0; i < window; ++i) {
    rb += padded[i] & kLanes;
    ag += (padded[i] >> 8) & kLanes;
  }
  for (int i = 0; i < count; ++i) {
    dst[i] = divideLanes(rb, inv) | (divideLanes(ag, inv) << 8);
    // The window slides after the write, so the last step reads `padded[count + 2 * radius]`, one
    // entry past the final window. The padding has to include that entry.
    const std::uint32_t in = padded[i + window], out = padded[i];
    rb = rb + (in & kLanes) - (out & kLanes);
    ag = ag + ((in >> 8) & kLanes) - ((out >> 8) & kLanes);
  }
}

}  // namespace

void boxBlur(QImage& image, int radius, int passes) {
  if (radius <= 0 || passes <= 0 || image.isNull()) return;
  // Caps the window at 255 pixels, whose largest lane sum is 255 * 255 = 65025.
  radius = std::min(radius, 127);
  if (image.format() != QImage::Format_ARGB32_Premultiplied) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  const int w = image.width(), h = image.height();
  // Rows are stepped in pixels, using the real line length rather than the width.
  const std::ptrdiff_t stride = image.bytesPerLine() / 4;
  const int longest = std::max(w, h);
  std::vector<std::uint32_t> padded(static_cast<std::size_t>(longest + 2 * radius + 1));
  std::vector<std::uint32_t> source;
  std::vector<std::uint32_t> rbSums(static_cast<std::size_t>(w)), agSums(static_cast<std::size_t>(w));
  const std::uint32_t inv = reciprocal(2 * radius + 1);
  // Taken after the conversion, which replaces the pixel buffer. `bits()` also detaches, so other
  // `QImage` copies sharing the data keep their pixels.
  auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
  // Pads `count` pixels already placed at padded[radius...] with copies of the end pixels.
  const auto pad = [&](int count) {
    std::fill_n(padded.begin(), radius, padded[static_cast<std::size_t>(radius)]);
    std::fill_n(padded.begin() + radius + count, radius + 1, padded[static_cast<std::size_t>(radius + count - 1)]);
  };
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = bits + y * stride;
      // The row is blurred from this copy, which lets `boxLine` write straight back into the
      // image.
      std::copy_n(row, w, padded.begin() + radius);
      pad(w);
      boxLine(padded.data(), row, w, radius);
    }
    // Vertical: running sums for every column at once, walking down the rows (contiguous).
    source.assign(bits, bits + h * stride);
    std::fill(rbSums.begin(), rbSums.end(), 0u);
    std::fill(agSums.begin(), agSums.end(), 0u);
    // Clamping repeats the top and bottom rows beyond the image, matching the end-pixel padding of
    // the horizontal pass.
    const auto rowAt = [&](int y) { return source.data() + std::clamp(y, 0, h - 1) * stride; };
    for (int k = -radius; k <= radius; ++k) {
      const std::uint32_t* r = rowAt(k);
      for (int x = 0; x < w; ++x) {
        rbSums[static_cast<std::size_t>(x)] += r[x] & kLanes;
        agSums[static_cast<std::size_t>(x)] += (r[x] >> 8) & kLanes;
      }
    }
    for (int y = 0; y < h; ++y) {
      std::uint32_t* out = bits + y * stride;
      const std::uint32_t* in = rowAt(y + radius + 1);
      const std::uint32_t* gone = rowAt(y - radius);
      for (int x = 0; x < w; ++x) {
        const auto i = static_cast<std::size_t>(x);
        out[x] = divideLanes(rbSums[i], inv) | (divideLanes(agSums[i], inv) << 8);
        rbSums[i] = rbSums[i] + (in[x] & kLanes) - (gone[x] & kLanes);
        agSums[i] = agSums[i] + ((in[x] >> 8) & kLanes) - ((gone[x] >> 8) & kLanes);
      }
    }
  }
}

// Expects 32-bit premultiplied pixels and does no conversion itself; `frost` passes the output of
// `downsampleBox`, which has that format.
void applyTint(QImage& image, const QColor& tint, double amount) {
  if (amount <= 0 || image.isNull()) return;
  // The weights `k` and `inv` add up to 256, so a mixed channel cannot exceed 255. An amount of
  // 0.55 gives 140 and 116, and a white tint over a black channel yields (255 * 140) >> 8 = 139.
  const std::uint32_t k = static_cast<std::uint32_t>(std::clamp(amount, 0.0, 1.0) * 256.0);
  const std::uint32_t inv = 256 - k;
  const QRgb t = qPremultiply(tint.rgba());
  const std::uint32_t ta = qAlpha(t) * k, tr = qRed(t) * k, tg = qGreen(t) * k, tb = qBlue(t) * k;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = ((p >> 24) * inv + ta) >> 8;
      const std::uint32_t r = (((p >> 16) & 0xFF) * inv + tr) >> 8;
      const std::uint32_t g = (((p >> 8) & 0xFF) * inv + tg) >> 8;
      const std::uint32_t b = ((p & 0xFF) * inv + tb) >> 8;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
}

// The result stays at the reduced size, so a 400x200 backdrop at downsample 4 returns 100x50.
// Blurring after the shrink makes a radius of 4 reach about 16 backdrop pixels per pass.
QImage frost(const QImage& backdrop, const FrostRecipe& recipe) {
  QImage small = downsampleBox(backdrop, recipe.downsample);
  boxBlur(small, recipe.blurRadius, recipe.blurPasses);
  applyTint(small, recipe.tint, recipe.tintAmount);
  return small;
}

int glassBoxRadiusFor(double sigma) {
  // Written as a negation so that NaN also returns 0.
  if (!(sigma > 0)) return 0;
  // Three box passes of radius r have variance r(r + 1), so this solves r(r + 1) = sigma² for r.
  // Sigma 4 gives 3.53, rounded to 4; sigma 0.5 would round to 0 and is raised to 1 so some blur
  // remains.
  return std::max(1, static_cast<int>(std::lround((-1 + std::sqrt(1 + 4 * sigma * sigma)) / 2)));
}

}  // namespace orvia
