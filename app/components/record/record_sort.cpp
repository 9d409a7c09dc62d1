/*
 * Steps a table's sort through its states on header presses, holds one table's user-set column
 * widths and picks the corner radius of rows. The widths live in widths_: the constructor fills
 * them from the settings through sanitized(), drags change them in memory, and saveColumnWidths()
 * has to run before a change reaches the settings.
 */
#include "components/record/record_sort.h"

#include <cmath>

#include "state/providers/settings.h"

namespace veldra {

std::optional<RecordSort> nextRecordSort(const std::optional<RecordSort>& sort, const RecordColumnSortInfo& column) {
  if (sort && sort->columnId == column.id) {
    // With descendingFirst true, repeated presses give descending, then ascending, then no sort:
    // only a sort still in the column's first direction is flipped.
    if (sort->descending == column.descendingFirst) return RecordSort{column.id, !sort->descending};
    return std::nullopt;
  }
  return RecordSort{column.id, column.descendingFirst};
}

orvia::TableWidthOverrides TableColumnWidths::sanitized(const orvia::TableWidthOverrides& stored) {
  orvia::TableWidthOverrides out;
  for (const auto& [id, width] : stored) {
    if (std::isfinite(width) && width >= orvia::kTableMinColumnWidth && width <= kMaxSavedWidth) out.emplace(id, width);
  }
  return out;
}

TableColumnWidths::TableColumnWidths(state::Container& container, QString tableId)
    : container_(container), tableId_(std::move(tableId)) {
  const auto& settings = container_.read(state::appSettingProvider);
  if (const auto* table = settings.tableColumnWidths.find(tableId_)) {
    orvia::TableWidthOverrides stored;
    for (const auto& [id, width] : *table) stored.emplace(id, width);
    widths_ = sanitized(stored);
  }
}

void TableColumnWidths::resizeColumn(const std::vector<orvia::TableColumn>& columns, const std::vector<double>& widths,
                                     int index, double delta) {
  widths_ = orvia::resizedTableColumns(columns, widths, widths_, index, delta);
}

void TableColumnWidths::saveColumnWidths() {
  OrderedMap<double> entry;
  for (const auto& [id, width] : widths_) entry.insert(id, width);
  const QString tableId = tableId_;
  container_.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
    p.tableColumnWidths.insert(tableId, entry);
    OrderedMap<OrderedMap<double>> kept;
    for (const auto& [table, columns] : p.tableColumnWidths) {
      // A table without widths is left out, so a reset stores no empty entry.
      if (!columns.empty()) kept.insert(table, columns);
    }
    p.tableColumnWidths = std::move(kept);
    return p;
  });
}

void TableColumnWidths::resetColumnWidths() {
  widths_.clear();
  saveColumnWidths();
}

double recordRowRadius(double height) {
  const double third = height / 3;
  // Largest first, so the first fit wins: height 36 gives 12, which skips 28 to 16 and takes 8.
  for (const double r : {28.0, 24.0, 20.0, 16.0, 8.0, 4.0}) {
    if (third >= r) return r;
  }
  return 0;
}

}  // namespace veldra
