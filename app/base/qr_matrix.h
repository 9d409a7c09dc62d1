#pragma once
// A QR Code (Model 2) encoder narrowed to what the program shows: error correction level M,
// one byte-mode segment of the text's UTF-8 bytes, with the UTF-8 ECI header only when the text
// holds a character beyond U+00FF. It never reads QR codes.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace veldra {

struct QrMatrix {
  static constexpr std::uint8_t kLight = 1;
  static constexpr std::uint8_t kDark = 2;

  int size = 0;  // modules per side: 4 × version + 17
  // size × size in row-major order (row × size + column): kLight or kDark.
  std::vector<std::uint8_t> modules;

  bool dark(int row, int column) const { return modules[static_cast<std::size_t>(row * size + column)] == kDark; }
  int version() const { return (size - 17) / 4; }
  bool operator==(const QrMatrix&) const = default;

  // None when the text does not fit a version 40 symbol at level M. Pure and deterministic.
  static std::optional<QrMatrix> encode(const QString& text);
};

// The pieces of one encoding, open for tests and for the benchmark.
namespace qr_detail {
// Level M data codewords of a version (1 to 40).
int dataCodewords(int version);
// The smallest version holding the bytes, or none.
std::optional<int> smallestVersion(int byteCount, bool withEci);
// The data codewords: header, byte segment, terminator, padding.
std::vector<std::uint8_t> codewords(const QByteArray& bytes, bool withEci, int version);
// Data and error correction codewords, interleaved.
std::vector<std::uint8_t> interleave(const std::vector<std::uint8_t>& data, int version);
// The alignment pattern centre coordinates of a version.
std::vector<int> alignmentCentres(int version);
// The 15-bit format word of level M and the mask; the 18-bit version word.
int formatBits(int mask);
int versionBits(int version);
// The program's own mask score (lower is better) of a matrix of kLight/kDark modules.
double penalty(const std::vector<std::uint8_t>& modules, int size);
// The symbol with a fixed mask, for comparing with other encoders.
QrMatrix encodeWithMask(const QString& text, int mask);
// The score of each mask over the text's symbol before its format and version words.
std::vector<double> maskScores(const QString& text);
// The mask `encode` chooses for the text.
int chosenMask(const QrMatrix& matrix);
}  // namespace qr_detail

}  // namespace veldra
