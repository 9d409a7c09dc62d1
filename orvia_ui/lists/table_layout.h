#pragma once
// Table layout: the column model, column widths for the available width, new widths when the
// user drags a column edge, a row of cells at those widths, and the strip of drag handles over
// the header row. The screens keep the returned width overrides (column id → width) and store
// them when a drag ends.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QPainter;

namespace orvia {

struct TableColumn {
  QString id;
  QString label;
  std::optional<double> width;  // fixed width; none for a flexible column
  double flex = 0;              // share of the remaining width for a flexible column
  bool alignEnd = false;        // numbers align to the end
};

using TableWidthOverrides = std::map<QString, double>;

inline constexpr double kTableMinColumnWidth = 48;

std::vector<double> tableColumnWidths(const std::vector<TableColumn>& columns, const TableWidthOverrides& overrides,
                                      double available);

// Widening takes from the following columns (nearest first) down to their minimum; narrowing
// stops at the minimum and gives the freed width to the next column only. Returns the new
// overrides: every column whose width changed gets an entry, the others keep theirs.
TableWidthOverrides resizedTableColumns(const std::vector<TableColumn>& columns, const std::vector<double>& widths,
                                        const TableWidthOverrides& overrides, int index, double delta);

// The cell rects of one row: fixed height, `cellPadding` inside each cell on both sides, in the
// reading direction.
std::vector<QRectF> tableCellRects(const std::vector<double>& widths, double height, double cellPadding,
                                   Qt::LayoutDirection direction, double x = 0, double y = 0);
// Paints cell texts vertically centred, at the end for `alignEnd` columns.
void paintTableCells(QPainter& painter, const std::vector<TableColumn>& columns, const std::vector<double>& widths,
                     const QRectF& row, double cellPadding, const std::vector<QString>& texts,
                     Qt::LayoutDirection direction);

// The drag handles over the header row: one 12 px wide handle centred on every column
// boundary except after the last column.
class TableColumnResizer : public QWidget {
 public:
  explicit TableColumnResizer(QWidget* parent = nullptr);

  void setWidths(std::vector<double> widths);
  const std::vector<double>& widths() const { return widths_; }
  void setPillColour(QColor colour) { pill_ = colour; update(); }

  // Column index and delta in the reading direction (positive widens the column).
  std::function<void(int, double)> onResize;
  std::function<void()> onResizeEnd;
  std::function<void()> onReset;

  // The handle rect of boundary `i` (after column i) in widget coordinates.
  QRectF handleRect(int i) const;
  std::optional<int> hoveredHandle() const { return hovered_; }
  std::optional<int> draggedHandle() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::optional<int> handleAt(QPointF p) const;
  void setHovered(std::optional<int> h);

  std::vector<double> widths_;
  std::optional<int> hovered_;
  std::optional<int> dragging_;
  double lastX_ = 0;
  QColor pill_ = QColor(0x79, 0x74, 0x7e);
};

}  // namespace orvia
