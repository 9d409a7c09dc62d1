/*
 * Tests the caches behind list layout: text sizes and row heights in Measure, and the two builders
 * that keep a value until its inputs change. Call counters tell a cached answer from a recomputed
 * one.
 */
#include <gtest/gtest.h>

#include "orvia_ui/lists/builder.h"
#include "orvia_ui/lists/measure.h"

namespace orvia {
namespace {

TextStyle measureTestStyle(AppTextStyle s) {
  TextStyle t;
  t.fontSize = s == AppTextStyle::body ? 17 : s == AppTextStyle::subheadline ? 15 : 13;
  // The height is a multiple of the font size, so body lines come out at 17 × 22 / 17 = 22.
  t.height = s == AppTextStyle::body ? 22.0 / 17 : s == AppTextStyle::subheadline ? 20.0 / 15 : 18.0 / 13;
  return t;
}

TEST(Measure, CachesAndClearsAtTheLimit) {
  Measure m(1.0, measureTestStyle);
  const TextStyle s = measureTestStyle(AppTextStyle::body);
  const QSizeF a = m.computeTextSize(QStringLiteral("hello"), s);
  EXPECT_EQ(m.computeTextSize(QStringLiteral("hello"), s), a);
  EXPECT_EQ(m.layouts(), 1);
  // These 511 texts and "hello" fill the cache to 512; the next new text empties it and is then
  // stored alone.
  for (int i = 1; i < 512; ++i) m.computeTextSize(QString::number(i), s);
  EXPECT_EQ(m.cachedSizes(), 512u);
  m.computeTextSize(QStringLiteral("the 513th"), s);
  EXPECT_EQ(m.cachedSizes(), 1u);
}

TEST(Measure, RowHeightsFollowTheTextScale) {
  Measure normal(1.0, measureTestStyle);
  EXPECT_DOUBLE_EQ(normal.listTitleHeight(), 22);
  EXPECT_DOUBLE_EQ(normal.listRowHeight(), 56);  // 22 + 20 is under the minimum
  EXPECT_DOUBLE_EQ(normal.listTwoLineRowHeight(), 62);
  Measure large(1.5, measureTestStyle);
  EXPECT_DOUBLE_EQ(large.listTitleHeight(), 33);
  // 33 + 20 = 53 still falls under the minimum of 56.
  EXPECT_DOUBLE_EQ(large.listRowHeight(), 56);
  EXPECT_DOUBLE_EQ(large.listTwoLineRowHeight(), 33 + 30 + 20);
}

TEST(MemoBuilder, RebuildsOnlyWhenDependenciesDiffer) {
  MemoBuilder<int> memo;
  int calls = 0;
  auto build = [&]() { return ++calls; };
  memo.get({QStringLiteral("a"), 3}, build);
  // If this builder ran, calls would be 2.
  memo.get({QStringLiteral("a"), 3}, [&]() { return 100 + ++calls; });  // a new builder, equal dependencies
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(memo.get({QStringLiteral("a"), 4}, build), 2);
  memo.dependencyChanged();
  EXPECT_EQ(memo.get({QStringLiteral("a"), 4}, build), 3);
}

TEST(WidthBuilder, RebuildsOnWidthOrBuilderChange) {
  WidthBuilder<int> builder;
  int calls = 0;
  auto fn = std::make_shared<const std::function<int(double)>>([&](double w) {
    ++calls;
    return int(w);
  });
  EXPECT_EQ(builder.get(640, fn), 640);
  builder.get(640, fn);  // a height change arrives as the same width
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(builder.get(641, fn), 641);
  // The copy behaves the same but sits behind another pointer, and that alone forces the third
  // call.
  auto other = std::make_shared<const std::function<int(double)>>(*fn);
  builder.get(641, other);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace orvia
