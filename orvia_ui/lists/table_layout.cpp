/*
 * Turns column descriptions and width overrides into pixel widths, and those widths into cell
 * rects, painted text and draggable boundaries. The free functions keep no state: the widths from
 * `tableColumnWidths` feed the cell functions and the resizer, and `resizedTableColumns` takes the
 * index and delta that `onResize` reports and returns overrides for the next width calculation.
 * The resizer changes no width itself; it reports pointer steps and places its handles by the last
 * `setWidths`.
 */
#include "orvia_ui/lists/table_layout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "orvia_ui/runtime/typography.h"

namespace orvia {

std::vector<double> tableColumnWidths(const std::vector<TableColumn>& columns, const TableWidthOverrides& overrides,
                                      double available) {
  std::vector<std::optional<double>> fixed;
  double total = 0, flexSum = 0;
  int flexible = 0;
  for (const TableColumn& c : columns) {
    auto it = overrides.find(c.id);
    // Stored widths come from a file: one that is not a number gives the column's default, and
    // the others are kept between the minimum and the available width, so that two huge
    // widths cannot squeeze every column to nothing.
    std::optional<double> f = c.width;
    if (it != overrides.end() && std::isfinite(it->second)) {
      // The upper bound is raised to the minimum because `std::clamp` needs low <= high, which
      // fails once `available` is under 48.
      f = std::clamp(it->second, kTableMinColumnWidth, std::max(kTableMinColumnWidth, available));
    }
    fixed.push_back(f);
    if (f) {
      total += *f;
    } else {
      ++flexible;
      flexSum += c.flex;
    }
  }
  std::vector<double> widths(columns.size(), 0.0);
  // Flexible columns share what the fixed ones leave: with 600 available, an override of 300 and
  // flexes 1 and 2, they get 100 and 200. Once there are overrides, this needs room for 48 per
  // flexible column on average; otherwise all columns are scaled below.
  if (overrides.empty() || (flexible > 0 && available - total >= flexible * kTableMinColumnWidth)) {
    const double rest = std::max(0.0, available - total);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      widths[i] = fixed[i] ? *fixed[i] : (flexSum > 0 ? columns[i].flex * rest / flexSum : 0.0);
    }
    return widths;
  }
  double bases = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    widths[i] = fixed[i] ? *fixed[i] : kTableMinColumnWidth;
    bases += widths[i];
  }
  // Scaling fills the available width exactly: overrides of 200 and 200 in 300 become 150 each.
  // The factor applies to every column, so widths can end below the minimum here.
  if (bases > 0) {
    for (double& w : widths) w *= available / bases;
  }
  return widths;
}

TableWidthOverrides resizedTableColumns(const std::vector<TableColumn>& columns, const std::vector<double>& widths,
                                        const TableWidthOverrides& overrides, int index, double delta) {
  std::vector<double> next = widths;
  const int n = int(columns.size());
  if (index < 0 || index + 1 >= n) return overrides;
  if (delta > 0) {
    // Widths 100, 60, 100 with index 0 and delta 30: the second column gives 12 and stops at 48,
    // the third gives 18, and the first grows to 130. What nobody can give is dropped, so the sum
    // stays the same.
    double remaining = delta;
    for (int i = index + 1; i < n && remaining > 0; ++i) {
      const double give = std::clamp(remaining, 0.0, std::max(0.0, next[i] - kTableMinColumnWidth));
      next[i] -= give;
      remaining -= give;
    }
    next[index] += delta - remaining;
  } else {
    // The inner `max` keeps the clamp range valid for a column already under the minimum, which
    // then gives nothing.
    const double shrink = std::clamp(-delta, 0.0, std::max(0.0, next[index] - kTableMinColumnWidth));
    next[index] -= shrink;
    next[index + 1] += shrink;
  }
  TableWidthOverrides result = overrides;
  for (int i = 0; i < n; ++i) {
    // Exact comparison works because `next` began as a copy: an untouched column is still
    // bit-equal and gets no new entry.
    if (next[i] != widths[i]) result[columns[i].id] = next[i];
  }
  return result;
}

std::vector<QRectF> tableCellRects(const std::vector<double>& widths, double height, double cellPadding,
                                   Qt::LayoutDirection direction, double x, double y) {
  const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
  std::vector<QRectF> rects;
  double start = 0;
  for (double w : widths) {
    // Right to left, columns are laid from the far edge: widths 100 and 50 at x 0 put the first
    // column at 50 and the second at 0.
    const double left = direction == Qt::RightToLeft ? x + total - start - w : x + start;
    rects.emplace_back(left + cellPadding, y, std::max(0.0, w - 2 * cellPadding), height);
    start += w;
  }
  return rects;
}

void paintTableCells(QPainter& p, const std::vector<TableColumn>& columns, const std::vector<double>& widths,
                     const QRectF& row, double cellPadding, const std::vector<QString>& texts,
                     Qt::LayoutDirection direction) {
  const auto rects = tableCellRects(widths, row.height(), cellPadding, direction, row.left(), row.top());
  const QFontMetricsF fm(p.font());
  // Cells without a text stay blank; `columns` must have an entry for each cell drawn.
  for (std::size_t i = 0; i < rects.size() && i < texts.size(); ++i) {
    const bool end = columns[i].alignEnd != (direction == Qt::RightToLeft);
    const QString shown = fm.elidedText(texts[i], Qt::ElideRight, rects[i].width());
    p.drawText(rects[i], Qt::AlignVCenter | (end ? Qt::AlignRight : Qt::AlignLeft), shown);
  }
}

TableColumnResizer::TableColumnResizer(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TableColumnResizer::setWidths(std::vector<double> widths) {
  widths_ = std::move(widths);
  update();
}

QRectF TableColumnResizer::handleRect(int i) const {
  double edge = 0;
  for (int k = 0; k <= i && k < int(widths_.size()); ++k) edge += widths_[k];
  double left = edge - 6;
  // Widths run from the right edge here, so the boundary is mirrored: an edge at 100 in a 300 px
  // widget is centred on 200.
  if (layoutDirection() == Qt::RightToLeft) left = width() - edge - 6;
  return QRectF(left, 0, 12, height());
}

std::optional<int> TableColumnResizer::handleAt(QPointF p) const {
  // Where narrow columns make handles overlap, the lower boundary wins.
  for (int i = 0; i + 1 < int(widths_.size()); ++i) {
    if (handleRect(i).contains(p)) return i;
  }
  return std::nullopt;
}

void TableColumnResizer::setHovered(std::optional<int> h) {
  if (h == hovered_) return;
  hovered_ = h;
  if (h) {
    setCursor(Qt::SplitHCursor);
  } else {
    unsetCursor();
  }
  update();
}

void TableColumnResizer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i + 1 < int(widths_.size()); ++i) {
    if (hovered_ != i && dragging_ != i) continue;
    const QRectF h = handleRect(i);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(h.center().x() - 1, h.center().y() - 8, 2, 16), 1, 1);
    p.fillPath(pill, pill_);
  }
}

void TableColumnResizer::mousePressEvent(QMouseEvent* e) {
  const auto h = handleAt(e->position());
  if (!h || e->button() != Qt::LeftButton) {
    // An ignored press goes on to the parent widget, so the strip blocks only its handles.
    e->ignore();
    return;
  }
  dragging_ = h;
  lastX_ = e->position().x();
  update();
}

void TableColumnResizer::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) {
    setHovered(handleAt(e->position()));
    return;
  }
  const double dx = e->position().x() - lastX_;
  // Each move reports just the step since the last one, so `onResize` receives increments, not the
  // distance from the press.
  lastX_ = e->position().x();
  const double direction = layoutDirection() == Qt::RightToLeft ? -1.0 : 1.0;
  if (dx != 0 && onResize) onResize(*dragging_, dx * direction);
}

void TableColumnResizer::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_) return;
  // The drag is cleared before the hover is worked out and `onResizeEnd` runs, so the callback
  // sees no dragged handle.
  dragging_.reset();
  setHovered(handleAt(e->position()));
  update();
  if (onResizeEnd) onResizeEnd();
}

void TableColumnResizer::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt delivers the second press as a double click, so it starts no drag and its release returns
  // early.
  if (handleAt(e->position()) && onReset) onReset();
}

void TableColumnResizer::leaveEvent(QEvent*) {
  // During a drag the hover stays as it was, since the pointer may leave the strip while still
  // holding the handle.
  if (!dragging_) setHovered(std::nullopt);
}

}  // namespace orvia
