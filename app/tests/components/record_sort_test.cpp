// Record table sorting, the header-press cycle, row radii and the stored column widths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/record/record_sort.h"
#include "state/providers/settings.h"

using namespace veldra;

namespace {
// The id names a record in the expected lists and the size is what gets sorted, so records of
// equal size can still be told apart.
struct SortRec {
  QString id;
  qint64 size;
};
QStringList sortIds(const QList<SortRec>& list) {
  QStringList out;
  for (const auto& r : list) out << r.id;
  return out;
}
const std::function<RecordSortKey(const SortRec&)> bySize = [](const SortRec& r) { return RecordSortKey(r.size); };
}  // namespace

// The last flag of a column is its first direction, true meaning descending. Time therefore goes
// descending, ascending, unsorted, and domain goes ascending, descending, unsorted.
TEST(RecordSort, headerPressesCycleFirstDirectionOtherDirectionUnsorted) {
  const RecordColumnSortInfo time{"time", true, true};
  const RecordColumnSortInfo domain{"domain", true, false};
  auto s = nextRecordSort(std::nullopt, time);
  EXPECT_EQ(s, (RecordSort{"time", true}));
  s = nextRecordSort(s, time);
  EXPECT_EQ(s, (RecordSort{"time", false}));
  s = nextRecordSort(s, time);
  EXPECT_FALSE(s);
  s = nextRecordSort(std::nullopt, domain);
  EXPECT_EQ(s, (RecordSort{"domain", false}));
  // The result is not assigned to s, which still holds domain ascending for the checks below.
  EXPECT_EQ(nextRecordSort(s, domain), (RecordSort{"domain", true}));
  EXPECT_FALSE(nextRecordSort(nextRecordSort(s, domain), domain));
  EXPECT_EQ(nextRecordSort(s, time), (RecordSort{"time", true})) << "another column starts its own cycle";
}

TEST(RecordSort, stableSortAndReadFromTheEndShowsEqualKeysNewestFirst) {
  // Oldest first: a, b, c share a size.
  const QList<SortRec> records{{"a", 5}, {"x", 9}, {"b", 5}, {"c", 5}, {"y", 1}};
  EXPECT_EQ(sortIds(sortRecords(records, bySize, false, false)), (QStringList{"y", "a", "b", "c", "x"}));
  // Descending is not the ascending result turned round, which would give c, b, a in the middle.
  // Equal keys keep their input order in both directions.
  EXPECT_EQ(sortIds(sortRecords(records, bySize, true, false)), (QStringList{"x", "a", "b", "c", "y"}));
  // Reversed (the screen shows the end on top): read from the end the rows follow the sort
  // and equal keys show the newest first.
  const auto rev = sortRecords(records, bySize, false, true);
  // The list itself holds x, a, b, c, y. Turning it round gives what the screen shows from the
  // top.
  QStringList fromTop = sortIds(rev);
  std::reverse(fromTop.begin(), fromTop.end());
  EXPECT_EQ(fromTop, (QStringList{"y", "c", "b", "a", "x"}));
}

// The sorter keeps its last result, and sorts() counts the real sorts, so reuse can be seen even
// though the rows returned are the same.
TEST(RecordSort, sorterReusesItsResultAndLeavesRowsUnsortedWithoutItsColumn) {
  RecordSorter<SortRec> sorter;
  // The id column has an empty key function, so a sort that names it leaves the rows as they came.
  const std::vector<RecordSorter<SortRec>::Column> columns{{"size", bySize}, {"id", {}}};
  const QList<SortRec> records{{"a", 2}, {"b", 1}};
  const RecordSort bySizeAsc{"size", false};
  EXPECT_EQ(sortIds(sorter.sort(records, columns, bySizeAsc, false)), (QStringList{"b", "a"}));
  sorter.sort(records, columns, bySizeAsc, false);
  EXPECT_EQ(sorter.sorts(), 1) << "same list and sort: no new sort";
  // The contents equal those of the first list, yet it counts as another one: reuse does not go by
  // comparing records.
  sorter.sort(QList<SortRec>{{"a", 2}, {"b", 1}}, columns, bySizeAsc, false);
  EXPECT_EQ(sorter.sorts(), 2) << "another list is sorted again";
  // The column is gone at a narrower width: unsorted; it applies again when it comes back.
  EXPECT_EQ(sortIds(sorter.sort(records, {{"id", {}}}, bySizeAsc, false)), (QStringList{"a", "b"}));
  EXPECT_EQ(sortIds(sorter.sort(records, columns, RecordSort{"id", false}, false)), (QStringList{"a", "b"}));
  EXPECT_EQ(sortIds(sorter.sort(records, columns, bySizeAsc, false)), (QStringList{"b", "a"}));
}

TEST(RecordSort, rowRadiusSnapsDownToTheSteps) {
  // The numbers fit a third of the height, lowered to a step: 90 gives 30 and becomes 28, 36 gives
  // 12 and becomes 8. The pair 11.9 and 12 tests both sides of the step at 4.
  const std::vector<std::pair<double, double>> cases{{36, 8}, {84, 28}, {90, 28}, {72, 24}, {47.9, 8}, {11.9, 0}, {12, 4}};
  for (const auto& [height, radius] : cases) EXPECT_EQ(recordRowRadius(height), radius) << height;
}

TEST(TableColumnWidthsStore, resizeSaveResetAndNonsenseFallsBackToDefaults) {
  state::Container c;
  c.notifier(state::appSettingProvider).update([](AppSettingProps p) {
    // Each bad width fails in its own way: negative, not a number, far too large, and positive but
    // too small. Not a number compares false with everything, so a plain range check has to be
    // written to reject it.
    p.tableColumnWidths.insert("dns", OrderedMap<double>{{"time", 120},
                                                         {"domain", -3},
                                                         {"type", std::numeric_limits<double>::quiet_NaN()},
                                                         {"result", 1e12},
                                                         {"elapsed", 10}});
    p.tableColumnWidths.insert("other", OrderedMap<double>{{"x", 100}});
    return p;
  });
  TableColumnWidths widths(c, "dns");
  EXPECT_EQ(widths.columnWidths(), (orvia::TableWidthOverrides{{"time", 120}})) << "only the sound value is kept";

  const std::vector<orvia::TableColumn> columns{{"time", "Time", 80}, {"domain", "Domain", std::nullopt, 1},
                                                {"elapsed", "Took", 76}};
  const auto laid = orvia::tableColumnWidths(columns, widths.columnWidths(), 600);
  EXPECT_EQ(laid[0], 120);
  EXPECT_EQ(laid[2], 76) << "a nonsense width leaves the column its own";
  // Column 0 was laid out at 120, so a drag of 30 makes it 150. The change is held in the object,
  // and the separate save call follows before the settings are read.
  widths.resizeColumn(columns, laid, 0, 30);
  EXPECT_EQ(widths.columnWidths().at("time"), 150);
  widths.saveColumnWidths();
  // The snapshot is kept in a variable because the pointer found below points into it.
  const AppSettingProps settings = c.read(state::appSettingProvider);
  const auto* saved = settings.tableColumnWidths.find("dns");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(*saved->find("time"), 150);
  // Read again (a restart of the page) finds the width.
  EXPECT_EQ(TableColumnWidths(c, "dns").columnWidths().at("time"), 150);

  // The reset clears the widths in memory and removes the stored table entry without a further
  // save call.
  widths.resetColumnWidths();
  EXPECT_TRUE(widths.columnWidths().empty());
  EXPECT_FALSE(c.read(state::appSettingProvider).tableColumnWidths.contains("dns")) << "no empty map left behind";
  EXPECT_TRUE(c.read(state::appSettingProvider).tableColumnWidths.contains("other"));
}
