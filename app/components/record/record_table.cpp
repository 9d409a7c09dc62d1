/*
 * Lays out a record table for the frame's width and paints its header. Resizes, theme or text
 * scale changes and column drags all end in relayout(), which builds the table from the configured
 * columns and the user's widths, hands the header a copy, places header and body, and then calls
 * onChanged. The header sends input back the other way: a press goes to pressHeader(), a drag to
 * resizeColumn(). Below the minimum width there is no table and the body takes the header's room.
 */
#include "components/record/record_table.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "components/app_glyphs.h"
#include "components/record/record_rows.h"
#include "l10n/intl/messages_all.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/icons/glyph_painter.h"

namespace veldra {

namespace {
// Layout, hit tests, resizer and painting all start the columns at this inset; they have to agree
// or presses land on the wrong column.
constexpr double kSideInset = 8;
// The header's and the rows' text lines (16 and 20) follow the text scale; 16 of padding.
double headerHeightOf(const QWidget* w) { return std::round(16 * orvia::textScaleOf(w)) + 16; }
// At scale 1 the header is 32 high and a row 36; at 1.25 they are 36 and 41.
double rowHeightOf(const QWidget* w) { return std::round(20 * orvia::textScaleOf(w)) + 16; }
}  // namespace

std::vector<orvia::TableColumn> RecordTable::tableColumns() const {
  std::vector<orvia::TableColumn> out;
  for (const auto& c : columns) out.push_back(c.column);
  return out;
}

std::vector<bool> RecordTable::alignEnd() const {
  std::vector<bool> out;
  for (const auto& c : columns) out.push_back(c.column.alignEnd);
  return out;
}

bool RecordTable::has(const QString& id) const {
  return std::any_of(columns.begin(), columns.end(), [&](const auto& c) { return c.column.id == id; });
}

// Each column owns its left edge but not its right one: with widths 100 and 50, x = 108 is already
// the second column, and x = 158 is past the table.
std::optional<std::size_t> RecordTable::columnAt(double x) const {
  double left = kSideInset;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (x >= left && x < left + widths[i]) return i;
    left += widths[i];
  }
  return std::nullopt;
}

double recordHeaderWidth(const QWidget* context, const QString& text) {
  const RecordLook look = RecordLook::of(context);
  // The 16 is the 8 that paintEvent() keeps free on each side of a cell.
  return std::ceil(QFontMetricsF(look.header.toFont()).horizontalAdvance(text)) + 16;
}

double recordTimeColumnWidth(const QWidget* context) {
  const RecordLook look = RecordLook::of(context);
  const double text = QFontMetricsF(look.body.toFont()).horizontalAdvance(QStringLiteral("00:00:00"));
  // The 80 holds until the measured text is wider than 62.
  return std::max(80.0, std::ceil(text) + 16 + 2);
}

RecordTableFrame::RecordTableFrame(state::Container& container, Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), widths_(container, config_.tableId) {
  header_ = new RecordTableHeader(this);
  header_->hide();
  // Another theme or text scale measures the texts anew.
  theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
    // In list layout there are no columns to measure, so nothing is done.
    if (table_) relayout();
  });
  (void)theme_->textScale();
}

RecordTableFrame::~RecordTableFrame() = default;

void RecordTableFrame::setBody(QWidget* body) {
  body_ = body;
  body_->setParent(this);
  body_->show();
  header_->raise();
  place();
}

void RecordTableFrame::setSort(std::optional<RecordSort> sort) {
  // An equal sort stops here, so the screen does not rebuild its rows for nothing. A new one is
  // kept even without a table, and the header gets it at the next layout.
  if (sort == sort_) return;
  sort_ = std::move(sort);
  if (table_) header_->setTable(*table_, sort_);
  if (config_.onChanged) config_.onChanged();
}

void RecordTableFrame::pressHeader(const QString& columnId) {
  if (!table_) return;
  for (const auto& c : table_->columns) {
    if (c.column.id == columnId && c.sortable) {
      // columnId may refer to a string inside the header's own table copy, which setSort()
      // replaces, and onChanged could lay the table out anew. So neither the id nor the loop is
      // used after this call.
      setSort(nextRecordSort(sort_, {c.column.id, true, c.descendingFirst}));
      return;
    }
  }
}

void RecordTableFrame::resizeEvent(QResizeEvent*) { relayout(); }

bool RecordTableFrame::event(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) relayout();
  return QWidget::event(event);
}

void RecordTableFrame::relayout() {
  const double w = width();
  const bool hadTable = table_.has_value();
  if (w < kRecordTableMinWidth) {
    // Forgetting the inputs makes the next wide layout build its table from scratch.
    inputs_.reset();
    table_.reset();
    place();
    if (hadTable && config_.onChanged) config_.onChanged();
    return;
  }
  // Locale and theme count because labels and fonts depend on them; the theme is compared by
  // address only.
  const Inputs inputs{w, widths_.columnWidths(), rowHeightOf(this), intl::currentDefaultLocale(), orvia::Theme::of(*theme_).get()};
  // Equal inputs, as after a change of height alone, only move the widgets: the table stays and
  // onChanged is not called.
  if (inputs_ && *inputs_ == inputs && table_) {
    place();
    return;
  }
  inputs_ = inputs;
  RecordTable table;
  table.columns = config_.columnsOf(w);
  table.rowHeight = inputs.rowHeight;
  // The columns share the width between the insets: 704 of 720.
  table.widths = orvia::tableColumnWidths(table.tableColumns(), widths_.columnWidths(), w - 2 * kSideInset);
  table_ = std::move(table);
  header_->setTable(*table_, sort_);
  place();
  // Called last, so the callback finds the new table, header and geometry in place.
  if (config_.onChanged) config_.onChanged();
}

void RecordTableFrame::place() {
  const int top = int(config_.topInset);
  if (table_) {
    const int headerHeight = int(headerHeightOf(this));
    header_->setGeometry(0, top, width(), headerHeight);
    header_->show();
    if (body_) body_->setGeometry(0, top + headerHeight, width(), std::max(0, height() - top - headerHeight));
  } else {
    header_->hide();
    if (body_) body_->setGeometry(0, top, width(), std::max(0, height() - top));
  }
}

void RecordTableFrame::resizeColumn(int index, double delta) {
  if (!table_) return;
  // Changes the widths in memory only. They are part of the inputs, so relayout() sees the
  // difference and builds a new table.
  widths_.resizeColumn(table_->tableColumns(), table_->widths, index, delta);
  relayout();
}

RecordTableHeader::RecordTableHeader(RecordTableFrame* frame) : QWidget(frame), frame_(frame) {
  setObjectName(QStringLiteral("recordTableHeader"));
  resizer_ = new orvia::TableColumnResizer(this);
  resizer_->onResize = [this](int index, double delta) {
    // Right to left, a column grows towards the left, so the sign of the drag is turned.
    frame_->resizeColumn(index, layoutDirection() == Qt::RightToLeft ? -delta : delta);
  };
  resizer_->onResizeEnd = [this] { frame_->widths_.saveColumnWidths(); };
  resizer_->onReset = [this] {
    frame_->widths_.resetColumnWidths();
    // Clearing the widths does not notify the frame, so it has to lay out again itself.
    frame_->relayout();
  };
  setCursor(Qt::PointingHandCursor);
}

void RecordTableHeader::setTable(const RecordTable& table, const std::optional<RecordSort>& sort) {
  table_ = table;
  sort_ = sort;
  resizer_->setWidths(table_.widths);
  update();
}

void RecordTableHeader::resizeEvent(QResizeEvent*) {
  resizer_->setGeometry(int(kSideInset), 0, std::max(0, width() - 2 * int(kSideInset)), height());
}

std::optional<int> RecordTableHeader::columnAt(QPointF point) const {
  double x = kSideInset;
  for (std::size_t i = 0; i < table_.widths.size(); ++i) {
    if (point.x() >= x && point.x() < x + table_.widths[i]) return int(i);
    x += table_.widths[i];
  }
  return std::nullopt;
}

void RecordTableHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Columns and widths are separate lists, so an index found in the widths is checked against the
  // columns.
  if (const auto i = columnAt(event->position()); i && *i < int(table_.columns.size())) {
    frame_->pressHeader(table_.columns[std::size_t(*i)].column.id);
  }
}

void RecordTableHeader::paintEvent(QPaintEvent*) {
  const RecordLook look = RecordLook::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF bar = QRectF(rect()).adjusted(kSideInset, 0, -kSideInset, 0);
  const double radius = recordRowRadius(bar.height());
  QPainterPath path;
  path.addRoundedRect(bar, radius, radius);
  p.fillPath(path, look.raised);
  const QFont font = look.header.toFont();
  QFontMetricsF fm(font);
  double x = bar.left();
  for (std::size_t i = 0; i < table_.columns.size() && i < table_.widths.size(); ++i) {
    const auto& c = table_.columns[i];
    const QRectF cell(x + 8, bar.top(), std::max(0.0, table_.widths[i] - 16), bar.height());
    const bool sorted = sort_ && sort_->columnId == c.column.id;
    // A gap of 2 plus the 12 wide arrow. A sorted column 100 wide has a cell of 84, which leaves
    // 70 for its text.
    const double arrow = sorted ? 14 : 0;
    const QString text = fm.elidedText(c.column.label, Qt::ElideRight, std::max(0.0, cell.width() - arrow));
    const double tw = fm.horizontalAdvance(text);
    // At the end side, text and arrow together finish at the cell's right edge.
    double tx = c.column.alignEnd ? cell.right() - tw - arrow : cell.left();
    p.setFont(font);
    p.setPen(sorted ? look.primaryText : look.secondaryText);
    p.drawText(QRectF(tx, cell.top(), tw + 1, cell.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    if (sorted) {
      const auto& glyph = sort_->descending ? AppGlyphs::arrowDown() : AppGlyphs::arrowUp();
      p.save();
      p.translate(tx + tw + 2, cell.center().y() - 6);
      orvia::paintGlyph(p, QSizeF(12, 12), *glyph, 0, look.primaryText);
      p.restore();
    }
    x += table_.widths[i];
  }
}

}  // namespace veldra
