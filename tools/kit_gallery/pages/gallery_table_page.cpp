// Table: a record table with resizable columns. The header carries the drag handles (one is
// shown hovered); the rows come from the virtualised list and follow the widths.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <memory>

#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/table_layout.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Shows 2000 generated records under a painted header whose column widths can be dragged. The page
// owns the columns, the current widths and the look, and the delegate and its rows hold pointers
// to them, so a change made in place shows at the next paint without rebinding. A drag or a reset
// changes the overrides, and relayoutColumns() then derives the widths again and hands them to the
// handles and the list. A resize sets the geometry first and goes the same way.
std::vector<TableColumn> tableColumns() {
  return {{"time", "Time", 84.0, 0, false},
          {"domain", "Domain", std::nullopt, 1.6, false},
          {"process", "Process", std::nullopt, 1.0, false},
          {"rule", "Rule", 120.0, 0, false},
          {"down", "Down", 76.0, 0, true}};
}

struct TableLook {
  QColor text, muted, divider, stripe;
  QFont font, header;
};

class TableRow : public ListItem {
 public:
  TableRow(const std::vector<TableColumn>* columns, const std::vector<double>* widths, const TableLook* look)
      : columns_(columns), widths_(widths), look_(look) {}
  // Runs for new and recycled rows alike, so it must overwrite every cell. Index 125 gives
  // 12:02:05, api-9189.service.example.com, ssh (125 % 3 is 2), Proxy (125 % 4 is 1) and 628 KB
  // (4625 % 4000 + 3).
  void bind(std::size_t index) {
    index_ = index;
    texts_ = {QStringLiteral("12:%1:%2").arg(index / 60 % 60, 2, 10, QChar('0')).arg(index % 60, 2, 10, QChar('0')),
              QStringLiteral("api-%1.service.example.com").arg(index * 7919 % 10007),
              index % 3 == 0 ? QStringLiteral("firefox") : index % 3 == 1 ? QStringLiteral("curl") : QStringLiteral("ssh"),
              index % 4 == 0 ? QStringLiteral("DIRECT") : QStringLiteral("Proxy"),
              QStringLiteral("%1 KB").arg(index * 37 % 4000 + 3)};
    markNeedsPaint();
  }
  // The same 36 as estimateExtent() returns; change the two together, or the list's estimate no
  // longer matches the real rows.
  double layout(double) override { return 36; }
  void paint(QPainter& p, const QRectF& r) const override {
    // Striping goes by record index and not by place on screen, so a record keeps its stripe while
    // the list scrolls. The fill comes first to lie under the text.
    if (index_ % 2 == 1) p.fillRect(r, look_->stripe);
    p.setFont(look_->font);
    p.setPen(look_->text);
    paintTableCells(p, *columns_, *widths_, r, 8, texts_, Qt::LeftToRight);
  }

 private:
  const std::vector<TableColumn>* columns_;
  const std::vector<double>* widths_;
  const TableLook* look_;
  std::size_t index_ = 0;
  std::vector<QString> texts_;
};

class TableRows : public ListChildDelegate {
 public:
  TableRows(const std::vector<TableColumn>* c, const std::vector<double>* w, const TableLook* l)
      : columns_(c), widths_(w), look_(l) {}
  std::size_t itemCount() const override { return 2000; }
  // The records are a fixed sequence that is never reordered, so the position serves as the key
  // and indexOfKey() merely converts it back.
  ItemKey keyOf(std::size_t i) const override { return i; }
  std::optional<std::size_t> indexOfKey(ItemKey k) const override { return std::size_t(k); }
  std::unique_ptr<ListItem> build(std::size_t i, std::unique_ptr<ListItem> recycled) override {
    // The cast holds because this delegate builds nothing but TableRow. Ownership passes from the
    // recycled item to row; a null one leaves row empty and a new row is made.
    std::unique_ptr<TableRow> row(static_cast<TableRow*>(recycled.release()));
    if (!row) row = std::make_unique<TableRow>(columns_, widths_, look_);
    row->bind(i);
    return row;
  }
  double estimateExtent(std::optional<std::size_t>, double) override { return 36; }

 private:
  const std::vector<TableColumn>* columns_;
  const std::vector<double>* widths_;
  const TableLook* look_;
};

class TablePage : public LookedWidget {
 public:
  explicit TablePage(QWidget* parent) : LookedWidget(parent), columns_(tableColumns()), rows_(&columns_, &widths_, &look_) {
    // The user has already widened the rule column; the rest follow the available width.
    overrides_ = {{"rule", 150}};
    view_ = new OrviaListView(rows_, this);
    resizer_ = new TableColumnResizer(this);
    resizer_->onResize = [this](int i, double delta) {
      // The new overrides start from the widths now on screen and the overrides so far, so
      // successive drags add up.
      overrides_ = resizedTableColumns(columns_, widths_, overrides_, i, delta);
      relayoutColumns();
    };
    resizer_->onReset = [this]() {
      // Drops every override, including the 150 the page starts with for the rule column.
      overrides_.clear();
      relayoutColumns();
    };
    // Comes last because it uses both resizer_ and view_.
    lookChanged();
  }

 protected:
  void lookChanged() override {
    const GalleryLook l = look();
    look_.text = l.onSurface();
    look_.muted = l.onSurfaceVariant();
    look_.divider = l.outline();
    QColor stripe = l.onSurface();
    // At 4 % opacity the text colour gives a faint stripe over the card in light and dark looks.
    stripe.setAlphaF(0.04);
    look_.stripe = stripe;
    look_.font = l.style(AppTextStyle::footnote).toFont();
    look_.header = l.style(AppTextStyle::footnote, true).toFont();
    resizer_->setPillColour(l.scheme().outline.toQColor());
    view_->dataChanged();
  }
  void relayoutColumns() {
    // The widths come first, since the handles, the rows and the header all work from them.
    widths_ = tableColumnWidths(columns_, overrides_, tableWidth());
    resizer_->setWidths(widths_);
    view_->dataChanged();
    // Rows read the widths only while painting, so those already built are marked to paint again;
    // a child may have no item.
    for (const ListChild& c : view_->list().children()) {
      if (c.item) c.item->markNeedsPaint();
    }
    update();
  }
  double tableWidth() const { return width() - 48.0; }
  void resizeEvent(QResizeEvent*) override {
    // The header takes 120 to 160, the divider the pixel at 160, and the list starts at 161. At a
    // height of 560 the list is 375 high and ends at 536, 8 above the card's lower edge.
    resizer_->setGeometry(24, 120, int(tableWidth()), 40);
    view_->setGeometry(24, 161, int(tableWidth()), height() - 161 - 24);
    relayoutColumns();
    // Show the handle between Domain and Process as hovered.
    resizer_->setAttribute(Qt::WA_UnderMouse);
    // Sent after relayoutColumns(), because the handle's place depends on the widths given to the
    // resizer there.
    QMouseEvent hover(QEvent::MouseMove, resizer_->handleRect(1).center(), resizer_->mapToGlobal(resizer_->handleRect(1).center()),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(resizer_, &hover);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    const double y = paintPageHeader(p, look, QStringLiteral("Table"),
                                     QStringLiteral("Drag a column edge to resize (min 48) · double-click resets"));
    Q_UNUSED(y);
    paintCard(p, QRectF(16, 112, width() - 32, height() - 128), look);
    QString widths;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      // Widths are rounded to whole pixels for display only, so 84.0 reads "time 84"; the stored
      // values keep their fractions.
      widths += QStringLiteral("%1 %2  ").arg(columns_[i].id).arg(widths_[i], 0, 'f', 0);
    }
    drawTextLine(p, QPointF(24, 86), widths.trimmed(), variant(look, AppTextStyle::caption1).toTabular());
    p.setFont(look_.header);
    p.setPen(look_.muted);
    std::vector<QString> labels;
    for (const TableColumn& c : columns_) labels.push_back(c.label);
    // The same painter function, left edge and inset of 8 as in the rows keep the labels above
    // their cells.
    paintTableCells(p, columns_, widths_, QRectF(24, 120, tableWidth(), 40), 8, labels, Qt::LeftToRight);
    p.fillRect(QRectF(24, 160, tableWidth(), 1), look_.divider);
  }

 private:
  // rows_ is built from the addresses of columns_, widths_ and look_, so these are assigned in
  // place and must stay members of this page.
  std::vector<TableColumn> columns_;
  std::vector<double> widths_;
  TableWidthOverrides overrides_;
  TableLook look_;
  TableRows rows_;
  OrviaListView* view_;
  TableColumnResizer* resizer_;
};

}  // namespace

ORVIA_GALLERY_PAGE(table, "Table", "Lists", QSize(760, 560),
                   [](QWidget* parent) -> QWidget* { return new TablePage(parent); });

}  // namespace orvia::gallery
