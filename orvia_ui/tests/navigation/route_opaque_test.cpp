// Settled opaque routes hide what lies below them; a non-opaque route leaves the route below
// in sight (and through it, the next opaque one decides).
#include <gtest/gtest.h>

#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

using navtest::NavHarness;

// A card page that leaves the page below visible, like a sheet or a popup.
class SeeThroughCardRoute : public CardPageRoute {
 public:
  using CardPageRoute::CardPageRoute;
  bool opaque() const override { return false; }
};

TEST(RouteOpaqueTest, OnlyOpaqueSettledRoutesHideWhatIsBelow) {
  NavHarness h;
  EXPECT_TRUE(h.navigator->current()->opaque());  // the default
  h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  EXPECT_FALSE(h.navigator->routeAt(0)->box()->isVisibleTo(h.host.get()));
  h.navigator->push(std::make_unique<SeeThroughCardRoute>([](QWidget* parent) { return new QWidget(parent); }));
  h.settle();
  // Over a non-opaque route: the page right below shows, the one below that stays hidden by it.
  EXPECT_TRUE(h.navigator->routeAt(1)->box()->isVisibleTo(h.host.get()));
  EXPECT_FALSE(h.navigator->routeAt(0)->box()->isVisibleTo(h.host.get()));
  h.navigator->push(std::make_unique<SeeThroughCardRoute>([](QWidget* parent) { return new QWidget(parent); }));
  h.settle();
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(h.navigator->routeAt(i)->box()->isVisibleTo(h.host.get())) << i;
  EXPECT_FALSE(h.navigator->routeAt(0)->box()->isVisibleTo(h.host.get()));
  // Popping back to an opaque top hides the rest again.
  h.navigator->pop();
  h.navigator->pop();
  h.settle();
  EXPECT_FALSE(h.navigator->routeAt(0)->box()->isVisibleTo(h.host.get()));
}

}  // namespace
}  // namespace orvia
