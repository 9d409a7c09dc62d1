// The reorderable column: a short card of widget rows in sort mode, their trailing content given
// way to the sort handles, caught with one row lifted mid-drag; beside it the same rows after a
// drop, set again by their owner in the new order.
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <vector>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/reorderable_column.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Shows two columns built from the same names and, once they are on screen, plays a pointer drag
// on each by calling the column directly. The drag on the left is never released, so its row stays
// lifted. The one on the right is released, and the column reports the move to the callback given
// in makeColumn, which reorders the names, builds new rows and sizes the column again. The drags
// measure the laid-out rows, so they have to wait for the first show and for the sort handles to
// come in.
class ReorderableColumnPage : public LookedWidget {
 public:
  explicit ReorderableColumnPage(QWidget* parent) : LookedWidget(parent) {
    // The view is given as a fixed 1000 by 620, the size the page is registered with, so the rows
    // do not depend on the window around the gallery.
    ViewScope::provide(this, ViewFacts{QSizeF(1000, 620), false, QSizeF(0, 0)});
    const std::vector<QString> members{QStringLiteral("Hong Kong 01"), QStringLiteral("Tokyo 02"), QStringLiteral("Singapore 03"),
                                       QStringLiteral("Frankfurt 04"), QStringLiteral("DIRECT")};
    lifted_ = makeColumn(members, true);
    dropped_ = makeColumn(members, true);
    droppedNames_ = members;
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The 48 is a margin of 16 at both sides and a gap of 16. At a width of 1000 each column gets
    // 476: the left one spans 16 to 492, the right one 508 to 984.
    const int columnWidth = (width() - 48) / 2;
    place(lifted_, 16, columnWidth);
    place(dropped_, 32 + columnWidth, columnWidth);
  }
  void showEvent(QShowEvent*) override {
    // Staged once the rows are laid out on screen.
    if (staged_) return;
    staged_ = true;
    auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(this));
    if (fake)
      for (int i = 0; i < 24; ++i) fake->pump(std::chrono::milliseconds(16));  // the handles are in
    // Left: the second row lifted and held over the fourth.
    drag(lifted_.column, 1, 3, false);
    // Right: the first row dropped below the third; the owner sets the rows in the new order.
    drag(dropped_.column, 0, 2, true);
    // Another 24 steps of 16 ms, 384 in all, let the dropped row come to rest. The left row stays
    // up meanwhile, since its drag has had no release.
    if (fake)
      for (int i = 0; i < 24; ++i) fake->pump(std::chrono::milliseconds(16));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Reorderable column"),
                    QStringLiteral("A short card of widget rows: drag by the row or its handle, one report on the drop"));
    const TextStyle label = variant(look, AppTextStyle::subheadline, true);
    const int columnWidth = (width() - 48) / 2;
    drawTextLine(p, QPointF(20, 96), QStringLiteral("Tokyo 02 lifted over Frankfurt 04"), label);
    drawTextLine(p, QPointF(36 + columnWidth, 96), QStringLiteral("After the drop: Hong Kong 01 moved third"), label);
  }

 private:
  struct Stage {
    QWidget* host = nullptr;
    ReorderableColumn* column = nullptr;
  };

  // Makes new row widgets at each call, without a parent; the caller passes them to setRows.
  static std::vector<QWidget*> rowsOf(const std::vector<QString>& names) {
    std::vector<QWidget*> rows;
    for (const QString& name : names) {
      auto* row = new DecorationListItem(new QLabel(name));
      row->row()->setTrailing(new QLabel(name == QStringLiteral("DIRECT") ? QStringLiteral("Basic") : QStringLiteral("ss")));
      rows.push_back(row);
    }
    return rows;
  }
  Stage makeColumn(const std::vector<QString>& names, bool sorting) {
    Stage s;
    s.host = new QWidget(this);
    SortModeScope::provide(s.host, sorting);
    // Both columns get this callback, and the host tells them apart: a report from the lifted
    // column is ignored. The host is captured because the column does not exist yet at this point,
    // and dropped_ is read when the report comes, after the constructor has filled it.
    s.column = new ReorderableColumn(
        [this, owner = s.host](std::size_t from, std::size_t to) {
          if (owner != dropped_.host) return;
          const QString moved = droppedNames_[from];
          droppedNames_.erase(droppedNames_.begin() + std::ptrdiff_t(from));
          // The target index counts the list without the moved row. Moving 0 to 2 first leaves
          // Tokyo, Singapore, Frankfurt, DIRECT, then puts Hong Kong at index 2, behind Singapore.
          droppedNames_.insert(droppedNames_.begin() + std::ptrdiff_t(to), moved);
          dropped_.column->setRows(rowsOf(droppedNames_));
          // The new rows may need another height, so the column is measured again at its present
          // place and width.
          place(dropped_, dropped_.host->x(), dropped_.host->width());
        },
        s.host);
    s.column->setRows(rowsOf(names));
    return s;
  }
  void place(const Stage& s, int x, int w) {
    s.host->setGeometry(x, 120, w, height() - 136);
    // No layout sizes the column, so it is given the height that its rows ask for at this width.
    s.column->setGeometry(0, 0, w, s.column->heightForWidth(w));
  }
  static void drag(ReorderableColumn* column, std::size_t from, std::size_t over, bool drop) {
    auto slotOf = [column](std::size_t i) { return column->rowAt(i)->parentWidget()->geometry(); };
    const QPointF start = column->mapToGlobal(QRectF(slotOf(from)).center());
    // The drag is straight down or up and ends 6 below the centre of the target slot, so the row
    // is clearly past the middle when moving down.
    const QPointF end = start + QPointF(0, slotOf(over).center().y() - slotOf(from).center().y() + 6);
    PointerEvent e;
    e.kind = PointerKind::mouse;
    e.type = PointerEvent::Type::down;
    e.position = start;
    column->startItemDragReorder(from, e);
    e.type = PointerEvent::Type::move;
    // The way is cut into eight moves, as a real pointer would report it, and the last one lands
    // exactly on the end. The release below reuses that position.
    for (int step = 1; step <= 8; ++step) {
      e.position = start + (end - start) * (step / 8.0);
      column->reorderPointer(e);
    }
    if (!drop) return;
    e.type = PointerEvent::Type::up;
    column->reorderPointer(e);
  }

  Stage lifted_;
  Stage dropped_;
  std::vector<QString> droppedNames_;
  bool staged_ = false;
};

}  // namespace

ORVIA_GALLERY_PAGE(reorderablecolumn, "Reorderable column", "Lists", QSize(1000, 620),
                   [](QWidget* parent) -> QWidget* { return new ReorderableColumnPage(parent); });

}  // namespace orvia::gallery
