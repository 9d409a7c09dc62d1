// Opening pages through BaseNavigator: cards on mobile-sized views, fade pages elsewhere, and
// a fade page whose navigator goes away opens again, every time, until it completes.
#include <gtest/gtest.h>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

using navtest::NavHarness;

// Drives BaseNavigator::push from a plain widget below a host that carries both the view facts and
// the published navigator. The builder from page() counts its runs in opened, which is how the
// tests tell a page that was opened again from one that merely stayed. Replacing the navigator
// drops the pushed page while the caller's future stays pending, and a frame pumped on the harness
// clock then lets the page return.
struct PushPageHost {
  NavHarness h;
  QWidget* context = nullptr;
  int opened = 0;

  explicit PushPageHost(bool mobile) {
    // Both variants get the same 400 by 600 size, so only the mobile flag can account for a
    // different kind of route.
    ViewScope::provide(h.host.get(), ViewFacts{QSizeF(400, 600), mobile, QSizeF()});
    context = new QWidget(h.host.get());
    Navigator::publish(h.host.get(), h.navigator);
  }
  BaseNavigator::PageBuilder page() {
    // The builder captures this and runs again on each reopening, so the host must outlive every
    // pending push.
    return [this](QWidget* parent) {
      ++opened;
      return new QWidget(parent);
    };
  }
  // Replaces the navigator (the old one is destroyed with its pages).
  void replaceNavigator() {
    delete h.navigator;
    h.navigator = new Navigator(h.host.get());
    h.navigator->setGeometry(h.host->rect());
    h.navigator->show();
    // The home card goes in before publishing, so a page opened again lands above it at depth 2.
    h.navigator->push(h.card(QStringLiteral("home")));
    Navigator::publish(h.host.get(), h.navigator);
  }
};

TEST(PagePushTest, MobileViewsOpenCardsAndOthersFadePages) {
  for (const bool mobile : {true, false}) {
    PushPageHost p(mobile);
    RouteFuture<QVariant> result = BaseNavigator::push(p.context, p.page());
    Route* route = p.h.navigator->current();
    EXPECT_EQ(route->isCardRoute(), mobile);
    EXPECT_EQ(route->transitionDuration(), mobile ? milliseconds(449) : milliseconds(200));
    p.h.settle();
    p.h.navigator->pop(QStringLiteral("done"));
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value().toString(), QStringLiteral("done"));
    p.h.settle();
    EXPECT_EQ(p.opened, 1);  // a completed page is not opened again
  }
}

TEST(PagePushTest, ADroppedPageReopensEachTimeAndTheCallerGetsTheLastResult) {
  PushPageHost p(false);
  RouteFuture<QVariant> result = BaseNavigator::push(p.context, p.page());
  p.h.settle();
  for (int drop = 1; drop <= 3; ++drop) {
    p.replaceNavigator();
    // Only home is there until a frame runs; after the third drop the builder has run four times.
    EXPECT_EQ(p.h.navigator->depth(), 1);
    p.h.clock.forceFrame();  // re-opened after the frame
    p.h.settle();
    ASSERT_EQ(p.h.navigator->depth(), 2) << drop;
    EXPECT_EQ(p.opened, 1 + drop);
    EXPECT_FALSE(result.isDone());
  }
  p.h.navigator->pop(7);
  ASSERT_TRUE(result.isDone());
  EXPECT_EQ(result.value().toInt(), 7);
}

TEST(PagePushTest, ACallerThatIsGoneReceivesNothing) {
  PushPageHost p(false);
  RouteFuture<QVariant> result = BaseNavigator::push(p.context, p.page());
  p.h.settle();
  // Deleted before the navigator goes, so no context is left to reopen from and the future
  // completes with an invalid QVariant.
  delete p.context;
  p.replaceNavigator();
  p.h.clock.forceFrame();
  ASSERT_TRUE(result.isDone());
  EXPECT_FALSE(result.value().isValid());
  EXPECT_EQ(p.opened, 1);
}

TEST(PagePushTest, AFadePageSlidesWhileDraggedAndFadesOtherwise) {
  PushPageHost p(false);
  BaseNavigator::push(p.context, p.page());
  Route* route = p.h.navigator->current();
  p.h.clock.pump();
  p.h.clock.pump();
  EXPECT_LT(route->box()->contentOpacity(), 1.0);
  EXPECT_TRUE(route->box()->paintTransform().isIdentity());
  p.h.settle();
  route->startDragBack(QPointF(), QSizeF(400, 600));
  route->updateDragBack(QPointF(100, 0));
  p.h.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(route->box()->contentOpacity(), 1.0);
  EXPECT_NEAR(route->box()->paintTransform().dx(), 100, 0.5);
  // Released after 100 of 400 pixels, the page returns to its place and stays on the stack.
  route->endDragBack(QPointF());
  p.h.settle();
  EXPECT_TRUE(route->box()->paintTransform().isIdentity());
  EXPECT_EQ(p.h.navigator->depth(), 2);
}

}  // namespace
}  // namespace orvia
