// The reorderable column: widget rows stacked as one card, a drag that lifts a row and follows
// the pointer, and one report (old index, final index) on the drop; a cancel or a drop in place
// reports nothing and puts the row back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <optional>
#include <utility>
#include <vector>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/reorderable_column.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

class FixedRow : public QLabel {
 public:
  FixedRow(const QString& text, int height) : QLabel(text), height_(height) {}
  QSize sizeHint() const override { return {200, height_}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  int height_;
};

struct ColumnRig {
  FakeFrameClock clock;
  FrameClockOverride override{clock};
  QWidget host;
  ReorderableColumn* column;
  std::vector<std::pair<std::size_t, std::size_t>> moves;

  explicit ColumnRig(int rows, bool sorting = true) {
    SortModeScope::provide(&host, sorting);
    column = new ReorderableColumn([this](std::size_t from, std::size_t to) { moves.emplace_back(from, to); }, &host);
    column->setRows(makeRows(rows));
    host.resize(320, 600);
    column->setGeometry(0, 0, 320, column->heightForWidth(320));
    host.show();
    QApplication::processEvents();
  }
  static std::vector<QWidget*> makeRows(int n) {
    std::vector<QWidget*> rows;
    for (int i = 0; i < n; ++i) rows.push_back(new FixedRow(QStringLiteral("Row %1").arg(i), 40));
    return rows;
  }
  // The row's wrapper: what moves while the row is lifted.
  QWidget* slot(std::size_t i) const { return column->rowAt(i)->parentWidget(); }
  QPointF centreOf(std::size_t i) const { return column->mapToGlobal(QRectF(slot(i)->geometry()).center()); }
  PointerEvent pointer(PointerEvent::Type type, QPointF global, PointerKind kind = PointerKind::mouse) const {
    PointerEvent e;
    e.type = type;
    e.kind = kind;
    e.position = global;
    return e;
  }
};

TEST(ReorderableColumn, StacksItsRowsInOrderAndReplacesThemWhole) {
  ColumnRig rig(4);
  ASSERT_EQ(rig.column->rowCount(), 4u);
  EXPECT_EQ(rig.column->rowAt(4), nullptr);
  int lastBottom = -1;
  for (std::size_t i = 0; i < 4; ++i) {
    auto* label = dynamic_cast<QLabel*>(rig.column->rowAt(i));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Row %1").arg(i));
    const QRect r = rig.slot(i)->geometry();
    EXPECT_GT(r.top(), lastBottom) << "row " << i << " below the one before";
    lastBottom = r.bottom();
  }
  EXPECT_GE(rig.column->heightForWidth(320), 4 * 40);
  // New rows replace the old ones, which go with their card.
  QPointer<QWidget> old = rig.column->rowAt(0);
  rig.column->setRows(ColumnRig::makeRows(2));
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(rig.column->rowCount(), 2u);
  EXPECT_LT(rig.column->heightForWidth(320), 4 * 40);
}

// The rows' places in the card (corners, separators) follow their order, also after a move,
// and rows of the same card below the column keep the last row from being the card's end.
TEST(ReorderableColumn, RowsTakeTheirPlaceInTheCardAndKeepItAfterAMove) {
  ColumnRig rig(0);
  auto rowsOf = [](int n) {
    std::vector<QWidget*> rows;
    for (int i = 0; i < n; ++i) rows.push_back(new DecorationListItem(new QLabel(QStringLiteral("Row %1").arg(i))));
    return rows;
  };
  auto places = [&] {
    std::vector<std::optional<ItemPosition>> out;
    for (std::size_t i = 0; i < rig.column->rowCount(); ++i)
      out.push_back(static_cast<DecorationListItem*>(rig.column->rowAt(i))->config().position);
    return out;
  };
  using P = std::vector<std::optional<ItemPosition>>;
  rig.column->setRows(rowsOf(3));
  EXPECT_EQ(places(), (P{ItemPosition::start, ItemPosition::middle, ItemPosition::end}));
  QWidget* first = rig.column->rowAt(0);
  rig.column->moveRow(0, 2);
  EXPECT_EQ(rig.column->rowAt(2), first) << "the row itself moved";
  EXPECT_EQ(places(), (P{ItemPosition::start, ItemPosition::middle, ItemPosition::end}));
  rig.column->setRowsBelow(1);
  rig.column->setRows(rowsOf(3));
  EXPECT_EQ(places(), (P{ItemPosition::start, ItemPosition::middle, ItemPosition::middle}));
  rig.column->moveRow(2, 0);
  EXPECT_EQ(places(), (P{ItemPosition::start, ItemPosition::middle, ItemPosition::middle}));
  rig.column->setRows(rowsOf(1));
  EXPECT_EQ(places(), (P{ItemPosition::start}));
}

TEST(ReorderableColumn, DropPlaceFollowsThePointerPastEachRowsMiddle) {
  ColumnRig rig(5);
  struct Case {
    std::size_t dragged;
    std::size_t over;  // the dragged row's centre placed on this row's centre, nudged past it
    double nudge;
    std::size_t expected;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 2, 1, 2}, Case{0, 2, -1, 1}, Case{0, 4, 30, 4}, Case{4, 0, -30, 0},
                        Case{3, 1, -1, 1}, Case{3, 1, 1, 2}, Case{2, 2, 0, 2}}) {
    const double y = rig.slot(c.over)->geometry().center().y() + c.nudge;
    EXPECT_EQ(rig.column->dropIndexAt(c.dragged, y), c.expected) << c.dragged << " over " << c.over << " nudged " << c.nudge;
  }
}

TEST(ReorderableColumn, AMouseDragLiftsTheRowFollowsThePointerAndReportsOnce) {
  ColumnRig rig(5);
  const QRect home = rig.slot(1)->geometry();
  const QPointF start = rig.centreOf(1);
  rig.column->startItemDragReorder(1, rig.pointer(PointerEvent::Type::down, start));
  // A mouse lifts at once; the row follows the pointer's vertical moves.
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, start + QPointF(0, 25)));
  EXPECT_EQ(rig.slot(1)->geometry().top(), home.top() + 25);
  EXPECT_EQ(rig.slot(1)->geometry().left(), home.left());
  const double toFourth = rig.slot(3)->geometry().center().y() - home.center().y() + 1;
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, start + QPointF(0, toFourth)));
  EXPECT_TRUE(rig.moves.empty()) << "nothing reported before the drop";
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::up, start + QPointF(0, toFourth)));
  EXPECT_EQ(rig.moves, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}}));
  EXPECT_EQ(rig.slot(1)->geometry(), home) << "the owner sets the new order; until then the row is home";
  // Dragged far past either end, the row stays inside the column and drops at the end.
  rig.moves.clear();
  rig.column->startItemDragReorder(0, rig.pointer(PointerEvent::Type::down, rig.centreOf(0)));
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, rig.centreOf(0) + QPointF(0, 5000)));
  EXPECT_LE(rig.slot(0)->geometry().bottom(), rig.column->height());
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::up, rig.centreOf(0)));
  EXPECT_EQ(rig.moves, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}}));
}

TEST(ReorderableColumn, ACancelOrADropInPlaceReportsNothingAndPutsTheRowBack) {
  ColumnRig rig(4);
  const QRect home = rig.slot(2)->geometry();
  const QPointF start = rig.centreOf(2);
  rig.column->startItemDragReorder(2, rig.pointer(PointerEvent::Type::down, start));
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, start + QPointF(0, -70)));
  EXPECT_NE(rig.slot(2)->geometry(), home);
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::cancel, start + QPointF(0, -70)));
  EXPECT_EQ(rig.slot(2)->geometry(), home);
  // A further move after the cancel moves nothing.
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, start + QPointF(0, -70)));
  EXPECT_EQ(rig.slot(2)->geometry(), home);
  // Out and back again: dropped where it started.
  rig.column->startItemDragReorder(2, rig.pointer(PointerEvent::Type::down, start));
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, start + QPointF(0, 60)));
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, start + QPointF(0, 3)));
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::up, start + QPointF(0, 3)));
  EXPECT_TRUE(rig.moves.empty());
  EXPECT_EQ(rig.slot(2)->geometry(), home);
  // Setting new rows mid-drag ends the drag.
  rig.column->startItemDragReorder(0, rig.pointer(PointerEvent::Type::down, rig.centreOf(0)));
  rig.column->setRows(ColumnRig::makeRows(4));
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::up, rig.centreOf(3)));
  EXPECT_TRUE(rig.moves.empty());
}

TEST(ReorderableColumn, ATouchLiftsOnlyAfterAHoldAndAWanderGivesUp) {
  ColumnRig rig(4);
  const QRect home = rig.slot(0)->geometry();
  const QPointF start = rig.centreOf(0);
  // Moved away before the hold: the drag gives up (a scroll), the row never moved.
  rig.column->startItemDragReorder(0, rig.pointer(PointerEvent::Type::down, start, PointerKind::touch));
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, start + QPointF(0, 60), PointerKind::touch));
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::up, start + QPointF(0, 130), PointerKind::touch));
  EXPECT_TRUE(rig.moves.empty());
  EXPECT_EQ(rig.slot(0)->geometry(), home);
  // Held still past the delay: lifted, then dragged to the third place.
  rig.column->startItemDragReorder(0, rig.pointer(PointerEvent::Type::down, start, PointerKind::touch));
  for (int frame = 0; frame < 40; ++frame) rig.clock.pump(milliseconds(16));  // 640 ms held still
  const double toThird = rig.slot(2)->geometry().center().y() - home.center().y() + 1;
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::move, start + QPointF(0, toThird), PointerKind::touch));
  EXPECT_GT(rig.slot(0)->geometry().top(), home.top());
  rig.column->reorderPointer(rig.pointer(PointerEvent::Type::up, start + QPointF(0, toThird), PointerKind::touch));
  EXPECT_EQ(rig.moves, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}}));
}

TEST(ReorderableColumn, RowsDragFromAnywhereOnThemOnlyInSortMode) {
  ColumnRig rig(3, false);
  auto* first = rig.column->rowAt(0);
  // Global places fixed to the column: the lifted row moves under the pointer.
  const QPointF start = rig.centreOf(0);
  const double toLast = rig.slot(2)->geometry().center().y() - rig.slot(0)->geometry().center().y() + 1;
  auto send = [&](QEvent::Type type, double dy) {
    const QPointF global = start + QPointF(0, dy);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, first->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(first, &e);
  };
  auto drag = [&] {
    send(QEvent::MouseButtonPress, 0);
    send(QEvent::MouseMove, toLast / 2);
    send(QEvent::MouseMove, toLast);
    send(QEvent::MouseButtonRelease, toLast);
  };
  drag();
  EXPECT_TRUE(rig.moves.empty()) << "not sorting: a press is the row's own";
  SortModeScope::provide(&rig.host, true);
  drag();
  EXPECT_EQ(rig.moves, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}}));
}

}  // namespace
}  // namespace orvia
