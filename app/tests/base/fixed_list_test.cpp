/*
 * Covers a bounded list whose plain copies share one store of entries, and a function that merges
 * a shown list with a freshly loaded one. Equality of the list rests on the shared store plus a
 * version number, so a change made in place goes unnoticed by comparison, while append() and
 * replace() return a value that differs. The merge keeps older entries that the fresh list has
 * dropped from its head.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QString>

#include <memory>

#include "base/fixed_list.h"

namespace veldra {
namespace {

TEST(FixedList, TrimsOldestEntriesAndZeroMeansNoLimit) {
  FixedList<int> bounded(3);
  for (int i = 1; i <= 5; ++i) bounded.add(i);
  EXPECT_EQ(bounded.list(), QList<int>({3, 4, 5}));
  // The constructor trims as well, again from the front: of four entries the last two stay.
  EXPECT_EQ(FixedList<int>(2, {1, 2, 3, 4}).list(), QList<int>({3, 4}));

  FixedList<int> unbounded(0);
  for (int i = 0; i < 10000; ++i) unbounded.add(i);
  EXPECT_EQ(unbounded.size(), 10000);
  EXPECT_EQ(unbounded[0], 0);
}

TEST(FixedList, EqualityIsSharedListPlusVersion) {
  FixedList<QString> first(10, {"a"});
  const FixedList<QString> sameValue = first;
  first.add("b");
  EXPECT_EQ(first, sameValue);  // add keeps the value equal to itself
  EXPECT_EQ(sameValue.list(), QList<QString>({"a", "b"}));

  // The entry goes into the shared store, so first sees "c" too; only the returned value has the
  // higher version.
  const FixedList<QString> appended = first.append("c");
  EXPECT_NE(appended, first);  // same entries, new version
  EXPECT_EQ(appended.version(), first.version() + 1);
  EXPECT_EQ(first.list(), appended.list());
  EXPECT_NE(qHash(appended), qHash(first));

  FixedList<QString> replaced = first.replace({{0, "A"}});
  EXPECT_NE(replaced, first);
  EXPECT_EQ(first[0], "A");  // the entries are shared
  // The map goes from index to new entry. The list holds three entries here, so index 7 is out of
  // range.
  EXPECT_THROW(first.replace({{7, "x"}}), std::out_of_range);

  // Clearing one holder empties the store for all of them, so first is empty as well.
  replaced.clear();
  EXPECT_TRUE(first.isEmpty());
  EXPECT_EQ(replaced.version(), 1);  // clear keeps the version

  // Two lists with equal entries but different storage are unequal.
  EXPECT_NE(FixedList<int>(3, {1}), FixedList<int>(3, {1}));
}

TEST(FixedList, CopyWithSharesNothing) {
  FixedList<int> source(5, {1, 2});
  const FixedList<int> copy = source.copyWith();
  // The entries are still the same here; the separate store alone makes the two unequal.
  EXPECT_NE(copy, source);
  EXPECT_EQ(copy.version(), 0);
  source.add(3);
  EXPECT_EQ(copy.list(), QList<int>({1, 2}));
  EXPECT_EQ(copy.maxLength(), 5);
}

TEST(FixedList, ReadOnlyCopyIsMadeOncePerChange) {
  FixedList<int> list(5, {1, 2});
  const QList<int> a = list.list();
  const QList<int> b = list.list();
  // isSharedWith asks whether two QLists use the same buffer, which equal contents alone would not
  // show.
  EXPECT_TRUE(a.isSharedWith(b));  // the cached copy, not a new one
  list.add(3);
  const QList<int> c = list.list();
  EXPECT_FALSE(c.isSharedWith(a));
  EXPECT_EQ(a, QList<int>({1, 2}));  // earlier copies are unaffected
  EXPECT_EQ(c, QList<int>({1, 2, 3}));
}

TEST(RetainTrimmedHead, KeepsShownEntriesDroppedFromTheFreshHead) {
  using L = QList<QString>;
  struct Case {
    L previous, fresh;
    int max;
    L expected;
  };
  // The first fresh entry is looked up in previous, and what stood before it is kept. In the first
  // case "c" is found at index 2, so "a" and "b" go in front. "x" is not found, so all is kept;
  // "a" is at index 0, so nothing is. The limit cuts from the end, losing "d" in the fourth case,
  // and an empty fresh list empties the result.
  const Case cases[] = {
      {{"a", "b", "c"}, {"c", "d"}, 10, {"a", "b", "c", "d"}},
      {{"a", "b", "c"}, {"x", "y"}, 10, {"a", "b", "c", "x", "y"}},
      {{"a", "b", "c"}, {"a", "e"}, 10, {"a", "e"}},
      {{"a", "b", "c"}, {"c", "d"}, 3, {"a", "b", "c"}},
      {{}, {"c", "d"}, 3, {"c", "d"}},
      {{"a"}, {}, 3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(retainTrimmedHead(c.previous, c.fresh, c.max), c.expected);

  struct Row {
    int id;
    QString text;
    bool operator==(const Row&) const = default;
  };
  const QList<Row> previous{{1, "one"}, {2, "two"}};
  const QList<Row> fresh{{2, "two, changed"}, {3, "three"}};
  // Matched by id, row 2 is recognised although its text changed, and the fresh text wins.
  const auto merged = retainTrimmedHead<Row, int>(previous, fresh, 10, [](const Row& r) { return r.id; });
  EXPECT_EQ(merged, QList<Row>({{1, "one"}, {2, "two, changed"}, {3, "three"}}));

  // Without a key, shared pointers match by identity only.
  auto p1 = std::make_shared<int>(1), p2 = std::make_shared<int>(2);
  const QList<std::shared_ptr<int>> shown{p1, p2};
  const QList<std::shared_ptr<int>> again{std::make_shared<int>(2)};
  // The new pointer also holds 2 but is another object, so both shown entries are kept: 2 + 1 = 3.
  // With p2 itself only p1 goes in front, which gives 2.
  EXPECT_EQ(retainTrimmedHead(shown, again, 10).size(), 3);
  EXPECT_EQ(retainTrimmedHead(shown, QList<std::shared_ptr<int>>{p2}, 10).size(), 2);
}

}  // namespace
}  // namespace veldra
