/*
 * Checks how SliverOrviaList turns items and spacing into children, and how SuperSliverList then
 * lays them out. With spacing, even children are items and odd ones gaps, so child i is item i /
 * 2. The rows always measure themselves at 64, which shows whether a given extent is enforced or
 * only an estimate.
 */
#include <gtest/gtest.h>

#include "orvia_ui/lists/orvia_list.h"
#include "orvia_ui/tests/lists/list_test_support.h"

namespace orvia {
namespace {

SliverOrviaList::Options spacedOptions(std::size_t count, double spacing, std::optional<double> extent, int* alive) {
  SliverOrviaList::Options o;
  o.itemCount = count;
  o.spacing = spacing;
  o.itemExtent = extent;
  o.itemBuilder = [alive](std::size_t, std::unique_ptr<ListItem>) {
    auto row = std::make_unique<listtest::FixedRow>(alive);
    row->extent = 64;
    return row;
  };
  return o;
}

TEST(SliverOrviaList, SpacingAddsGapChildren) {
  int alive = 0;
  SliverOrviaList list(spacedOptions(3, 8, std::nullopt, &alive));
  // Three items have two gaps between them and none after the last.
  EXPECT_EQ(list.itemCount(), 5u);
  std::vector<double> estimates;
  for (std::size_t i = 0; i < 5; ++i) estimates.push_back(list.estimateExtent(i, 300));
  EXPECT_EQ(estimates, (std::vector<double>{64, 8, 64, 8, 64}));
  EXPECT_EQ(list.estimateExtent(std::nullopt, 300), 0);
  EXPECT_EQ(list.itemIndexOf(2), std::optional<std::size_t>(1));
  EXPECT_EQ(list.itemIndexOf(3), std::nullopt);
  EXPECT_DOUBLE_EQ(list.build(1, nullptr)->layout(300), 8);
  EXPECT_EQ(list.indexOfKey(list.keyOf(2)), std::optional<std::size_t>(2));
  EXPECT_EQ(list.indexOfKey(list.keyOf(3)), std::optional<std::size_t>(3));
  // The whole list lays out as items and gaps.
  SuperSliverList sliver(list);
  const SliverGeometry g = sliver.layout({0, 600, 300, 250});
  EXPECT_DOUBLE_EQ(g.scrollExtent, 3 * 64 + 2 * 8);
}

TEST(SliverOrviaList, FixedExtentAndEmptyForms) {
  int alive = 0;
  SliverOrviaList fixed(spacedOptions(10, 0, 40.0, &alive));
  EXPECT_TRUE(fixed.isFixedExtent());
  EXPECT_EQ(fixed.estimateExtent(std::nullopt, 300), 40);
  SliverOrviaList spaced(spacedOptions(10, 8, 40.0, &alive));
  // Gaps of 8 between items of 40 mean the children no longer share one extent, so the fixed form
  // is off.
  EXPECT_FALSE(spaced.isFixedExtent());
  EXPECT_EQ(spaced.estimateExtent(4, 300), 40);
  // Rows that lay themselves out at 64 take the fixed 40; with spacing 40 is only an estimate.
  SuperSliverList fixedSliver(fixed);
  EXPECT_DOUBLE_EQ(fixedSliver.layout({0, 600, 300, 250}).scrollExtent, 10 * 40);
  EXPECT_DOUBLE_EQ(fixedSliver.children().front().extent, 40);
  // A missing offset becomes −1 and fails the comparison instead of throwing.
  EXPECT_DOUBLE_EQ(fixedSliver.children()[1].layoutOffset.value_or(-1), 40);
  SuperSliverList spacedSliver(spaced);
  spacedSliver.layout({0, 2000, 300, 250});
  EXPECT_DOUBLE_EQ(spacedSliver.children().front().extent, 64);
  // An empty list needs care with spacing: 2 × 0 − 1 in unsigned arithmetic would wrap to a huge
  // count.
  EXPECT_EQ(SliverOrviaList(spacedOptions(0, 8, std::nullopt, &alive)).itemCount(), 0u);
  EXPECT_EQ(SliverOrviaList(spacedOptions(0, 0, std::nullopt, &alive)).itemCount(), 0u);
}

}  // namespace
}  // namespace orvia
