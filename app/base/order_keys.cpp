/*
 * Generates text keys that sort between two given keys. A key is an integer part, whose head
 * character fixes its length, followed by an optional fraction. generateKeyBetween validates its
 * bounds, tries a neighbouring integer first and falls back to midpoint on the fractions;
 * generateNKeysBetween repeats that, using each new key as the next bound. Nothing is stored
 * between calls.
 */
#include "base/order_keys.h"

#include "base/exceptions.h"

namespace veldra {

namespace {

const QString kDigitText = QString::fromLatin1(Indexing::kDigits);
// "A" followed by 26 zeros: only ever a lower bound that a fraction must follow.
const QString kSmallestInteger = QStringLiteral("A") + QString(26, u'0');

int digitValue(QChar c) { return static_cast<int>(kDigitText.indexOf(c)); }
QChar digitChar(int value) { return kDigitText[value]; }

[[noreturn]] void fail(const QString& message) { throw AppException(message); }

// Length including the head: 'a' gives 2 and 'z' 27, while 'Z' gives 2 and 'A' 27. Longer integers
// thus sort further out on both sides, which keeps text order equal to numeric order.
int integerLength(QChar head) {
  const char16_t h = head.unicode();
  if (h >= u'a' && h <= u'z') return h - u'a' + 2;
  if (h >= u'A' && h <= u'Z') return u'Z' - h + 2;
  fail(QStringLiteral("Invalid order key head: ") + head);
}

QString integerPart(const QString& key) {
  if (key.isEmpty()) fail(QStringLiteral("Invalid order key: ") + key);
  const int length = integerLength(key[0]);
  if (length > key.size()) fail(QStringLiteral("Invalid order key: ") + key);
  return key.left(length);
}

void validateInteger(const QString& x) {
  if (x.isEmpty() || integerLength(x[0]) != x.size()) {
    fail(QStringLiteral("Invalid integer part of order key: ") + x);
  }
}

void validateOrderKey(const QString& key) {
  if (key == kSmallestInteger) fail(QStringLiteral("Invalid order key: ") + key);
  const QString i = integerPart(key);
  // Every character after the head must be a digit, or the digit arithmetic goes wrong.
  for (qsizetype k = 1; k < key.size(); ++k) {
    if (digitValue(key[k]) < 0) fail(QStringLiteral("Invalid order key: ") + key);
  }
  // Zeros may end the integer part but not a fraction: "a0" is valid, "a00" is not. No key could
  // be placed between those two.
  if (key.size() > i.size() && key.endsWith(u'0')) fail(QStringLiteral("Invalid order key: ") + key);
}

}  // namespace

// Works on fractions only; an absent b means no upper limit. An empty a with no b gives "V", digit
// 31.
QString Indexing::midpoint(const QString& a, const std::optional<QString>& b) {
  if (b && a >= *b) fail(QStringLiteral("Second order key must be greater than the first: ") + a + ", " + *b);
  if (a.endsWith(u'0') || (b && b->endsWith(u'0'))) {
    fail(QStringLiteral("Trailing zeros are not allowed: ") + a + ", " + (b ? *b : QStringLiteral("null")));
  }
  if (b) {
    // Strips the common prefix, reading a missing digit of a as '0'. For "" and "01" the prefix is
    // "0", and the rest recurses on "" and "1", giving "00V".
    qsizetype n = 0;
    while (n < b->size() && (n < a.size() ? a[n] : QChar(u'0')) == (*b)[n]) ++n;
    if (n > 0) return b->left(n) + midpoint(n < a.size() ? a.mid(n) : QString(), b->mid(n));
  }
  const int digitA = a.isEmpty() ? 0 : digitValue(a[0]);
  const int digitB = (b && !b->isEmpty()) ? digitValue((*b)[0]) : 62;
  if (digitB - digitA > 1) return QString(digitChar((digitA + digitB + 1) / 2));
  // The first digits are adjacent here. Between "1" and "25", "2" alone already fits; between "1"
  // and "2", the line below keeps "1" and extends it to "1V".
  if (b && b->size() > 1) return b->left(1);
  return QString(digitChar(digitA)) + midpoint(a.isEmpty() ? QString() : a.mid(1), std::nullopt);
}

std::optional<QString> Indexing::incrementInteger(const QString& x) {
  validateInteger(x);
  const QChar head = x[0];
  QString digits = x.mid(1);
  bool carry = true;
  for (qsizetype i = digits.size() - 1; carry && i >= 0; --i) {
    const int d = digitValue(digits[i]) + 1;
    if (d == 62) {
      digits[i] = u'0';
    } else {
      digits[i] = digitChar(d);
      carry = false;
    }
  }
  if (!carry) return QString(head) + digits;
  // The carry ran past the last digit, so the head moves on. "Zz" becomes "a0", where lengths stop
  // shrinking and start growing.
  if (head == u'Z') return QStringLiteral("a0");
  if (head == u'z') return std::nullopt;
  const QChar next(head.unicode() + 1);
  // Keeps the digit count in step with integerLength: "az" becomes "b00", one digit more, while
  // "Yzz" becomes "Z0", one fewer.
  if (next > QChar(u'a')) {
    digits += u'0';
  } else {
    digits.chop(1);
  }
  return QString(next) + digits;
}

std::optional<QString> Indexing::decrementInteger(const QString& x) {
  validateInteger(x);
  const QChar head = x[0];
  QString digits = x.mid(1);
  bool borrow = true;
  for (qsizetype i = digits.size() - 1; borrow && i >= 0; --i) {
    const int d = digitValue(digits[i]) - 1;
    if (d == -1) {
      digits[i] = u'z';
    } else {
      digits[i] = digitChar(d);
      borrow = false;
    }
  }
  if (!borrow) return QString(head) + digits;
  // Mirrors the increment: "a0" goes back to "Zz", "b00" to "az" and "Z0" to "Yzz".
  if (head == u'a') return QStringLiteral("Zz");
  if (head == u'A') return std::nullopt;
  const QChar previous(head.unicode() - 1);
  if (previous < QChar(u'Z')) {
    digits += u'z';
  } else {
    digits.chop(1);
  }
  return QString(previous) + digits;
}

std::optional<QString> Indexing::generateKeyBetween(const std::optional<QString>& a,
                                                    const std::optional<QString>& b) const {
  if (a) validateOrderKey(*a);
  if (b) validateOrderKey(*b);
  if (a && b && *a >= *b) fail(QStringLiteral("Second order key must be greater than the first: ") + *a + ", " + *b);
  if (!a && !b) return QStringLiteral("a0");
  if (!a) {
    const QString ib = integerPart(*b);
    const QString fb = b->mid(ib.size());
    if (ib == kSmallestInteger) return ib + midpoint(QString(), fb);
    // The bare integer sorts before the same integer with a fraction, so "a0V" yields "a0"; a
    // bound of just "a0" has to step down to "Zz".
    if (ib < *b) return ib;
    return decrementInteger(ib);
  }
  const QString ia = integerPart(*a);
  const QString fa = a->mid(ia.size());
  if (!b) {
    if (auto i = incrementInteger(ia)) return i;
    // The largest integer has no successor, so the key grows in its fraction instead.
    return ia + midpoint(fa, std::nullopt);
  }
  const QString ib = integerPart(*b);
  const QString fb = b->mid(ib.size());
  if (ia == ib) return ia + midpoint(fa, fb);
  const auto i = incrementInteger(ia);
  if (!i) return std::nullopt;
  // The next integer is used only if it stays below b: "a1" and "a3" give "a2", but "a1" and "a2"
  // give "a1V".
  if (*i < *b) return i;
  return ia + midpoint(fa, std::nullopt);
}

QStringList Indexing::generateNKeysBetween(const std::optional<QString>& a, const std::optional<QString>& b,
                                           int n) const {
  QStringList keys;
  if (n < 1) return keys;
  auto between = [this](const std::optional<QString>& lo, const std::optional<QString>& hi) {
    auto key = generateKeyBetween(lo, hi);
    if (!key) fail(QStringLiteral("No order key fits between ") + lo.value_or("null") + ", " + hi.value_or("null"));
    return *key;
  };
  if (!b) {
    std::optional<QString> previous = a;
    for (int k = 0; k < n; ++k) {
      previous = between(previous, std::nullopt);
      keys.push_back(*previous);
    }
    return keys;
  }
  // Works downwards from b, so each new key goes in front to keep the list ascending. Three keys
  // between "a0" and "a1" arise as "a0V", "a0G", "a08" and are returned in reverse.
  std::optional<QString> previous = b;
  for (int k = 0; k < n; ++k) {
    previous = between(a, previous);
    keys.prepend(*previous);
  }
  return keys;
}

const Indexing& indexing() {
  static const Indexing instance;
  return instance;
}

}  // namespace veldra
