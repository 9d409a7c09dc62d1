/*
 * Checks how a table shares its width among columns and how dragging a column's edge changes that
 * share. Width overrides, keyed by column id, are the state that passes between the parts: one
 * function turns them into widths, another turns a drag into new overrides, and the resizer widget
 * only reports pixels dragged. The drag test joins all three in a loop, giving the resizer the new
 * widths after each move so that its handles follow. Expected numbers come from four sample
 * columns, two of fixed width and two sharing what is left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>


#include "orvia_ui/lists/table_layout.h"
#include "orvia_ui/tests/lists/list_test_support.h"

namespace orvia {
namespace {

using listtest::sendListMouse;

// "time" and "size" have set widths, 80 and 72. "domain" and "process" have none and split the
// rest by weight, 1.3 to 1.0.
std::vector<TableColumn> recordColumns() {
  return {{"time", "Time", 80.0, 0, false},
          {"domain", "Domain", std::nullopt, 1.3, false},
          {"size", "Size", 72.0, 0, true},
          {"process", "Process", std::nullopt, 1.0, false}};
}

TEST(TableLayout, WidthsForAvailableSpace) {
  struct Case {
    const char* name;
    TableWidthOverrides overrides;
    double available;
    std::vector<double> expected;
  };
  // With no overrides, 1000 - 80 - 72 leaves 848, split into about 479.3 and 368.7. With all four
  // fixed, the sum of 500 is scaled up by 2 to fill the table. In the last case only 78 is left
  // for the flexible columns, about 44 and 34, so each is held at 48; the sum is then 668 and
  // every column is scaled by 650/668, which takes them slightly under 48.
  const std::vector<Case> cases = {
      {"no overrides", {}, 1000, {80, 1.3 * 848 / 2.3, 72, 848 / 2.3}},
      {"first column resized", {{"time", 300}}, 1000, {300, 1.3 * 628 / 2.3, 72, 628 / 2.3}},
      {"every column fixed", {{"time", 100}, {"domain", 200}, {"size", 100}, {"process", 100}}, 1000,
       {200, 400, 200, 200}},
      {"flexible columns too narrow", {{"time", 500}}, 650, {500 * 650 / 668.0, 48 * 650 / 668.0, 72 * 650 / 668.0,
                                                            48 * 650 / 668.0}},
  };
  for (const Case& c : cases) {
    const auto widths = tableColumnWidths(recordColumns(), c.overrides, c.available);
    ASSERT_EQ(widths.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << c.name << " " << i;
  }
}

// Widths are stored in the settings file: a nonsense value gives the column's default, and the
// others are held between the minimum and the available width (two huge widths zeroed every
// column, and -1e308 made one negative).
TEST(TableLayout, StoredWidthsAreKeptWithinBounds) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    TableWidthOverrides overrides;
    TableWidthOverrides sameAs;
  } cases[] = {
      {"not a number", {{"time", std::nan("")}}, {}},
      {"infinite", {{"time", inf}, {"size", -inf}}, {}},
      {"below the minimum", {{"time", -1e308}}, {{"time", kTableMinColumnWidth}}},
      {"two huge", {{"time", 1e308}, {"size", 1e308}}, {{"time", 1000}, {"size", 1000}}},
  };
  for (const auto& c : cases) {
    const auto widths = tableColumnWidths(recordColumns(), c.overrides, 1000);
    // The expectation comes from the same function with overrides already in range, so these cases
    // fix what a bad value is turned into, not the sharing itself.
    const auto expected = tableColumnWidths(recordColumns(), c.sameAs, 1000);
    ASSERT_EQ(widths.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      EXPECT_NEAR(widths[i], expected[i], 1e-9) << c.name << " " << i;
      // Comparing two results of one function would pass if both were zero or negative, so the
      // sign is checked as well.
      EXPECT_GT(widths[i], 0) << c.name << " " << i;
    }
  }
}

TEST(TableLayout, ResizeStaysWithinLimits) {
  const auto columns = recordColumns();
  // Widen column 0 by 100: column 1 (60) gives 12, column 2 (200) gives 88.
  auto widened = resizedTableColumns(columns, {100, 60, 200, 100}, {}, 0, 100);
  // Only columns whose width changed get an entry: "process" is not needed for the 100 pixels and
  // stays flexible.
  EXPECT_EQ(widened, (TableWidthOverrides{{"time", 200}, {"domain", 48}, {"size", 112}}));
  // Narrow column 0 (70) by 50: only 22 down to 48, column 1 receives them.
  auto narrowed = resizedTableColumns(columns, {70, 100, 100, 100}, {{"process", 100}}, 0, -50);
  // The override "process" had before is carried over untouched.
  EXPECT_EQ(narrowed, (TableWidthOverrides{{"time", 48}, {"domain", 122}, {"process", 100}}));
  // Nothing can give: the overrides come back unchanged.
  const TableWidthOverrides before{{"size", 48}};
  // All columns to the right are at 48, so column 0 cannot grow and gets no entry of its own.
  EXPECT_EQ(resizedTableColumns(columns, {100, 48, 48, 48}, before, 0, 30), before);
}

TEST(TableLayout, DragOnHandleResizesAndReportsWidths) {
  const auto columns = recordColumns();
  TableWidthOverrides stored;
  std::vector<double> widths = tableColumnWidths(columns, stored, 1000);
  TableColumnResizer resizer;
  resizer.resize(1000, 40);
  resizer.setWidths(widths);
  TableWidthOverrides saved;
  int resets = 0;
  // Each delta is the distance since the last move, so it is applied to the current widths. The
  // new widths must go back to the resizer, or its handle would stay at the old boundary.
  resizer.onResize = [&](int i, double delta) {
    stored = resizedTableColumns(columns, widths, stored, i, delta);
    widths = tableColumnWidths(columns, stored, 1000);
    resizer.setWidths(widths);
  };
  resizer.onResizeEnd = [&]() { saved = stored; };
  resizer.onReset = [&]() { ++resets; };
  // The boundary after column 0 sits at 80; drag it 40 to the right in two moves.
  const QPoint start(80, 20);
  sendListMouse(&resizer, QEvent::MouseButtonPress, start);
  sendListMouse(&resizer, QEvent::MouseMove, QPoint(100, 20));
  sendListMouse(&resizer, QEvent::MouseMove, QPoint(120, 20));
  sendListMouse(&resizer, QEvent::MouseButtonRelease, QPoint(120, 20));
  EXPECT_NEAR(widths[0], 120, 1e-9);
  // The right neighbour pays for the 40 pixels, so the sum stays 1000 and the other two columns
  // keep their widths.
  EXPECT_NEAR(widths[0] + widths[1] + widths[2] + widths[3], 1000, 1e-9);
  ASSERT_EQ(saved.count("time"), 1u);
  EXPECT_NEAR(saved.at("time"), 120, 1e-9);
  EXPECT_NEAR(saved.at("domain"), 1.3 * 848 / 2.3 - 40, 1e-9);
  // Dragging far left stops at the minimum width.
  sendListMouse(&resizer, QEvent::MouseButtonPress, QPoint(120, 20));
  // The pointer goes 120 to the left, but the column can give only the part above its minimum.
  sendListMouse(&resizer, QEvent::MouseMove, QPoint(0, 20));
  sendListMouse(&resizer, QEvent::MouseButtonRelease, QPoint(0, 20));
  EXPECT_NEAR(widths[0], kTableMinColumnWidth, 1e-9);
  EXPECT_NEAR(saved.at("time"), kTableMinColumnWidth, 1e-9);
  // The boundary has moved with the narrowed column, so the handle's place is asked for instead of
  // reusing an earlier point.
  sendListMouse(&resizer, QEvent::MouseButtonDblClick, resizer.handleRect(0).center().toPoint());
  EXPECT_EQ(resets, 1);
}

TEST(TableLayout, RightToLeftDragLeftWidens) {
  TableColumnResizer resizer;
  resizer.setLayoutDirection(Qt::RightToLeft);
  resizer.resize(400, 40);
  resizer.setWidths({100, 100, 200});
  double reported = 0;
  resizer.onResize = [&](int i, double delta) {
    EXPECT_EQ(i, 0);
    reported += delta;
  };
  const QPoint boundary = resizer.handleRect(0).center().toPoint();
  // From right to left the first column lies at the right edge, so its boundary is at 400 - 100 =
  // 300.
  EXPECT_EQ(boundary.x(), 300);
  sendListMouse(&resizer, QEvent::MouseButtonPress, boundary);
  sendListMouse(&resizer, QEvent::MouseMove, boundary - QPoint(25, 0));
  sendListMouse(&resizer, QEvent::MouseButtonRelease, boundary - QPoint(25, 0));
  // The pointer moved by -25 in x, yet the reported delta is +25: a positive delta means a wider
  // column in either direction.
  EXPECT_DOUBLE_EQ(reported, 25);
}

}  // namespace
}  // namespace orvia
