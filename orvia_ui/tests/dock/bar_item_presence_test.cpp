// Bar item presence: the item's record by kind, pulse and scale numbers, slot pairing with
// its tolerance, take-overs with and without a glyph swap, and the held dock following the
// route that covers it.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/navigation/bar_item_presence.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

TEST(BarItemPresenceTest, RecordByKind) {
  const BarItemState rest{false, false, true, std::nullopt};
  const BarItemState moving{false, true, false, std::nullopt};
  const BarItemState liftedHidden{true, true, false, std::nullopt};
  const BarItemState liftedTracked{true, true, false, 0.3};
  struct Case {
    BarItemKind kind;
    std::optional<BarItemState> route;
    double held;
    BarItemState expected;
  } cases[] = {
      {BarItemKind::item, std::nullopt, 0, rest},
      {BarItemKind::item, moving, 0, moving},
      {BarItemKind::title, moving, 0, rest},
      {BarItemKind::title, liftedHidden, 0, {true, false, false, std::nullopt}},
      {BarItemKind::foot, liftedTracked, 0, {true, false, false, 0.3}},
      {BarItemKind::held, liftedHidden, 0.25, {true, false, false, 0.75}},
      {BarItemKind::held, liftedTracked, 0.25, {true, false, false, 0.3}},
      {BarItemKind::held, moving, 0.25, rest},
  };
  for (const auto& c : cases) EXPECT_EQ(barItemNow(c.kind, c.route, c.held), c.expected) << static_cast<int>(c.kind);
}

TEST(BarItemPresenceTest, PulseScaleAndSlotTolerance) {
  EXPECT_EQ(barItemPulseAt(0), QPointF(1, 1));
  // Both axes grow together at this point, so x equals y. They may differ later in the pulse,
  // which is why the result is a point and not one number.
  const QPointF early = barItemPulseAt(0.1);  // rising before either return starts
  EXPECT_GT(early.x(), 1);
  EXPECT_DOUBLE_EQ(early.x(), early.y());
  // The pulse ends close to 1 but need not land on it exactly, hence the tolerance.
  EXPECT_NEAR(barItemPulseAt(1).x(), 1, 0.01);
  // An item grows in from 1.2 to its natural size, while a title keeps its size throughout and
  // only fades.
  EXPECT_DOUBLE_EQ(barItemScaleAt(BarItemKind::item, 0), 1.2);
  EXPECT_DOUBLE_EQ(barItemScaleAt(BarItemKind::item, 1), 1.0);
  EXPECT_DOUBLE_EQ(barItemScaleAt(BarItemKind::title, 0), 1.0);
  // A shift of 0.3 still counts as the same slot, and 0.5 no longer does. Size is compared as well
  // as position: the last pair starts at the same corner and is refused for being 0.6 taller.
  EXPECT_TRUE(barItemsShareSlot(QRectF(10, 10, 40, 40), QRectF(10.3, 10, 40, 40)));
  EXPECT_FALSE(barItemsShareSlot(QRectF(10, 10, 40, 40), QRectF(10.5, 10, 40, 40)));
  EXPECT_FALSE(barItemsShareSlot(QRectF(10, 10, 40, 40), QRectF(10, 10, 40, 40.6)));
}

// A page with one bar action at `at`.
struct PresenceRig {
  navtest::NavHarness nav;
  // Filled in the order the pages are built, so index 0 is the lower page's item. The guarded
  // pointers turn null if a page and its item are destroyed.
  std::vector<QPointer<BarItemPresence>> items;

  // `wrapped`: the glyph sits beside a label in a button of its own, as in a pill with text.
  std::unique_ptr<CardPageRoute> page(BarItemGlyphLook look, QPoint at, BarItemKind kind = BarItemKind::item,
                                      bool wrapped = false) {
    // The builder captures this, so the rig must stay in place while its navigator can build
    // pages. It runs during the push, which is why the tests can read the new entry in items
    // straight after pushing.
    return std::make_unique<CardPageRoute>([this, look, at, kind, wrapped](QWidget* parent) {
      auto* w = new QWidget(parent);
      QWidget* child = new BarItemGlyph(look);
      if (wrapped) {
        auto* button = new QWidget();
        auto* row = new QHBoxLayout(button);
        row->addWidget(child);
        row->addWidget(new QLabel(QStringLiteral("Add")));
        child = button;
      }
      auto* item = new BarItemPresence(kind, child, w);
      item->setGeometry(QRect(at, QSize(40, 40)));
      items.emplace_back(item);
      return w;
    });
  }
  // Advances a fixed number of frames so a test can look inside a transition, where settle() would
  // run it to the end.
  void frames(int n) {
    for (int i = 0; i < n; ++i) nav.clock.pump();
  }
};

BarItemGlyphLook presenceTestLook(const Glyph* glyph) { return BarItemGlyphLook{glyph, 0, 24, QColor(20, 20, 20)}; }

TEST(BarItemPresenceTest, ActionsInTheSameSlotTakeOverWithAGlyphSwap) {
  // The wrapped case puts the glyph inside a button beside a label. The swap must still find it
  // there, so both forms run the same checks.
  for (const bool wrapped : {false, true}) {
  SCOPED_TRACE(wrapped ? "glyph beside a label" : "glyph alone");
  PresenceRig rig;
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::search().get()), QPoint(340, 10), BarItemKind::item, wrapped));
  // The first page must be at rest before the second is pushed, as the take-over pairs an item
  // with one already standing in its slot.
  rig.nav.settle();
  ASSERT_EQ(rig.items.size(), 1u);
  BarItemPresence* first = rig.items[0];
  EXPECT_DOUBLE_EQ(first->presence(), 1);
  EXPECT_FALSE(first->lifted());

  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::pin().get()), QPoint(340, 10), BarItemKind::item, wrapped));
  ASSERT_EQ(rig.items.size(), 2u);
  BarItemPresence* second = rig.items[1];
  bool tookOver = false;
  // Pairing may take a few frames, so up to six are allowed. The loop stops on the first frame
  // where both values are exact, and the checks below describe that very frame, while the swap is
  // still running.
  for (int i = 0; i < 6 && !tookOver; ++i) {
    rig.frames(1);
    tookOver = second->presence() == 1.0 && first->presence() == 0.0;
  }
  EXPECT_TRUE(tookOver);  // no fade: the new action shows at once, the old one goes at once
  EXPECT_TRUE(second->swapping());
  EXPECT_TRUE(second->pulsing());
  ASSERT_TRUE(second->outgoing().has_value());
  // Glyphs are compared by address, so asking the icon set for the same glyph again has to give
  // the same object.
  EXPECT_EQ(second->outgoing()->glyph, Glyphs::search().get());
  EXPECT_TRUE(second->lifted());  // out of the moving page
  rig.nav.settle();
  // Once the swap is done the old glyph is dropped and the child returns from the lifted layer to
  // its own slot. If it stayed lifted it would no longer move with its page.
  EXPECT_DOUBLE_EQ(second->swap(), 1);
  EXPECT_FALSE(second->outgoing().has_value());
  EXPECT_FALSE(second->lifted());
  EXPECT_TRUE(second->isAncestorOf(second->child()));  // back in its slot
  }
}

TEST(BarItemPresenceTest, SameGlyphTakesOverWithoutASwap) {
  PresenceRig rig;
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::search().get()), QPoint(340, 10)));
  rig.nav.settle();
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::search().get()), QPoint(340, 10)));
  BarItemPresence* first = rig.items[0];
  BarItemPresence* second = rig.items[1];
  bool tookOver = false;
  for (int i = 0; i < 6 && !tookOver; ++i) {
    rig.frames(1);
    // The take-over is the same as with different glyphs. Only the swap and the pulse are left
    // out, as there is no change of picture to show.
    tookOver = second->presence() == 1.0 && first->presence() == 0.0;
  }
  EXPECT_TRUE(tookOver);
  EXPECT_FALSE(second->swapping());
  EXPECT_FALSE(second->pulsing());
  EXPECT_FALSE(second->outgoing().has_value());
}

TEST(BarItemPresenceTest, RestsHalfAPixelApartFadeIndependently) {
  PresenceRig rig;
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::search().get()), QPoint(340, 10)));
  rig.nav.settle();
  // 341 against 340 is a whole pixel, beyond the slot tolerance, so the two items are not paired
  // although they overlap almost fully.
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::pin().get()), QPoint(341, 10)));
  BarItemPresence* first = rig.items[0];
  BarItemPresence* second = rig.items[1];
  bool between = false;
  for (int i = 0; i < 40; ++i) {
    rig.frames(1);
    // A take-over jumps straight to 1 and 0, so it could never have both values between 0.05 and
    // 0.95 in one frame. One such frame is enough to prove two separate fades.
    if (second->presence() > 0.05 && second->presence() < 0.95 && first->presence() > 0.05 && first->presence() < 0.95) {
      between = true;
    }
  }
  EXPECT_TRUE(between);  // both mid-fade at once: no take-over
  EXPECT_FALSE(second->outgoing().has_value());
  rig.nav.settle();
  EXPECT_DOUBLE_EQ(second->presence(), 1);
  EXPECT_DOUBLE_EQ(first->presence(), 0);
}

// A card route under which the page below recedes (its bar items are lifted).
class RecedingPresenceRoute : public CardPageRoute {
 public:
  using CardPageRoute::CardPageRoute;
  bool recedesPrevious() const override { return true; }
};

TEST(BarItemPresenceTest, HeldDockFollowsTheCoveringRoute) {
  PresenceRig rig;
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::globe().get()), QPoint(20, 500), BarItemKind::held));
  rig.nav.settle();
  BarItemPresence* dock = rig.items[0];
  EXPECT_DOUBLE_EQ(dock->presence(), 1);
  EXPECT_TRUE(dock->filled());
  auto cover = std::make_unique<RecedingPresenceRoute>([](QWidget* parent) { return new QWidget(parent); });
  // The navigator owns the route after the push. This plain pointer is taken before the move and
  // read only until the pop.
  Route* coverRoute = cover.get();
  rig.nav.navigator->push(std::move(cover));
  int checked = 0;
  for (int i = 0; i < 60 && !coverRoute->animation().isCompleted(); ++i) {
    rig.frames(1);
    const double v = coverRoute->animation().value();
    if (v > 0 && v < 1) {
      // The dock has to match the route's value of the same frame, with no lag: when the cover is
      // at 0.25 the dock is at 0.75.
      EXPECT_NEAR(dock->presence(), 1 - v, 1e-9);
      ++checked;
    }
  }
  // Guards against a transition that skips its middle, in which case the loop would have compared
  // nothing and still passed.
  EXPECT_GT(checked, 3);
  rig.nav.settle();
  EXPECT_DOUBLE_EQ(dock->presence(), 0);
  rig.nav.navigator->pop();
  rig.nav.settle();
  EXPECT_DOUBLE_EQ(dock->presence(), 1);
  EXPECT_FALSE(dock->lifted());
}


TEST(BarItemPresenceTest, ItemsShareOneGlassGroupButTheDockDoesNot) {
  PresenceRig rig;
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::search().get()), QPoint(340, 10)));
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::globe().get()), QPoint(20, 500), BarItemKind::held));
  ASSERT_EQ(rig.items.size(), 2u);
  // No settling is needed before this check, so the group is already in place once the page is
  // built.
  EXPECT_EQ(LiquidGlassGroup::of(rig.items[0]->child()), LiquidGlassGroup::sharedTag());
  EXPECT_EQ(LiquidGlassGroup::of(rig.items[1]->child()), nullptr);
}

TEST(BarItemPresenceTest, GlyphBlurGrowsAsTheItemGoes) {
  EXPECT_DOUBLE_EQ(barItemGlyphBlurSigma(1.0), 0.0);
  EXPECT_DOUBLE_EQ(barItemGlyphBlurSigma(0.0), 10.0);
  // Blur falls in a straight line from 10 to 0 as presence rises: 10 × (1 - 0.75) = 2.5. Values
  // outside the range are clamped, and a value that is not a number gives no blur.
  EXPECT_DOUBLE_EQ(barItemGlyphBlurSigma(0.75), 2.5);
  EXPECT_DOUBLE_EQ(barItemGlyphBlurSigma(-0.3), 10.0);  // overshoot is clamped
  EXPECT_DOUBLE_EQ(barItemGlyphBlurSigma(std::nan("")), 0.0);
}

TEST(BarItemPresenceTest, ALiftedItemWhoseContentGrowsIsMeasuredAgain) {
  PresenceRig rig;
  QLabel* label = nullptr;
  BarItemPresence* title = nullptr;
  rig.nav.navigator->push(std::make_unique<CardPageRoute>([&](QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(10, 10, 10, 10);
    label = new QLabel(QStringLiteral("Short"));
    title = new BarItemPresence(BarItemKind::item, label, w);
    row->addWidget(title);
    row->addStretch();
    return w;
  }));
  rig.nav.settle();
  // Layout requests are posted events and no event loop runs here, so they are delivered by hand.
  // The title then has its real place before it is lifted.
  QCoreApplication::sendPostedEvents();
  rig.nav.navigator->push(rig.page(presenceTestLook(Glyphs::pin().get()), QPoint(340, 10)));
  rig.frames(3);
  // The rest of the test means something only while the item is out of its page, so it stops here
  // if the transition is already over. The same check is repeated after the text changes.
  ASSERT_TRUE(title->lifted());
  const int before = title->width();
  label->setText(QStringLiteral("A much longer title than before"));
  // The new text posts a layout request, and the lifted item follows on a frame, so events and
  // frames take turns for a few rounds.
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents();
    rig.frames(1);
  }
  ASSERT_TRUE(title->lifted());
  EXPECT_GT(title->width(), before);  // the slot's placeholder took the new size
  EXPECT_EQ(title->width(), label->sizeHint().width());
  EXPECT_EQ(label->width(), label->sizeHint().width());  // the lifted item too
  // While lifted, the label's parent is the holder in the window and not the title. The holder
  // must sit where the slot rests, rounded outward to whole pixels.
  EXPECT_EQ(label->parentWidget()->geometry().topLeft(), restRectInWindow(title).toAlignedRect().topLeft());
  rig.nav.settle();
  EXPECT_FALSE(title->lifted());
}

}  // namespace
}  // namespace orvia
