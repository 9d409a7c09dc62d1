/*
 * Checks how rows of a grouped list draw their corners and separators, and how a row lays out and
 * measures its slots. The separator tests put DecorationListItem widgets in a column under a plain
 * host, change one row's state, config or surroundings, and read the lines and card radii straight
 * after. A row's place in the group comes from its config or from a provider on a widget around
 * it. The ListRow tests work on a bare row, which the test sizes from heightForWidth because no
 * layout does it. Each test runs under a fake frame clock.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <utility>
#include <vector>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface.h"

#include "orvia_ui/tests/support/focus_moves.h"

namespace orvia {
namespace {

// A title of a chosen size.
class SizedTitle : public QWidget {
 public:
  explicit SizedTitle(QSize size) : size_(size) {}
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};

// Members are built in declaration order, so the clock exists before the override takes it, and
// both outlast the host and its rows, which are destroyed first.
struct DecoratedGroup {
  // Each item may sit in `wrappers` single-child wrappers (as a sortable row or a context menu
  // region wraps it) inside the column.
  explicit DecoratedGroup(std::vector<std::optional<ItemPosition>> positions, int wrappers = 0) : override(clock) {
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& position : positions) {
      DecorationListItemConfig config;
      config.position = position;
      config.onTap = [] {};
      auto* item = new DecorationListItem(new QLabel("Row"), config);
      QWidget* slot = item;
      // With 0 wrappers the slot stays the item itself; with 3 the item ends up three parents
      // deep, and the outermost wrapper is what the column gets.
      for (int i = 0; i < wrappers; ++i) {
        auto* wrapper = new QWidget;
        auto* inner = new QVBoxLayout(wrapper);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(slot);
        slot = wrapper;
      }
      // Adding to a layout that is installed on a widget gives the child that widget as parent, so
      // the host owns the rows and deletes them.
      layout->addWidget(slot);
      items.push_back(item);
    }
    host.resize(360, int(positions.size()) * 56);
    host.show();
  }
  std::vector<bool> shown() const {
    std::vector<bool> out;
    for (auto* item : items) out.push_back(item->separator()->lineShown());
    return out;
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  QWidget host;
  std::vector<DecorationListItem*> items;
};

TEST(DecorationListItem, GroupCornersAndSeparators) {
  struct Case {
    const char* name;
    std::vector<std::optional<ItemPosition>> positions;
    std::vector<bool> separators;
  };
  const std::vector<Case> cases = {
      {"group of three", {ItemPosition::start, ItemPosition::middle, ItemPosition::end}, {true, true, false}},
      {"lone item", {ItemPosition::startAndEnd}, {false}},
      {"no position", {std::nullopt}, {true}},
  };
  for (const Case& c : cases) {
    DecoratedGroup g(c.positions);
    EXPECT_EQ(g.shown(), c.separators) << c.name;
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      // The expected radii come from listItemRadiusOf, so this checks that the card gets what that
      // function gives; the numbers themselves are pinned in the provider test below.
      const ListItemRadius r = listItemRadiusOf(c.positions[i]);
      const auto& shape = g.items[i]->card()->cardConfig().shape;
      ASSERT_TRUE(shape.has_value()) << c.name;
      EXPECT_EQ(shape->radii(), (shapes::CornerRadii{r.topLeft, r.topRight, r.bottomLeft, r.bottomRight})) << c.name;
    }
  }
}

TEST(DecorationListItem, PressedFocusedAndFaultyItemsHideNeighbouringLines) {
  const std::vector<std::optional<ItemPosition>> three = {ItemPosition::start, ItemPosition::middle, ItemPosition::end};
  for (const int wrappers : {0, 1, 3}) {
    DecoratedGroup g(three, wrappers);
    g.items[1]->states().update(InteractionState::pressed, true);
    // Row 1 hides its own line and the one of row 0 above it; row 2 is the end of the group and
    // has none to begin with.
    EXPECT_EQ(g.shown(), (std::vector<bool>{false, false, false})) << wrappers;
    g.items[1]->states().update(InteractionState::pressed, false);
    EXPECT_EQ(g.shown(), (std::vector<bool>{true, true, false})) << wrappers;
  }
  {
    DecoratedGroup g(three);
    DecorationListItemConfig faulty = g.items[1]->config();
    faulty.error = true;
    g.items[1]->setConfig(faulty);
    EXPECT_EQ(g.shown(), (std::vector<bool>{false, false, false}));
  }
  {
    // Focus hides the lines only when it came from the keyboard (the focused state follows the
    // ring, as every focus look does).
    focustest::FocusMoves moves;
    DecoratedGroup g(three);
    focustest::FocusMoves::focusByPointer(g.items[0]->card());
    EXPECT_FALSE(g.items[0]->states().has(InteractionState::focused));
    EXPECT_EQ(g.shown(), (std::vector<bool>{true, true, false}));
    // sendEvent runs the handler before it returns, so the card has seen the focus loss before the
    // key focus below.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(g.items[0]->card(), &out);
    focustest::FocusMoves::focusByKey(g.items[0]->card());
    EXPECT_TRUE(g.items[0]->keyboardFocused());
    // Row 0 has no row above it, so just its own line goes; the line of row 1 lies between rows 1
    // and 2 and stays.
    EXPECT_EQ(g.shown(), (std::vector<bool>{false, true, false}));
  }
}

TEST(DecorationListItem, SeparatorRunsFromTheTitleTo14BeforeTheEdge) {
  DecoratedGroup g({ItemPosition::start, ItemPosition::end});
  DecorationListItem* item = g.items[0];
  item->row()->setLeading(new SizedTitle(QSize(16, 16)));
  const QRectF line = item->separator()->lineRect();
  // A 16-wide leading still reserves 24 + the 16 gap after the 16 padding.
  EXPECT_DOUBLE_EQ(line.left(), 16 + 24 + 16);
  EXPECT_DOUBLE_EQ(line.right(), 360 - 14);
  EXPECT_DOUBLE_EQ(line.bottom(), item->height());
  EXPECT_DOUBLE_EQ(line.height(), separatorThickness(item->devicePixelRatioF()));
}

TEST(DecorationListItem, TakesItsPlaceFromTheProviderAndDropsItsLineWhileDragged) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  std::vector<QWidget*> holders;
  std::vector<DecorationListItem*> items;
  const std::vector<ItemPosition> positions{ItemPosition::start, ItemPosition::middle, ItemPosition::end};
  for (ItemPosition position : positions) {
    auto* slot = new QWidget;
    // The position is set on the slot before the item exists, and the item gets no config, so the
    // provider is its one source for a place.
    ItemPositionProvider::provide(slot, position);
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    items.push_back(new DecorationListItem(new QLabel("Row")));
    slotLayout->addWidget(items.back());
    layout->addWidget(slot);
    holders.push_back(slot);
  }
  host.resize(360, 3 * 56);
  host.show();
  const auto radii = [&](std::size_t i) { return items[i]->card()->cardConfig().shape->radii(); };
  const auto lines = [&]() {
    std::vector<bool> out;
    for (auto* item : items) out.push_back(item->separator()->lineShown());
    return out;
  };
  EXPECT_EQ(lines(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(radii(0), (shapes::CornerRadii{24, 24, 0, 0}));
  EXPECT_EQ(radii(2), (shapes::CornerRadii{0, 0, 24, 24}));
  // A new place reaches the row; a configured one wins over the provider's.
  ItemPositionProvider::provide(holders[2], ItemPosition::middle);
  EXPECT_EQ(items[2]->position(), ItemPosition::middle);
  EXPECT_TRUE(items[2]->separator()->lineShown());
  EXPECT_EQ(radii(2), (shapes::CornerRadii{0, 0, 0, 0}));
  DecorationListItemConfig fixed;
  fixed.position = ItemPosition::startAndEnd;
  items[2]->setConfig(fixed);
  // The provider still says middle, which would show a line, so a hidden line proves that the
  // configured place decided.
  EXPECT_FALSE(items[2]->separator()->lineShown());
  // Under the drag proxy: no line, and the corners round with the lift over the group corners.
  struct Lift {
    double progress;
    shapes::CornerRadii start, middle;
  };
  // Every expected corner fits the larger of its group radius and 24 * progress: at 0.5 a round
  // corner keeps max(24, 12) = 24 and a square one gets max(0, 12) = 12.
  for (const Lift& lift : {Lift{0.0, {24, 24, 0, 0}, {0, 0, 0, 0}}, Lift{0.5, {24, 24, 12, 12}, {12, 12, 12, 12}},
                           Lift{1.0, {24, 24, 24, 24}, {24, 24, 24, 24}}}) {
    ProxyDecoratorProvider::provide(holders[0], lift.progress);
    ProxyDecoratorProvider::provide(holders[1], lift.progress);
    // The line is gone at progress 0 already: being under a proxy hides it, not how far the lift
    // has come.
    EXPECT_FALSE(items[0]->separator()->lineShown()) << lift.progress;
    EXPECT_FALSE(items[1]->separator()->lineShown()) << lift.progress;
    EXPECT_EQ(radii(0), lift.start) << lift.progress;
    EXPECT_EQ(radii(1), lift.middle) << lift.progress;
  }
  Scope<ProxyDecoration>::remove(holders[1]);
  EXPECT_TRUE(items[1]->separator()->lineShown());
  EXPECT_EQ(radii(1), (shapes::CornerRadii{0, 0, 0, 0}));
}

TEST(ListRowWidget, PlacesSlotsAndIndicator) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  ListRow row(new SizedTitle(QSize(100, 20)));
  row.resize(360, row.heightForWidth(360));
  row.show();
  EXPECT_EQ(row.height(), 56);
  EXPECT_EQ(row.title()->geometry().top(), 18);
  EXPECT_EQ(row.title()->geometry().left(), 16);
  auto* indicator = new DisclosureIndicator;
  row.setTrailing(indicator);
  EXPECT_EQ(indicator->size(), QSize(48, 48));
  // QRect::right() is left + width - 1, so 1 is added to get the edge: 344, which leaves the 16
  // padding.
  EXPECT_EQ(indicator->geometry().right() + 1, 360 - 16);
  EXPECT_EQ(row.title()->width(), 360 - 16 - 16 - 16 - 48);
  ListRow tall(new SizedTitle(QSize(100, 60)));
  // A 60 high title outgrows the 56 minimum and gets 10 above and below: 60 + 20 = 80.
  EXPECT_EQ(tall.heightForWidth(360), 80);
  // Right to left: the trailing element stands at the left edge.
  row.setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(indicator->geometry().left(), 16);
}

// A leading or trailing widget of fixed size with no size hint of its own (its hint is invalid)
// is laid out at its size, centred on the row, with the title beside it: it was taken as empty,
// so it hung from the row's middle over the next row and the title ran under it.
TEST(ListRowWidget, AFixedSizeSlotWithoutASizeHintTakesItsSize) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  for (const int side : {24, 40}) {
    SCOPED_TRACE(side);
    ListRow row(new SizedTitle(QSize(100, 20)));
    auto* leading = new QWidget;
    leading->setFixedSize(side, side);
    // Guards the premise: a plain QWidget without a layout has an invalid size hint. With a valid
    // one the test would prove nothing.
    ASSERT_FALSE(leading->sizeHint().isValid());
    row.setLeading(leading);
    auto* trailing = new QWidget;
    trailing->setFixedSize(side / 2, side / 2);
    row.setTrailing(trailing);
    row.resize(360, row.heightForWidth(360));
    row.show();
    EXPECT_EQ(leading->size(), QSize(side, side));
    // The tolerance covers integer rounding: a 24 high widget at y 16 spans 16 to 39 and its
    // center() is 27, while 56 / 2 is 28.
    EXPECT_NEAR(leading->geometry().center().y(), row.height() / 2, 1);
    EXPECT_NEAR(trailing->geometry().center().y(), row.height() / 2, 1);
    EXPECT_GE(row.title()->geometry().left(), leading->geometry().right()) << "the title stands beside it";
  }
}

// A row's height follows its wrapping label title through every change of what the label's
// height depends on, however often the row was measured before it.
TEST(ListRowWidget, AWrappingLabelTitleIsMeasuredAgainAfterEveryChange) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  auto* title = new QLabel("Short");
  title->setWordWrap(true);
  ListRow row(title);
  row.setTrailing(new SizedTitle(QSize(120, 20)));
  const double titleWidth = row.layoutFor(360).titleWidth;
  // The row is 56 high at least and pads the label by 10 above and below: a label 20 high gives
  // max(56, 40) = 56, one 80 high gives 100.
  const auto expected = [&] { return std::max(56, 2 * 10 + title->heightForWidth(int(titleWidth))); };
  const QString longText = QString("a long title that wraps over several lines ").repeated(4);
  // The changes pile up in this order. The text comes first, so that the later ones act on a title
  // that wraps, and turning wrapping off comes last.
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"text", [&] { title->setText(longText); }},
      {"font",
       [&] {
         QFont big = title->font();
         big.setPixelSize(40);
         title->setFont(big);
       }},
      {"margin", [&] { title->setMargin(12); }},
      {"indent", [&] { title->setIndent(30); }},
      {"contents margins", [&] { title->setContentsMargins(0, 20, 0, 20); }},
      {"rich text",
       [&] {
         title->setTextFormat(Qt::RichText);
         title->setText("<p>" + longText + "</p><p>" + longText + "</p>");
       }},
      {"no wrapping", [&] { title->setWordWrap(false); }},
  };
  for (const bool shown : {false, true}) {
    if (shown) {
      // The first round left every property changed, so all are set back to start again from 56;
      // -1 is QLabel's default indent.
      title->setText("Short");
      title->setFont(QFont());
      title->setMargin(0);
      title->setIndent(-1);
      title->setContentsMargins(0, 0, 0, 0);
      title->setTextFormat(Qt::AutoText);
      title->setWordWrap(true);
      row.resize(360, row.heightForWidth(360));
      row.show();
    }
    EXPECT_EQ(row.heightForWidth(360), 56) << shown;
    for (const auto& [what, change] : changes) {
      // Repeated measuring gives any remembered height a chance to settle, so that one kept past
      // the change would show as a wrong result.
      for (int i = 0; i < 3; ++i) (void)row.heightForWidth(360);
      change();
      const int wanted = title->wordWrap() ? expected() : std::max(56, 2 * 10 + title->sizeHint().height());
      EXPECT_EQ(row.heightForWidth(360), wanted) << what << " " << shown;
    }
  }
}

}  // namespace
}  // namespace orvia
