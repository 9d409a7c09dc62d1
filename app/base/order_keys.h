#pragma once
// Fractional base-62 order keys: the plain text order of the keys is the row order, so a row
// goes between two others by taking a key between theirs, without renumbering anything.
// Failures are AppException with a message naming the bad input.

#include <QString>
#include <QStringList>

#include <optional>

namespace veldra {

class Indexing {
 public:
  // Digits in value order, which is also their character order.
  static constexpr auto kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

  // A key strictly between a and b; an absent a means before everything, an absent b after
  // everything. Absent only when an integer part cannot be incremented any further.
  std::optional<QString> generateKeyBetween(const std::optional<QString>& a, const std::optional<QString>& b) const;
  // n ascending keys between a and b; empty when n < 1.
  QStringList generateNKeysBetween(const std::optional<QString>& a, const std::optional<QString>& b, int n) const;
  // "a0", "a1", "a2", ...
  QStringList generateNKeys(int n) const { return generateNKeysBetween(std::nullopt, std::nullopt, n); }

  // Exposed for tests of the integer-part arithmetic.
  static std::optional<QString> incrementInteger(const QString& x);
  static std::optional<QString> decrementInteger(const QString& x);
  static QString midpoint(const QString& a, const std::optional<QString>& b);
};

// The process-wide instance.
const Indexing& indexing();

}  // namespace veldra
