/*
 * Checks the structures that map list indices to offsets and back. ExtentList holds one extent per
 * item, asks an estimator about the items a resize adds, and leaves its tree unbuilt until an
 * offset is asked for. ResizableFloat64List and FenwickTree are also tested alone, for growth and
 * for prefix sums.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "orvia_ui/lists/extent_list.h"

namespace orvia {
namespace {

ExtentList::Estimator uniformEstimate(double value, int* calls) {
  // The index is ignored, so the call without one, which asks for an extent common to all items,
  // gets the value too and no further calls are needed. The counter must outlive the estimator.
  return [value, calls](std::optional<std::size_t>) {
    ++*calls;
    return value;
  };
}

TEST(ExtentList, NewListIsEmpty) {
  ExtentList list;
  EXPECT_EQ(list.length(), 0u);
  EXPECT_EQ(list.totalExtent(), 0.0);
  EXPECT_EQ(list.offsetForIndex(0), 0.0);
  EXPECT_EQ(list.indexForOffset(0), std::nullopt);
}

TEST(ExtentList, UniformGrowthCallsEstimatorOnce) {
  ExtentList list;
  int calls = 0;
  list.resize(1000, uniformEstimate(64, &calls));
  EXPECT_EQ(calls, 1);
  EXPECT_DOUBLE_EQ(list.totalExtent(), 64000);
  EXPECT_DOUBLE_EQ(list.offsetForIndex(10), 640);
  EXPECT_EQ(list.indexForOffset(640), 10u);
  EXPECT_EQ(list.indexForOffset(639.9), 9u);
  // The range is half open: the end of the last item belongs to none, while an offset before the
  // start falls to item 0.
  EXPECT_EQ(list.indexForOffset(64000), std::nullopt);
  EXPECT_EQ(list.indexForOffset(1e9), std::nullopt);
  EXPECT_EQ(list.indexForOffset(-5), 0u);
}

TEST(ExtentList, PerItemEstimatesAskEveryNewIndexInOrder) {
  ExtentList list;
  std::vector<std::size_t> asked;
  list.resize(5, [&](std::optional<std::size_t> i) -> double {
    // 0 without an index means no common extent, so each item is asked in turn: 10 + 20 + 30 + 40
    // + 50 = 150.
    if (!i) return 0;
    asked.push_back(*i);
    return 10.0 * double(*i + 1);
  });
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_DOUBLE_EQ(list.totalExtent(), 150);
  EXPECT_DOUBLE_EQ(list.offsetForIndex(3), 60);
}

TEST(ExtentList, SetExtentWithAndWithoutTree) {
  for (bool buildTreeFirst : {false, true}) {
    ExtentList list;
    int calls = 0;
    list.resize(10, uniformEstimate(64, &calls));
    if (buildTreeFirst) list.offsetForIndex(5);
    EXPECT_EQ(list.hasTree(), buildTreeFirst);
    list.setExtent(3, 100);
    EXPECT_DOUBLE_EQ(list.totalExtent(), 676) << buildTreeFirst;
    EXPECT_DOUBLE_EQ(list.offsetForIndex(4), 64 * 4 + 36) << buildTreeFirst;
    EXPECT_DOUBLE_EQ(list.offsetForIndex(3), 64 * 3) << buildTreeFirst;
  }
}

TEST(ExtentList, ZeroExtentItemsAreSkippedOnBoundaries) {
  ExtentList list;
  int calls = 0;
  list.resize(4, uniformEstimate(64, &calls));
  list.setExtent(1, 0);
  list.setExtent(2, 0);
  // Items 1, 2 and 3 all start at 64; the one with an extent to cover that offset is 3.
  EXPECT_EQ(list.indexForOffset(64), 3u);
  EXPECT_EQ(list.indexForOffset(0), 0u);
}

TEST(ExtentList, ShrinkAdjustsOrRecomputesTotal) {
  ExtentList list;
  list.resize(10, [](std::optional<std::size_t> i) -> double { return i ? double(*i + 1) : 0.0; });
  EXPECT_DOUBLE_EQ(list.totalExtent(), 55);
  list.resize(9, [](std::optional<std::size_t>) -> double { return 0; });
  // Shrinking drops the last extent, 55 - 10 = 45, and adds no items, so the estimator's 0 does
  // not count.
  EXPECT_DOUBLE_EQ(list.totalExtent(), 45);
  list.resize(3, [](std::optional<std::size_t>) -> double { return 0; });
  EXPECT_DOUBLE_EQ(list.totalExtent(), 6);
  EXPECT_EQ(list.indexForOffset(5.9), 2u);
}

TEST(ExtentList, TotalSnapsToZero) {
  ExtentList list;
  list.resize(30, [](std::optional<std::size_t> i) -> double { return i ? 0.1 * double(*i % 7 + 1) : 0.0; });
  for (std::size_t n = 30; n > 0; --n) list.resize(n - 1, [](std::optional<std::size_t>) -> double { return 0; });
  // 0.1 has no exact binary form, so repeated subtraction can leave a residue; the total must
  // still be exactly 0 once nothing is left.
  EXPECT_EQ(list.totalExtent(), 0.0);
  ExtentList other;
  other.resize(3, [](std::optional<std::size_t> i) -> double { return i ? 0.1 : 0.0; });
  other.setExtent(0, 0);
  other.setExtent(1, 0);
  other.setExtent(2, 0);
  EXPECT_EQ(other.totalExtent(), 0.0);
}

TEST(ResizableFloat64List, CapacityDoublesAndTrimsToSixteen) {
  ResizableFloat64List list;
  EXPECT_EQ(list.capacity(), 16u);
  list.resizeWithDefault(17, 1.0);
  EXPECT_EQ(list.capacity(), 32u);
  list.resizeWithDefault(5, 1.0);
  EXPECT_EQ(list.capacity(), 16u);
  list.resizeWithDefault(0, 1.0);
  EXPECT_EQ(list.capacity(), 16u);
  int generated = 0;
  list.resize(3, [&](std::size_t) {
    ++generated;
    return 2.0;
  });
  list.resize(1, [&](std::size_t) {
    ++generated;
    return 2.0;
  });
  // Three calls for the growth to 3 and none for the shrink to 1.
  EXPECT_EQ(generated, 3);
}

TEST(FenwickTree, MatchesNaivePrefixSums) {
  std::vector<double> values;
  for (int i = 0; i < 37; ++i) values.push_back(std::fmod(i * 7.3, 11.0));
  FenwickTree tree = FenwickTree::fromList(values.data(), values.size());
  double sum = 0;
  // prefixSum(i) adds the first i values, so the loop runs one past the last index to reach the
  // full sum.
  for (std::size_t i = 0; i <= values.size(); ++i) {
    EXPECT_NEAR(tree.prefixSum(i), sum, 1e-9) << i;
    if (i < values.size()) sum += values[i];
  }
}

}  // namespace
}  // namespace orvia
