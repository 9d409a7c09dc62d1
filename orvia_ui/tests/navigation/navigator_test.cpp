// The navigator on a fake frame clock: results reach the caller, popped routes go once their
// motion ends, pop guards and back layers decide what the back action does.
#include <gtest/gtest.h>

#include <coroutine>
#include <optional>

#include <QPushButton>

#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

using navtest::NavHarness;

TEST(NavigatorTest, PushAndPopHandTheResultToTheCaller) {
  NavHarness h;
  ASSERT_EQ(h.navigator->depth(), 1);
  // No frame has been pumped since the harness pushed its home page, so a first page is complete
  // at once instead of animating in.
  EXPECT_TRUE(h.navigator->current()->animation().isCompleted());
  RouteFuture<QVariant> result = h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  EXPECT_TRUE(h.navigator->current()->animation().isCompleted());
  EXPECT_FALSE(result.isDone());

  // The result is delivered inside pop() itself. The caller does not wait for the leaving motion,
  // which is still running when the value is read below.
  ASSERT_TRUE(h.navigator->pop(QVariant(42)));
  ASSERT_TRUE(result.isDone());
  EXPECT_EQ(result.value().toInt(), 42);
  EXPECT_EQ(h.navigator->depth(), 1);
  EXPECT_EQ(h.navigator->leavingCount(), 1);  // still moving out
  h.settle();
  EXPECT_EQ(h.navigator->leavingCount(), 0);
  EXPECT_FALSE(h.navigator->pop());  // the first page stays
}

// The caller may await the push like a task.
struct NavTestTask {
  // A fire-and-forget coroutine. It does not suspend at the start, so the body runs up to its
  // first co_await during the call, nor at the end, so the frame frees itself and the empty return
  // object needs no handle.
  struct promise_type {
    NavTestTask get_return_object() { return {}; }
    std::suspend_never initial_suspend() { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    // No caller holds the task, so an escaped exception would have nowhere to go. Terminating
    // makes it visible.
    void unhandled_exception() { std::terminate(); }
  };
};

// The future is taken by value so that it lives in the coroutine frame across the suspension; a
// reference to the caller's temporary would dangle. The string behind the pointer must outlive the
// wait.
NavTestTask awaitNavResult(RouteFuture<QVariant> pushed, QString* into) {
  const QVariant value = co_await pushed;
  *into = value.toString();
}

TEST(NavigatorTest, APushCanBeAwaited) {
  NavHarness h;
  QString received = QStringLiteral("none");
  awaitNavResult(h.navigator->push(h.card(QStringLiteral("second"))), &received);
  h.settle();
  // The page has fully arrived, yet the coroutine is still suspended: only the pop resumes it, and
  // it does so before pop() returns.
  EXPECT_EQ(received, QStringLiteral("none"));
  h.navigator->pop(QStringLiteral("saved"));
  EXPECT_EQ(received, QStringLiteral("saved"));
}

TEST(NavigatorTest, PopGuardAsksAndKeepsThePageOnNo) {
  for (const bool answer : {false, true}) {
    NavHarness h;
    h.navigator->push(h.card(QStringLiteral("editor")));
    h.settle();
    Route* editor = h.navigator->current();
    int asked = 0, popped = 0;
    // The guard hands out a copy of this future, and completing the original below answers the
    // navigator's copy, since copies share one state.
    RouteFuture<bool> reply;
    new PopGuard(
        editor->page(),
        [&]() {
          ++asked;
          return reply;
        },
        [&]() {
          ++popped;
          return RouteFuture<bool>::ready(true);
        });
    EXPECT_FALSE(editor->popAllowed());
    // The call reports false while the question is open, even in the round that later answers yes.
    // The pop then happens when the reply completes, without a second call.
    EXPECT_FALSE(h.navigator->maybePop().value());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(h.navigator->current(), editor);  // still waiting for the answer
    reply.complete(answer);
    EXPECT_EQ(h.navigator->depth(), answer ? 1 : 2) << answer;
    // The second callback belongs to a pop that went through; a refusal must not run it.
    EXPECT_EQ(popped, answer ? 1 : 0);
  }
}

TEST(NavigatorTest, PopGuardWithoutQuestionNeverBlocks) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("plain")));
  h.settle();
  // An empty callback means there is nothing to ask, so maybePop() succeeds at once, unlike a
  // guard with a question.
  new PopGuard(h.navigator->current()->page(), {});
  EXPECT_TRUE(h.navigator->maybePop().value());
  EXPECT_EQ(h.navigator->depth(), 1);
}

TEST(NavigatorTest, BackLayersNestAndCloseBeforeTheGuardAsks) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("search")));
  h.settle();
  Route* page = h.navigator->current();
  QStringList closed;
  int asked = 0;
  new PopGuard(page->page(), [&]() {
    ++asked;
    // The answer is ready immediately, so once the guard is finally asked the page pops within the
    // same maybePop() call.
    return RouteFuture<bool>::ready(true);
  });
  auto* outer = new BackLayerScope(page->page(), [&]() { closed << QStringLiteral("outer"); });
  auto* innerAnchor = new QWidget(page->page());
  // Created last and anchored deeper than the outer layer, so it must be the first to close.
  new BackLayerScope(innerAnchor, [&]() { closed << QStringLiteral("inner"); });
  EXPECT_FALSE(page->hasLocalHistory());  // entries come one frame later
  h.clock.pump();
  EXPECT_TRUE(outer->hasEntry());

  // Each back action uses up one layer: inner, then outer. Only the third call finds no layer left
  // and reaches the guard, which is why the count of questions is still 0 after two.
  h.navigator->maybePop();
  EXPECT_EQ(closed, QStringList{QStringLiteral("inner")});
  h.navigator->maybePop();
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping
  // and would split the macro's arguments at the comma in the list.
  EXPECT_EQ(closed, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(h.navigator->current(), page);
  h.navigator->maybePop();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(h.navigator->depth(), 1);
}

TEST(NavigatorTest, RemovingABackLayerDropsItsEntryWithoutClosing) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("search")));
  h.settle();
  Route* page = h.navigator->current();
  int closed = 0;
  auto* scope = new BackLayerScope(page->page(), [&]() { ++closed; });
  h.clock.pump();
  // The entry must exist first, otherwise its absence after the delete would prove nothing.
  ASSERT_TRUE(page->hasLocalHistory());
  delete scope;
  EXPECT_FALSE(page->hasLocalHistory());
  EXPECT_EQ(closed, 0);
}

TEST(NavigatorTest, BackLayerClosesWhenItsPageIsHiddenAndDropsStaleChanges) {
  NavHarness h;
  auto* tab = new QWidget(h.navigator->current()->page());
  auto* anchor = new QWidget(tab);
  int closed = 0;
  new BackLayerScope(anchor, [&]() { ++closed; });
  h.clock.pump();
  // Hidden and shown again within one frame: the first change is stale and does nothing.
  Scope<PageActivity>::provide(tab, PageActivity{false});
  // Both changes come before the next frame. A layer that acted on the first one without looking
  // at the current state would close a page that is visible again.
  Scope<PageActivity>::provide(tab, PageActivity{true});
  h.clock.forceFrame();
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(h.navigator->current()->hasLocalHistory());
  Scope<PageActivity>::provide(tab, PageActivity{false});
  EXPECT_EQ(closed, 0);
  h.clock.forceFrame();
  EXPECT_EQ(closed, 1);  // one frame later
  // Closing by hiding also removes the history entry, so a later back action is not spent on a
  // layer that is gone.
  EXPECT_FALSE(h.navigator->current()->hasLocalHistory());
}

TEST(NavigatorTest, ARouteLeavingUnderAnotherForgetsItWhenItGoes) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  h.navigator->push(h.card(QStringLiteral("third")));
  h.settle();
  ASSERT_TRUE(h.navigator->pop());
  Route* second = h.navigator->current();
  // 96 ms into the third page's exit, so that it is still leaving when the second is popped and
  // the two motions overlap.
  for (int i = 0; i < 6; ++i) h.clock.pump(milliseconds(16));
  ASSERT_TRUE(h.navigator->pop());  // popped while the third is still leaving above it
  ASSERT_EQ(h.navigator->leavingCount(), 2);
  // The third goes first; the second, still moving, must not keep following it.
  for (int i = 0; i < 200 && h.navigator->leavingCount() == 2; ++i) h.clock.pump(milliseconds(8));
  // The loop stops after 200 frames of 8 ms, so a route that never goes fails here instead of
  // hanging the test.
  ASSERT_EQ(h.navigator->leavingCount(), 1);
  // The second route is the one still leaving, so its pointer is valid. A link kept here would
  // refer to a route that has already gone.
  EXPECT_EQ(second->next(), nullptr);
  h.settle();
  EXPECT_EQ(h.navigator->leavingCount(), 0);
}

// A press right after a pop, while the page is still moving out, is the user's press on the
// page under it: the leaving page takes no pointer input.
TEST(NavigatorTest, APressWhileAPageLeavesReachesThePageUnderIt) {
  NavHarness h;
  Route* home = h.navigator->current();
  auto* homeButton = h.host->findChild<QPushButton*>(QStringLiteral("home-button"));
  ASSERT_NE(homeButton, nullptr);
  const QPoint at = homeButton->mapTo(h.host.get(), homeButton->rect().center());
  // childAt() skips hidden widgets and those transparent for mouse events, so it finds the widget
  // a press at this point would reach. Anything inside the home route's box counts as home.
  const auto onHome = [&] {
    QWidget* hit = h.host->childAt(at);
    return hit && (hit == home->box() || home->box()->isAncestorOf(hit));
  };
  ASSERT_TRUE(onHome());
  h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  ASSERT_FALSE(onHome()) << "the second page covers the first";
  ASSERT_TRUE(h.navigator->pop());
  for (int i = 0; i < 4; ++i) h.clock.pump(milliseconds(16));
  // Without a page still on its way out, the check below would hold for the wrong reason.
  ASSERT_EQ(h.navigator->leavingCount(), 1);
  EXPECT_TRUE(onHome());
  h.settle();
  EXPECT_TRUE(onHome());
}

TEST(NavigatorTest, RouteFactsFollowTheMotion) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  QWidget* page = h.navigator->current()->page();
  EXPECT_TRUE(isRouteArriving(page));
  EXPECT_TRUE(isRouteMoving(page));
  // Asked during the motion, the future completes when the motion ends. Asked again at rest,
  // further down, it is already complete.
  RouteFuture<bool> settled = whenRouteSettled(page);
  EXPECT_FALSE(settled.isDone());
  h.settle();
  EXPECT_TRUE(settled.isDone());
  EXPECT_FALSE(isRouteArriving(page));
  EXPECT_TRUE(whenRouteSettled(page).isDone());
  ASSERT_EQ(routesCarrying(page).size(), 1u);
  EXPECT_EQ(routesCarrying(page)[0], h.navigator->current());
}


// A page that asks the route facts while its route builds and first shows it.
class AskingPage : public QWidget {
 public:
  // The parent is set before the questions are asked, so the route can be found through the widget
  // tree although its builder has not returned yet.
  explicit AskingPage(QWidget* parent) : QWidget(parent) {
    arrivingAtBuild = isRouteArriving(this);
    settled = whenRouteSettled(this);
  }
  bool arrivingAtBuild = false;
  // Empty until the first show event, then never overwritten, so a later show cannot hide what the
  // page was told the first time.
  std::optional<bool> arrivingAtShow;
  std::optional<RouteFuture<bool>> settled;

 protected:
  void showEvent(QShowEvent*) override {
    if (!arrivingAtShow) arrivingAtShow = isRouteArriving(this);
  }
};

TEST(NavigatorTest, APageBuiltBeforeItsPushStartsIsArriving) {
  NavHarness h;
  AskingPage* page = nullptr;
  h.navigator->push(std::make_unique<CardPageRoute>([&page](QWidget* parent) { return page = new AskingPage(parent); }));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->arrivingAtBuild);
  // No frame has been pumped yet, so the page is first shown within push() itself.
  ASSERT_TRUE(page->arrivingAtShow.has_value());
  EXPECT_TRUE(*page->arrivingAtShow);
  EXPECT_FALSE(page->settled->isDone());  // asked before the motion existed, it still waits for it
  h.clock.pump();
  EXPECT_FALSE(page->settled->isDone());
  h.settle();
  EXPECT_TRUE(page->settled->isDone());
  EXPECT_FALSE(isRouteArriving(page));
}

TEST(NavigatorTest, TheFirstPageIsNotArriving) {
  // Built by hand because the harness has already pushed a home page, and this test needs the
  // navigator's very first push. The clock is declared before the host and so outlives it and its
  // navigator.
  FakeFrameClock clock;
  FrameClockOverride override_(clock);
  QWidget host;
  setFrameClockOf(&host, &clock);
  auto* navigator = new Navigator(&host);
  AskingPage* page = nullptr;
  navigator->push(std::make_unique<CardPageRoute>([&page](QWidget* parent) { return page = new AskingPage(parent); }));
  EXPECT_FALSE(isRouteArriving(page));
  clock.pumpUntilIdle();
  EXPECT_TRUE(page->settled->isDone());
}
}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

// Routes moved to another navigator are the same routes: nothing is built again, their guards
// still decide the back action, and the caller gets the result from the new navigator. They go
// in above the route named, under what the target already had on top; a first route stays.
TEST(NavigatorTest, MovedRoutesKeepTheirPagesGuardsAndResults) {
  NavHarness h;
  auto* target = new Navigator(h.host.get());
  target->setGeometry(h.host->rect());
  target->show();
  target->push(h.card(QStringLiteral("target home")));
  target->push(h.card(QStringLiteral("target top")));
  RouteFuture<QVariant> first = h.navigator->push(h.card(QStringLiteral("first")));
  h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  // The pointers are noted before the move so that the checks afterwards compare identity, not
  // just the number of routes.
  Route* home = h.navigator->routeAt(0);
  Route* a = h.navigator->routeAt(1);
  Route* b = h.navigator->routeAt(2);
  Route* targetHome = target->routeAt(0);
  Route* targetTop = target->routeAt(1);
  bool holding = true;
  // The first function says whether the route may pop, so the guard blocks as long as holding is
  // true.
  Subscription guard = b->addPopScope(Route::PopScope{[&holding] { return !holding; }, {}});
  const int builds = h.builds;

  // Home is passed too but stays, being the first route of its navigator. The target goes from two
  // routes to four: its home, a, b, its old top.
  h.navigator->moveRoutes({home, a, b}, target, targetHome);
  EXPECT_EQ(h.navigator->depth(), 1) << "the first route stays";
  EXPECT_EQ(h.navigator->current(), home);
  ASSERT_EQ(target->depth(), 4);
  EXPECT_EQ(target->routeAt(1), a);
  EXPECT_EQ(target->routeAt(2), b);
  EXPECT_EQ(target->current(), targetTop);
  EXPECT_EQ(a->navigator(), target);
  EXPECT_TRUE(target->isAncestorOf(b->page()));
  EXPECT_EQ(h.builds, builds) << "nothing built again";
  h.settle();
  EXPECT_FALSE(b->box()->isVisible()) << "covered by the target's own top route";

  // Removing the target's old top uncovers b, which must become visible again in its new
  // navigator.
  target->pop();
  h.settle();
  EXPECT_TRUE(b->box()->isVisible());
  (void)target->maybePop();
  h.settle();
  EXPECT_EQ(target->current(), b) << "its guard still holds it";
  holding = false;
  (void)target->maybePop();
  h.settle();
  EXPECT_EQ(target->current(), a);
  EXPECT_FALSE(first.isDone());
  // The future came from the old navigator's push, yet popping through the target completes it:
  // the pending result travels with the route.
  target->pop(QStringLiteral("done"));
  ASSERT_TRUE(first.isDone());
  EXPECT_EQ(first.value().toString(), QStringLiteral("done"));
}

TEST(RouteChainTest, PagesInANestedNavigatorAreCarriedByTheOuterRoute) {
  navtest::NavHarness h;
  Navigator* inner = nullptr;
  h.navigator->push(std::make_unique<CardPageRoute>([&inner](QWidget* parent) {
    auto* sheet = new QWidget(parent);
    inner = new Navigator(sheet);
    inner->setNestedPages(true);
    inner->setGeometry(0, 0, 400, 300);
    return sheet;
  }));
  Route* outer = h.navigator->current();
  // The outer route comes to rest before the inner pushes, so the arrival reported later can only
  // come from the inner card.
  h.settle();
  inner->push(std::make_unique<RootPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  inner->push(h.card(QStringLiteral("sheet page")));
  QWidget* page = inner->current()->page();
  // The chain runs from the innermost route outward.
  const std::vector<Route*> chain = routesCarrying(page);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], inner->current());
  EXPECT_EQ(chain[1], outer);
  EXPECT_TRUE(isRouteArriving(page));
  int settled = 0;
  // The hook runs once, when the motion ends, and not at registration because the card is still
  // arriving.
  runWhenRouteSettled(page, [&]() { ++settled; });
  EXPECT_EQ(settled, 0);
  h.settle();
  EXPECT_EQ(settled, 1);
  EXPECT_FALSE(isRouteArriving(page));
  // The root page has no motion of its own but moves under a card.
  Route* root = inner->routeAt(0);
  EXPECT_EQ(root->transitionDuration(), Duration(0));
  EXPECT_FALSE(root->canDragBack());
  // Two frames into the card's exit the root is partway back. Its secondary value follows the card
  // above it, which is how a route with zero duration still moves.
  inner->pop();
  h.clock.pump();
  h.clock.pump();
  EXPECT_GT(root->secondaryValue(), 0.0);
  EXPECT_LT(root->secondaryValue(), 1.0);
}

TEST(RouteChainTest, AHookForAnAnchorThatWentIsNotRun) {
  navtest::NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  auto* anchor = new QWidget(h.navigator->current()->page());
  int settled = 0;
  runWhenRouteSettled(anchor, [&]() { ++settled; });
  // The hook is tied to its anchor's life: deleted during the motion, the anchor takes the pending
  // callback with it, which guards against calling into a dead widget.
  delete anchor;
  h.settle();
  EXPECT_EQ(settled, 0);
  runWhenRouteSettled(h.navigator->current()->page(), [&]() { ++settled; });
  EXPECT_EQ(settled, 1);  // at rest: at once
}

}  // namespace
}  // namespace orvia
