#pragma once
// `RecordTableFrame`: from 720 logical pixels a table with a header row (sortable, resizable
// columns whose widths are kept per table id), below that the list layout. The frame lays
// the columns out for the available width, keeps the sort (not stored) and the user's
// widths, and tells the screen when its table changes; the screen builds rows from it.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/record/record_sort.h"
#include "orvia_ui/lists/table_layout.h"
#include "state/container/provider.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

inline constexpr double kRecordTableMinWidth = 720;

struct RecordColumnDef {
  orvia::TableColumn column;
  bool sortable = false;
  bool descendingFirst = false;
};

// The laid-out table.
struct RecordTable {
  std::vector<RecordColumnDef> columns;
  std::vector<double> widths;
  double rowHeight = 36;
  std::vector<orvia::TableColumn> tableColumns() const;
  std::vector<bool> alignEnd() const;
  bool has(const QString& id) const;
  // The column under x (frame coordinates, the table being 8 px in from the sides).
  std::optional<std::size_t> columnAt(double x) const;
};

// The width a header label needs: its text in the header style, rounded up, plus 16.
double recordHeaderWidth(const QWidget* context, const QString& text);
// The time column's width: at least 80, and wide enough for "00:00:00" in the row text style
// with the cell's padding (larger text scales need more).
double recordTimeColumnWidth(const QWidget* context);

class RecordTableHeader;

// A plain host that tells its owner when it was resized (the body of a traffic page).
class RecordBodyHost : public QWidget {
 public:
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
};

class RecordTableFrame : public QWidget {
 public:
  struct Config {
    QString tableId;
    std::function<std::vector<RecordColumnDef>(double width)> columnsOf;
    // The table (none in list layout) or the sort changed: the screen rebuilds its rows.
    std::function<void()> onChanged;
    // Top inset of the frame (the page's content top).
    double topInset = 0;
  };
  RecordTableFrame(state::Container& container, Config config, QWidget* parent = nullptr);
  ~RecordTableFrame() override;

  // The body below the header (the frame keeps it at the remaining size).
  void setBody(QWidget* body);
  // The page's content top (the floating bar's height): the header starts below it.
  void setTopInset(double inset) {
    if (inset == config_.topInset) return;
    config_.topInset = inset;
    place();
  }
  QWidget* body() const { return body_; }
  const std::optional<RecordTable>& table() const { return table_; }
  const std::optional<RecordSort>& sort() const { return sort_; }
  void setSort(std::optional<RecordSort> sort);
  // A press on a column's header.
  void pressHeader(const QString& columnId);
  TableColumnWidths& columnWidths() { return widths_; }
  RecordTableHeader* header() const { return header_; }
  // Lays out for the current width now (a resize does this too).
  void relayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class RecordTableHeader;

  void place();
  void resizeColumn(int index, double delta);

  Config config_;
  TableColumnWidths widths_;
  std::optional<RecordTable> table_;
  std::optional<RecordSort> sort_;
  // What the layout measured from: a table from equal inputs is kept.
  struct Inputs {
    double width = -1;
    orvia::TableWidthOverrides widths;
    double rowHeight = 0;
    QString locale;
    const void* theme = nullptr;
    bool operator==(const Inputs&) const = default;
  };
  std::optional<Inputs> inputs_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  RecordTableHeader* header_ = nullptr;
  QWidget* body_ = nullptr;
};

class RecordTableHeader : public QWidget {
 public:
  explicit RecordTableHeader(RecordTableFrame* frame);
  void setTable(const RecordTable& table, const std::optional<RecordSort>& sort);
  orvia::TableColumnResizer* resizer() const { return resizer_; }
  // The column under a point, if any.
  std::optional<int> columnAt(QPointF point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  RecordTableFrame* frame_;
  RecordTable table_;
  std::optional<RecordSort> sort_;
  orvia::TableColumnResizer* resizer_;
};

}  // namespace veldra
