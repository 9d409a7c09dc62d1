#pragma once
// Sorting of record tables and the user's column widths: the sort a header press leads to, the
// stable keyed sort (reused while neither records nor sort change), and the widths kept per
// table id in the settings document.
#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "orvia_ui/lists/table_layout.h"
#include "state/container/provider.h"

namespace veldra {

// A comparable sort key: numbers, or texts in code-unit order (columns lower-case them).
using RecordSortKey = std::variant<qint64, QString>;

struct RecordSort {
  QString columnId;
  bool descending = false;
  bool operator==(const RecordSort&) const = default;
};

struct RecordColumnSortInfo {
  QString id;
  bool sortable = false;
  bool descendingFirst = false;
};

// First direction, the other direction, unsorted, and again.
std::optional<RecordSort> nextRecordSort(const std::optional<RecordSort>& sort, const RecordColumnSortInfo& column);

// Stable order of `records` by `keyOf` (ascending or descending). With `reverse` the list is
// read from its end (the screen shows the end on top): the result reversed again, so equal
// keys show the newest first.
template <typename T>
QList<T> sortRecords(const QList<T>& records, const std::function<RecordSortKey(const T&)>& keyOf, bool descending,
                     bool reverse) {
  QList<T> base = records;
  if (reverse) std::reverse(base.begin(), base.end());
  std::vector<RecordSortKey> keys;
  keys.reserve(static_cast<std::size_t>(base.size()));
  for (const T& r : base) keys.push_back(keyOf(r));
  std::vector<qsizetype> order(static_cast<std::size_t>(base.size()));
  for (qsizetype i = 0; i < base.size(); ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
    const auto& ka = keys[static_cast<std::size_t>(a)];
    const auto& kb = keys[static_cast<std::size_t>(b)];
    return descending ? kb < ka : ka < kb;
  });
  QList<T> out;
  out.reserve(base.size());
  for (const qsizetype i : order) out.push_back(base[i]);
  if (reverse) std::reverse(out.begin(), out.end());
  return out;
}

// Remembers the last sort: the same records (the same shared list) under the same sort give
// the previous result without sorting.
template <typename T>
class RecordSorter {
 public:
  struct Column {
    QString id;
    std::function<RecordSortKey(const T&)> sortKeyOf;
  };
  QList<T> sort(const QList<T>& records, const std::vector<Column>& columns, const std::optional<RecordSort>& sort,
                bool reverse) {
    if (!sort) return records;
    const auto column = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.id == sort->columnId; });
    if (column == columns.end() || !column->sortKeyOf) return records;
    if (last_ && last_->sort == *sort && last_->reverse == reverse && sameList(last_->records, records)) {
      return last_->result;
    }
    ++sorts_;
    QList<T> result = sortRecords<T>(records, column->sortKeyOf, sort->descending, reverse);
    last_ = Last{records, *sort, reverse, result};
    return result;
  }
  int sorts() const { return sorts_; }

 private:
  static bool sameList(const QList<T>& a, const QList<T>& b) {
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
  }
  struct Last {
    QList<T> records;
    RecordSort sort;
    bool reverse;
    QList<T> result;
  };
  std::optional<Last> last_;
  int sorts_ = 0;
};

// The user's column widths of one table, read once from the settings and written back at the
// end of a drag or on reset. Stored values that no drag can produce (not finite, under the
// column minimum, absurdly wide) are ignored, so the columns keep their own widths.
class TableColumnWidths {
 public:
  TableColumnWidths(state::Container& container, QString tableId);
  const orvia::TableWidthOverrides& columnWidths() const { return widths_; }
  void resizeColumn(const std::vector<orvia::TableColumn>& columns, const std::vector<double>& widths, int index,
                    double delta);
  void saveColumnWidths();
  void resetColumnWidths();

  static constexpr double kMaxSavedWidth = 4096;
  static orvia::TableWidthOverrides sanitized(const orvia::TableWidthOverrides& stored);

 private:
  state::Container& container_;
  QString tableId_;
  orvia::TableWidthOverrides widths_;
};

// The radius of table rows and the header: a third of the height snapped down to 28, 24, 20,
// 16, 8 or 4; square below 4.
double recordRowRadius(double height);

}  // namespace veldra
