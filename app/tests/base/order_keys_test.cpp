/*
 * Checks the keys that give rows a sortable order, by fixed vectors, long runs and failure cases.
 * A key is an integer part, whose first letter fixes its length, followed by an optional fraction.
 * The digits run 0-9, A-Z, a-z, so plain string comparison is the row order. The vectors pin exact
 * texts, while the longer tests feed made keys back in as bounds and check only the ordering. A
 * missing bound (nullopt) means an open end of the list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "base/exceptions.h"
#include "base/order_keys.h"

namespace veldra {
namespace {

using Key = std::optional<QString>;

// The head z calls for 26 digits, and each is the highest one, so no integer part follows this
// value.
const QString kLargestInteger = QStringLiteral("z") + QString(26, u'z');

// With V as digit 31 of 62, the midpoint of a0 and a1 is a0V. Between a0V and a1 it is (31 + 62) /
// 2 rounded up to 47, the digit l. No digit fits above z, so a0z keeps its z and gains a V.
TEST(OrderKeys, KeyBetweenVectors) {
  struct Case {
    Key a, b;
    QString expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "a0"},
      {"a0", std::nullopt, "a1"},
      {"az", std::nullopt, "b00"},
      {"Zz", std::nullopt, "a0"},
      {std::nullopt, "a0", "Zz"},
      {std::nullopt, "Zz", "Zy"},
      {"a0", "a1", "a0V"},
      {"a0V", "a1", "a0l"},
      {"a0", "a0V", "a0G"},
      {std::nullopt, "a0V", "a0"},   // b has a fraction: its integer part sorts below it
      {"a1", "b00", "a2"},           // different integer parts
      {"a0z", "a1", "a0zV"},
      {"Zz", "a01", "a0"},
  };
  for (const auto& c : cases) {
    const auto key = indexing().generateKeyBetween(c.a, c.b);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, c.expected) << c.a.value_or("null").toStdString() << " .. " << c.b.value_or("null").toStdString();
    // The bounds are compared apart from the expected text, so a wrong entry in the table itself
    // would also show up.
    if (c.a) EXPECT_LT(*c.a, *key);
    if (c.b) EXPECT_LT(*key, *c.b);
  }
}

TEST(OrderKeys, NKeysVectors) {
  EXPECT_EQ(indexing().generateNKeysBetween(QString("a0"), std::nullopt, 3), QStringList({"a1", "a2", "a3"}));
  EXPECT_EQ(indexing().generateNKeysBetween(std::nullopt, QString("a0"), 3), QStringList({"Zx", "Zy", "Zz"}));
  // The expected fractions halve towards the lower bound: V is 31, G is 16 and 8 is 8.
  EXPECT_EQ(indexing().generateNKeysBetween(QString("a0"), QString("a1"), 3), QStringList({"a08", "a0G", "a0V"}));
  EXPECT_EQ(indexing().generateNKeys(3), QStringList({"a0", "a1", "a2"}));
  EXPECT_EQ(indexing().generateNKeysBetween(QString("a0"), QString("a1"), 1), QStringList({"a0V"}));
  EXPECT_TRUE(indexing().generateNKeys(0).isEmpty());
  // A negative count yields an empty list, as zero does, and is no error.
  EXPECT_TRUE(indexing().generateNKeys(-2).isEmpty());
}

TEST(OrderKeys, ManyKeysStayAscendingAndRepeatedInsertsKeepOrder) {
  // 5000 keys pass both length changes: a0 to az gives 62, b00 to bzz gives 3844, and the rest
  // start with c.
  const QStringList keys = indexing().generateNKeys(5000);
  for (qsizetype i = 1; i < keys.size(); ++i) ASSERT_LT(keys[i - 1], keys[i]);
  // Inserting again and again just after the first key keeps squeezing in between.
  QString lo = "a0", hi = "a1";
  for (int i = 0; i < 200; ++i) {
    const QString mid = *indexing().generateKeyBetween(lo, hi);
    ASSERT_LT(lo, mid);
    ASSERT_LT(mid, hi);
    // A fraction ending in 0 is refused as a bound, so a made key of that form could not be used
    // for the next insertion.
    ASSERT_FALSE(mid.endsWith(u'0'));
    hi = mid;
  }
  // Down through the negative integer parts and back.
  QString first = "a0";
  // The first 62 steps go from Zz down to Z0, and the 63rd reaches Yzz, so the run crosses a
  // change of length.
  for (int i = 0; i < 100; ++i) {
    const QString before = *indexing().generateKeyBetween(std::nullopt, first);
    ASSERT_LT(before, first);
    first = before;
  }
}

TEST(OrderKeys, RandomInsertionsKeepAValidStrictOrder) {
  // Rows inserted at arbitrary places, the way the list editors do it.
  std::mt19937 random(7);
  QStringList keys = indexing().generateNKeys(3);
  for (int step = 0; step < 3000; ++step) {
    // The position runs from 0 to size inclusive, so inserts before the first row and after the
    // last one occur too, each with one open bound.
    const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(keys.size() + 1));
    const Key lo = at > 0 ? Key(keys[at - 1]) : std::nullopt;
    const Key hi = at < keys.size() ? Key(keys[at]) : std::nullopt;
    if (random() % 4 == 0) {
      const QStringList batch = indexing().generateNKeysBetween(lo, hi, 3);
      ASSERT_EQ(batch.size(), 3);
      // The batch is ascending, so its k-th key goes k places further on.
      for (qsizetype k = 0; k < 3; ++k) keys.insert(at + k, batch[k]);
    } else {
      keys.insert(at, *indexing().generateKeyBetween(lo, hi));
    }
  }
  for (qsizetype i = 0; i < keys.size(); ++i) {
    if (i > 0) ASSERT_LT(keys[i - 1], keys[i]);
    // Every made key is itself a valid bound.
    ASSERT_NO_THROW(indexing().generateKeyBetween(keys[i], std::nullopt)) << keys[i].toStdString();
  }
}

TEST(OrderKeys, Failures) {
  struct Case {
    Key a, b;
    QString message;
  };
  // Order is checked as well as form, and equal bounds fail like reversed ones. The fraction of
  // a10 ends in a zero. The A with 26 zeros is well formed but refused, because nothing could sort
  // below it.
  const Case cases[] = {
      {"a1", "a0", "Second order key must be greater than the first: a1, a0"},
      {"a1", "a1", "Second order key must be greater than the first: a1, a1"},
      {"a10", std::nullopt, "Invalid order key: a10"},
      {std::nullopt, "#1", "Invalid order key head: #"},
      {"b0", std::nullopt, "Invalid order key: b0"},  // shorter than its integer part
      {QStringLiteral("A") + QString(26, u'0'), std::nullopt,
       QStringLiteral("Invalid order key: A") + QString(26, u'0')},
      {"a0!", std::nullopt, "Invalid order key: a0!"},
      {QString(), std::nullopt, "Invalid order key: "},
  };
  for (const auto& c : cases) {
    try {
      indexing().generateKeyBetween(c.a, c.b);
      ADD_FAILURE() << "no failure for " << c.message.toStdString();
    } catch (const AppException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  try {
    // midpoint works on fractions alone, and its message prints the open bound as null.
    Indexing::midpoint("V0", std::nullopt);
    ADD_FAILURE();
  } catch (const AppException& e) {
    EXPECT_EQ(e.message(), "Trailing zeros are not allowed: V0, null");
  }
  try {
    // The head a takes exactly one digit, so a00 is too long for an integer part.
    Indexing::incrementInteger("a00");
    ADD_FAILURE();
  } catch (const AppException& e) {
    EXPECT_EQ(e.message(), "Invalid integer part of order key: a00");
  }
}

TEST(OrderKeys, IntegerPartEnds) {
  EXPECT_EQ(Indexing::incrementInteger(kLargestInteger), std::nullopt);
  EXPECT_EQ(Indexing::decrementInteger(QStringLiteral("A") + QString(26, u'0')), std::nullopt);
  EXPECT_EQ(Indexing::incrementInteger("Zz"), "a0");
  EXPECT_EQ(Indexing::decrementInteger("a0"), "Zz");
  // Below a, the heads get shorter on the way up: Yzz carries into the two-character Z0.
  EXPECT_EQ(Indexing::incrementInteger("Yzz"), "Z0");
  EXPECT_EQ(Indexing::decrementInteger("b00"), "az");
  EXPECT_EQ(Indexing::decrementInteger("Z0"), "Yzz");

  const auto after = indexing().generateKeyBetween(kLargestInteger, std::nullopt);
  ASSERT_TRUE(after.has_value());
  // With no higher integer part left, the key grows a fraction instead.
  EXPECT_EQ(*after, kLargestInteger + "V");
  const QString smallestBound = QStringLiteral("A") + QString(26, u'0');
  const auto before = indexing().generateKeyBetween(std::nullopt, smallestBound + "1");
  ASSERT_TRUE(before.has_value());
  // The bare smallest integer part is not a valid key, so the result must have a fraction. Nothing
  // fits between no fraction and 1 in one digit, hence 0 and then V.
  EXPECT_EQ(*before, smallestBound + "0V");
}

}  // namespace
}  // namespace veldra
