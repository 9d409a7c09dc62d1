#include "base/qr_matrix.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace veldra {
namespace {

constexpr int kMinVersion = 1;
constexpr int kMaxVersion = 40;

// Level M of the standard's error correction characteristics: codewords per block and blocks.
constexpr std::array<int, 41> kEcPerBlock = {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22,
                                             24, 24, 28, 28, 26, 26, 26, 26, 28, 28, 28, 28, 28, 28,
                                             28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28};
constexpr std::array<int, 41> kBlocks = {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,
                                         9,  10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21, 23, 25,
                                         26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49};

int sizeOf(int version) { return 4 * version + 17; }

// Codewords of a symbol: the modules left after every function pattern, in whole bytes.
int totalCodewords(int version) {
  int modules = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int align = version / 7 + 2;
    modules -= (25 * align - 10) * align - 55;
    if (version >= 7) modules -= 36;
  }
  return modules / 8;
}

struct Gf {
  std::array<std::uint8_t, 256> exp{};
  std::array<std::uint8_t, 256> log{};
  Gf() {
    for (int i = 0; i < 8; ++i) exp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 << i);
    for (int i = 8; i < 256; ++i)
      exp[static_cast<std::size_t>(i)] = exp[static_cast<std::size_t>(i - 4)] ^ exp[static_cast<std::size_t>(i - 5)] ^
                                         exp[static_cast<std::size_t>(i - 6)] ^ exp[static_cast<std::size_t>(i - 8)];
    for (int i = 0; i < 255; ++i) log[exp[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(i);
  }
  std::uint8_t mul(std::uint8_t a, std::uint8_t b) const {
    if (a == 0 || b == 0) return 0;
    return exp[static_cast<std::size_t>((log[a] + log[b]) % 255)];
  }
};

const Gf& gf() {
  static const Gf table;
  return table;
}

// Coefficients of the product of (x − 2^i), highest degree first, leading 1 left out.
std::vector<std::uint8_t> generator(int count) {
  std::vector<std::uint8_t> poly(static_cast<std::size_t>(count + 1), 0);
  poly[0] = 1;
  int degree = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t root = gf().exp[static_cast<std::size_t>(i)];
    // poly × (x + root): in GF(2^8) subtraction is addition.
    for (int k = degree + 1; k >= 1; --k)
      poly[static_cast<std::size_t>(k)] ^= gf().mul(poly[static_cast<std::size_t>(k - 1)], root);
    ++degree;
  }
  return {poly.begin() + 1, poly.end()};
}

std::vector<std::uint8_t> remainder(const std::uint8_t* data, int length, const std::vector<std::uint8_t>& gen) {
  std::vector<std::uint8_t> rest(gen.size(), 0);
  for (int i = 0; i < length; ++i) {
    const std::uint8_t factor = data[i] ^ rest[0];
    std::rotate(rest.begin(), rest.begin() + 1, rest.end());
    rest.back() = 0;
    for (std::size_t k = 0; k < gen.size(); ++k) rest[k] ^= gf().mul(gen[k], factor);
  }
  return rest;
}

class BitWriter {
 public:
  explicit BitWriter(int bytes) : buffer_(static_cast<std::size_t>(bytes), 0) {}
  void put(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i, ++position_)
      if ((value >> i) & 1U) buffer_[static_cast<std::size_t>(position_ / 8)] |= static_cast<std::uint8_t>(0x80 >> (position_ % 8));
  }
  void alignToByte() { position_ = (position_ + 7) / 8 * 8; }
  int position() const { return position_; }
  std::vector<std::uint8_t>& buffer() { return buffer_; }

 private:
  std::vector<std::uint8_t> buffer_;
  int position_ = 0;
};

bool maskHolds(int mask, int i, int j) {
  switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

class Builder {
 public:
  explicit Builder(int version) : version_(version), size_(sizeOf(version)), base_(static_cast<std::size_t>(size_ * size_), 0) {}

  // Function patterns and reserved areas, before any data.
  void build() {
    placeFinder(0, 0);
    placeFinder(0, size_ - 7);
    placeFinder(size_ - 7, 0);
    const std::vector<int> centres = qr_detail::alignmentCentres(version_);
    for (int row : centres)
      for (int column : centres)
        if (at(base_, row, column) == 0) placeAlignment(row, column);
    for (int k = 8; k <= size_ - 9; ++k) {
      const std::uint8_t value = k % 2 == 0 ? QrMatrix::kDark : QrMatrix::kLight;
      if (at(base_, 6, k) == 0) at(base_, 6, k) = value;
      if (at(base_, k, 6) == 0) at(base_, k, 6) = value;
    }
    placeFormat(base_, std::nullopt);
    if (version_ >= 7) placeVersion(base_, false);
  }

  std::vector<std::uint8_t> placeData(const std::vector<std::uint8_t>& codewords) const {
    std::vector<std::uint8_t> out = base_;
    const int bits = static_cast<int>(codewords.size()) * 8;
    int index = 0;
    for (int right = size_ - 1; right >= 1; right -= 2) {
      if (right == 6) right = 5;
      const bool upward = ((right + 1) & 2) == 0;
      for (int step = 0; step < size_; ++step) {
        const int row = upward ? size_ - 1 - step : step;
        for (int k = 0; k < 2; ++k) {
          const int column = right - k;
          std::uint8_t& cell = at(out, row, column);
          if (at(base_, row, column) != 0) continue;
          bool dark = false;
          if (index < bits) {
            dark = (codewords[static_cast<std::size_t>(index / 8)] >> (7 - index % 8)) & 1U;
            ++index;
          }
          cell = dark ? QrMatrix::kDark : QrMatrix::kLight;
        }
      }
    }
    return out;
  }

  std::vector<std::uint8_t> applyMask(const std::vector<std::uint8_t>& placed, int mask) const {
    std::vector<std::uint8_t> out = placed;
    for (int i = 0; i < size_; ++i)
      for (int j = 0; j < size_; ++j)
        if (at(base_, i, j) == 0 && maskHolds(mask, i, j)) {
          std::uint8_t& cell = at(out, i, j);
          cell = cell == QrMatrix::kDark ? QrMatrix::kLight : QrMatrix::kDark;
        }
    return out;
  }

  // With a mask: writes the format word and the dark module; without: reserves them light.
  void placeFormat(std::vector<std::uint8_t>& m, std::optional<int> mask) const {
    const int bits = mask ? qr_detail::formatBits(*mask) : 0;
    auto value = [&](int k) { return ((bits >> k) & 1) ? QrMatrix::kDark : QrMatrix::kLight; };
    for (int k = 0; k <= 5; ++k) at(m, k, 8) = value(k);
    at(m, 7, 8) = value(6);
    at(m, 8, 8) = value(7);
    for (int k = 8; k <= 14; ++k) at(m, size_ - 15 + k, 8) = value(k);
    for (int k = 0; k <= 7; ++k) at(m, 8, size_ - 1 - k) = value(k);
    at(m, 8, 7) = value(8);
    for (int k = 9; k <= 14; ++k) at(m, 8, 14 - k) = value(k);
    at(m, size_ - 8, 8) = mask ? QrMatrix::kDark : QrMatrix::kLight;
  }

  void placeVersion(std::vector<std::uint8_t>& m, bool write) const {
    const int bits = write ? qr_detail::versionBits(version_) : 0;
    for (int k = 0; k < 18; ++k) {
      const std::uint8_t value = ((bits >> k) & 1) ? QrMatrix::kDark : QrMatrix::kLight;
      at(m, k / 3, size_ - 11 + k % 3) = value;
      at(m, size_ - 11 + k % 3, k / 3) = value;
    }
  }

  int size() const { return size_; }
  int version() const { return version_; }

 private:
  std::uint8_t& at(std::vector<std::uint8_t>& m, int row, int column) const {
    return m[static_cast<std::size_t>(row * size_ + column)];
  }
  std::uint8_t at(const std::vector<std::uint8_t>& m, int row, int column) const {
    return m[static_cast<std::size_t>(row * size_ + column)];
  }

  void placeFinder(int top, int left) {
    for (int dr = -1; dr <= 7; ++dr)
      for (int dc = -1; dc <= 7; ++dc) {
        const int row = top + dr;
        const int column = left + dc;
        if (row < 0 || row >= size_ || column < 0 || column >= size_) continue;
        const int ring = std::max(std::abs(dr - 3), std::abs(dc - 3));
        const bool dark = ring == 3 || ring <= 1;
        at(base_, row, column) = dark && ring <= 3 ? QrMatrix::kDark : QrMatrix::kLight;
      }
  }

  void placeAlignment(int row, int column) {
    for (int dr = -2; dr <= 2; ++dr)
      for (int dc = -2; dc <= 2; ++dc) {
        const int ring = std::max(std::abs(dr), std::abs(dc));
        at(base_, row + dr, column + dc) = ring == 1 ? QrMatrix::kLight : QrMatrix::kDark;
      }
  }

  int version_;
  int size_;
  std::vector<std::uint8_t> base_;
};

struct Prepared {
  QByteArray bytes;
  bool withEci = false;
  int version = 0;
};

std::optional<Prepared> prepare(const QString& text) {
  Prepared p;
  p.bytes = text.toUtf8();
  p.withEci = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 255; });
  const auto version = qr_detail::smallestVersion(static_cast<int>(p.bytes.size()), p.withEci);
  if (!version) return std::nullopt;
  p.version = *version;
  return p;
}

QrMatrix finish(const Builder& builder, std::vector<std::uint8_t> modules, int mask) {
  builder.placeFormat(modules, mask);
  if (builder.version() >= 7) builder.placeVersion(modules, true);
  return QrMatrix{builder.size(), std::move(modules)};
}

}  // namespace

namespace qr_detail {

int dataCodewords(int version) {
  return totalCodewords(version) - kEcPerBlock[static_cast<std::size_t>(version)] * kBlocks[static_cast<std::size_t>(version)];
}

std::optional<int> smallestVersion(int byteCount, bool withEci) {
  const long header = withEci ? 16 : 4;
  for (int v = kMinVersion; v <= kMaxVersion; ++v) {
    const long count = v <= 9 ? 8 : 16;
    if (8L * dataCodewords(v) >= 8L * byteCount + header + count) return v;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> codewords(const QByteArray& bytes, bool withEci, int version) {
  const int capacity = dataCodewords(version);
  BitWriter w(capacity);
  if (withEci) {
    w.put(0b0111, 4);
    w.put(26, 8);
  }
  w.put(0b0100, 4);
  w.put(static_cast<unsigned>(bytes.size()), version <= 9 ? 8 : 16);
  for (char byte : bytes) w.put(static_cast<unsigned char>(byte), 8);
  if (capacity * 8 - w.position() >= 4) w.put(0, 4);
  w.alignToByte();
  for (int i = w.position() / 8, k = 0; i < capacity; ++i, ++k)
    w.buffer()[static_cast<std::size_t>(i)] = k % 2 == 0 ? 0xEC : 0x11;
  return std::move(w.buffer());
}

std::vector<std::uint8_t> interleave(const std::vector<std::uint8_t>& data, int version) {
  const int blocks = kBlocks[static_cast<std::size_t>(version)];
  const int ec = kEcPerBlock[static_cast<std::size_t>(version)];
  const int total = totalCodewords(version);
  const int shortBlocks = blocks - total % blocks;
  const int shortData = total / blocks - ec;
  const std::vector<std::uint8_t> gen = generator(ec);

  std::vector<int> starts, lengths;
  std::vector<std::vector<std::uint8_t>> ecc;
  int offset = 0;
  for (int b = 0; b < blocks; ++b) {
    const int length = shortData + (b < shortBlocks ? 0 : 1);
    starts.push_back(offset);
    lengths.push_back(length);
    ecc.push_back(remainder(data.data() + offset, length, gen));
    offset += length;
  }
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  for (int j = 0; j <= shortData; ++j)
    for (int b = 0; b < blocks; ++b)
      if (j < lengths[static_cast<std::size_t>(b)]) out.push_back(data[static_cast<std::size_t>(starts[static_cast<std::size_t>(b)] + j)]);
  for (int j = 0; j < ec; ++j)
    for (int b = 0; b < blocks; ++b) out.push_back(ecc[static_cast<std::size_t>(b)][static_cast<std::size_t>(j)]);
  return out;
}

std::vector<int> alignmentCentres(int version) {
  if (version == 1) return {};
  const int count = version / 7 + 2;
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> out(static_cast<std::size_t>(count));
  out[0] = 6;
  for (int i = count - 1, position = sizeOf(version) - 7; i >= 1; --i, position -= step)
    out[static_cast<std::size_t>(i)] = position;
  return out;
}

int formatBits(int mask) {
  const int data = (0b00 << 3) | mask;
  int rest = data;
  for (int i = 0; i < 10; ++i) rest = (rest << 1) ^ ((rest >> 9) * 0x537);
  return ((data << 10) | rest) ^ 0x5412;
}

int versionBits(int version) {
  int rest = version;
  for (int i = 0; i < 12; ++i) rest = (rest << 1) ^ ((rest >> 11) * 0x1F25);
  return (version << 12) | rest;
}

double penalty(const std::vector<std::uint8_t>& m, int n) {
  // A copy framed by a border of zeros (no colour), so that neighbours need no bounds checks
  // and runs stop at the edge of the symbol.
  const int w = n + 2;
  thread_local std::vector<std::uint8_t> framed;
  framed.assign(static_cast<std::size_t>(w * (w + 6)), 0);
  for (int i = 0; i < n; ++i)
    std::copy_n(m.data() + static_cast<std::ptrdiff_t>(i) * n, n, framed.data() + static_cast<std::ptrdiff_t>(i + 1) * w + 1);
  constexpr std::uint8_t L = QrMatrix::kLight;
  constexpr std::uint8_t D = QrMatrix::kDark;
  long score = 0;
  long darkCount = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* up = framed.data() + static_cast<std::ptrdiff_t>(i) * w;
    const std::uint8_t* row = up + w;
    const std::uint8_t* down = row + w;
    for (int j = 1; j <= n; ++j) {
      const std::uint8_t c = row[j];
      darkCount += c == D;
      const int same = (up[j - 1] == c) + (up[j] == c) + (up[j + 1] == c) + (row[j - 1] == c) + (row[j + 1] == c) +
                       (down[j - 1] == c) + (down[j] == c) + (down[j + 1] == c);
      if (same > 5) score += same - 2;
      if (row[j + 1] == c && down[j] == c && down[j + 1] == c) score += 3;
      if (c == D) {
        // Outside the symbol the frame is zero, so a run cut by the edge never matches.
        if (j + 6 <= n && row[j + 1] == L && row[j + 2] == D && row[j + 3] == D && row[j + 4] == D &&
            row[j + 5] == L && row[j + 6] == D)
          score += 40;
        if (i + 6 < n) {
          const std::uint8_t* col = row + j;
          if (col[w] == L && col[2 * w] == D && col[3 * w] == D && col[4 * w] == D && col[5 * w] == L && col[6 * w] == D)
            score += 40;
        }
      }
    }
  }
  const double ratio = 100.0 * static_cast<double>(darkCount) / n / n;
  return static_cast<double>(score) + std::abs(ratio - 50.0) / 5.0 * 10.0;
}

QrMatrix encodeWithMask(const QString& text, int mask) {
  const auto p = prepare(text);
  if (!p) return {};
  Builder builder(p->version);
  builder.build();
  const auto placed = builder.placeData(interleave(codewords(p->bytes, p->withEci, p->version), p->version));
  return finish(builder, builder.applyMask(placed, mask), mask);
}

std::vector<double> maskScores(const QString& text) {
  std::vector<double> scores;
  const auto p = prepare(text);
  if (!p) return scores;
  Builder builder(p->version);
  builder.build();
  const auto placed = builder.placeData(interleave(codewords(p->bytes, p->withEci, p->version), p->version));
  for (int mask = 0; mask < 8; ++mask) scores.push_back(penalty(builder.applyMask(placed, mask), builder.size()));
  return scores;
}

int chosenMask(const QrMatrix& matrix) {
  const int n = matrix.size;
  int word = 0;
  for (int k = 0; k <= 7; ++k) word |= (matrix.dark(8, n - 1 - k) ? 1 : 0) << k;
  for (int k = 8; k <= 14; ++k) word |= (matrix.dark(n - 15 + k, 8) ? 1 : 0) << k;
  for (int mask = 0; mask < 8; ++mask)
    if (formatBits(mask) == word) return mask;
  return -1;
}

}  // namespace qr_detail

std::optional<QrMatrix> QrMatrix::encode(const QString& text) {
  const auto p = prepare(text);
  if (!p) return std::nullopt;
  Builder builder(p->version);
  builder.build();
  const auto placed = builder.placeData(qr_detail::interleave(qr_detail::codewords(p->bytes, p->withEci, p->version), p->version));
  int best = 0;
  double bestScore = 0;
  std::vector<std::uint8_t> winner;
  for (int mask = 0; mask < 8; ++mask) {
    auto masked = builder.applyMask(placed, mask);
    const double score = qr_detail::penalty(masked, builder.size());
    if (mask == 0 || score < bestScore) {
      best = mask;
      bestScore = score;
      winner = std::move(masked);
    }
  }
  return finish(builder, std::move(winner), best);
}

}  // namespace veldra
