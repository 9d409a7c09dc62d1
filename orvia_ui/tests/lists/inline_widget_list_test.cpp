// The widget list inline in a scrolling page: as tall as its rows, it builds only the rows near
// what the page shows, keeps built rows by key through moves, folds leaving rows to a share of
// their height, and reports a move once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "orvia_ui/lists/inline_widget_list.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

void settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct InlineRig {
  explicit InlineRig(std::size_t count) : override(clock) {
    area.resize(300, 400);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* above = new QLabel(QStringLiteral("above"));
    above->setFixedHeight(100);
    column->addWidget(above);
    list = new InlineWidgetList([this](std::size_t from, std::size_t to) { moves.emplace_back(from, to); }, 40);
    column->addWidget(list);
    area.setWidget(page);
    area.setWidgetResizable(true);
    setRows(count);
    area.show();
    settle();
  }
  void setRows(std::size_t count, InlineWidgetList::Folds folds = {}) {
    names.clear();
    for (std::size_t i = 0; i < count; ++i) names << QStringLiteral("row-%1").arg(i);
    setNames(std::move(folds));
  }
  void setNames(InlineWidgetList::Folds folds = {}) {
    list->setRows(
        std::size_t(names.size()),
        [this](std::size_t i) {
          auto* row = new QLabel(names[qsizetype(i)]);
          row->setObjectName(names[qsizetype(i)]);
          return row;
        },
        [this](std::size_t i) { return names[qsizetype(i)]; }, false, std::move(folds));
    settle();
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  QScrollArea area;
  InlineWidgetList* list = nullptr;
  QStringList names;
  std::vector<std::pair<std::size_t, std::size_t>> moves;
};

TEST(InlineWidgetList, BuildsNearThePageViewAndKeepsRowsThroughMovesAndFolds) {
  InlineRig rig(1000);
  InlineWidgetList* list = rig.list;
  EXPECT_EQ(list->height(), 1000 * list->rowExtent()) << "as tall as all its rows";
  ASSERT_NE(list->rowAt(0), nullptr);
  EXPECT_LT(list->builtRowCount(), 40u) << "the view and one view's height around it";
  EXPECT_EQ(list->rowAt(999), nullptr);
  // The page scrolls: the rows there are built, the ones left far behind dropped.
  rig.area.verticalScrollBar()->setValue(100 + 500 * list->rowExtent());
  settle();
  ASSERT_NE(list->rowAt(500), nullptr);
  EXPECT_EQ(list->rowAt(0), nullptr);
  EXPECT_LT(list->builtRowCount(), 40u);
  // A move keeps the built rows of the keys that stay, at their new places.
  QWidget* moved = list->rowAt(501);
  QWidget* stays = list->rowAt(505);
  rig.names.move(501, 503);
  rig.setNames();
  EXPECT_EQ(list->rowAt(503), moved);
  EXPECT_EQ(list->rowAt(505), stays);
  EXPECT_EQ(list->rowAt(503)->parentWidget()->geometry().top(), list->topOf(503));
  // A leaving row folds to its share; the rows below follow it up.
  const int e = list->rowExtent();
  const int below = list->topOf(506);
  list->setFolds({{502, 0.25}});
  EXPECT_EQ(list->rowAt(502)->parentWidget()->height(), int(std::lround(0.25 * e)));
  EXPECT_EQ(list->topOf(506), below - int(std::lround(0.75 * e)));
  EXPECT_EQ(list->height(), 1000 * e - int(std::lround(0.75 * e)));
  // A keyboard move reports once; a leaving row does not move.
  list->reorderItem(504, 506);
  list->reorderItem(502, 505);
  ASSERT_EQ(rig.moves.size(), 1u);
  EXPECT_EQ(rig.moves[0], std::make_pair(std::size_t(504), std::size_t(506)));
}

PointerEvent mouse(PointerEvent::Type type, QPointF global) {
  PointerEvent e;
  e.type = type;
  e.kind = PointerKind::mouse;
  e.position = global;
  return e;
}

// A lifted row follows the pointer; held at the view's bottom edge it scrolls the page, and the
// drop reports once where it was let go.
TEST(InlineWidgetList, ADraggedRowFollowsThePointerAndScrollsThePageAtItsEdge) {
  InlineRig rig(200);
  InlineWidgetList* list = rig.list;
  const int e = list->rowExtent();
  QWidget* item = list->rowAt(1)->parentWidget();
  const QPointF start = item->mapToGlobal(QPointF(10, e / 2.0));
  list->startItemDragReorder(1, mouse(PointerEvent::Type::down, start));
  list->reorderPointer(mouse(PointerEvent::Type::move, start + QPointF(0, 2 * e)));
  EXPECT_EQ(item->geometry().top(), list->topOf(3)) << "the lifted row under the pointer";
  // Held at the bottom edge of the view: the page scrolls while the row stays under the pointer.
  QWidget* viewport = rig.area.viewport();
  const QPointF edge = viewport->mapToGlobal(QPointF(10, viewport->height() - 2));
  list->reorderPointer(mouse(PointerEvent::Type::move, edge));
  QScrollBar* bar = rig.area.verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 3 * e; }, 2000));
  EXPECT_TRUE(rig.moves.empty()) << "nothing reported before the drop";
  list->reorderPointer(mouse(PointerEvent::Type::up, edge));
  ASSERT_EQ(rig.moves.size(), 1u);
  EXPECT_EQ(rig.moves[0].first, 1u);
  // The row was held at its middle: its centre is under the pointer.
  EXPECT_EQ(rig.moves[0].second, list->dropIndexAt(1, list->mapFromGlobal(edge).y()));
  EXPECT_GT(rig.moves[0].second, 8u) << "past the rows the view first showed";
}

}  // namespace
}  // namespace orvia
