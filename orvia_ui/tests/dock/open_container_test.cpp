// The container transform: frame numbers of opening, closing, cut closings, drags and their
// release rule, then a zoom container opened, closed and dragged away on a fake clock.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "orvia_ui/containers/open_container.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/surfaces/shadow.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

// The frame is laid out in the page's own scale and then shrunk. With k = 300 / 400 = 0.75 the row
// is 60 / 0.75 = 80 high in that scale, and the scale halfway is 350 / 400 = 0.875, so the height
// is 440 × 0.875 = 385.
TEST(ContainerFrameTest, OpeningGrowsTheWidthLinearlyInThePagesScale) {
  const QRectF row(50, 100, 300, 60);
  const QRectF page(0, 0, 400, 800);
  const ZoomFrame half = openingZoomFrame(row, page, 12, 0, 0.5);
  EXPECT_NEAR(half.rect.width(), 350, 1e-9);   // k = 0.75, s = 0.875
  EXPECT_NEAR(half.rect.height(), 385, 1e-9);  // lerp(80, 800, 0.5) × 0.875
  // The radius follows the same route: 12 / 0.75 = 16 in the page's scale, half gone at 0.5, then
  // × 0.875 gives 7 on screen. At the start 16 × 0.75 gives the row's own 12 back.
  EXPECT_NEAR(half.radius, 0.5 * 16 * 0.875, 1e-9);
  const ZoomFrame start = openingZoomFrame(row, page, 12, 0, 0);
  EXPECT_NEAR(start.rect.width(), 300, 1e-9);
  EXPECT_NEAR(start.rect.center().y(), row.center().y(), 1e-9);
  EXPECT_NEAR(start.shadowBlur, 3, 1e-9);
  EXPECT_NEAR(start.shadowDrop, -3, 1e-9);
  const ZoomFrame end = openingZoomFrame(row, page, 12, 0, 1);
  // Compared exactly, because a leftover fraction at the end would keep the card from covering the
  // page precisely.
  EXPECT_EQ(end.rect, page);
  EXPECT_NEAR(end.shadowBlur, 40, 1e-9);
  // A zero-width row opens along the closing interpolation.
  EXPECT_EQ(openingZoomFrame(QRectF(10, 10, 0, 0), page, 0, 0, 0.5).rect,
            closingZoomFrame(QRectF(10, 10, 0, 0), page, 0, 0, 0.5).rect);
}

// Opening and closing use different curves, so at the same progress their rectangles differ. A
// closing that starts at p0 adds that difference, weighted by progress / p0: the weight is 1 at
// the cut, which reproduces the opening frame, and 0 at the end, which leaves the plain closing
// frame on the row.
TEST(ContainerFrameTest, ClosingCutShortContinuesWithoutAJumpAndEndsOnTheRow) {
  const QRectF row(50, 100, 300, 60);
  const QRectF page(0, 0, 400, 800);
  const double p0 = 0.4;
  const ZoomFrame closing = closingZoomFrame(row, page, 12, 0, p0);
  const ZoomFrame opening = openingZoomFrame(row, page, 12, 0, p0);
  // The ratio is spelled out to show the weight at the moment of the cut, where progress still
  // equals p0.
  const ZoomFrame atCut = closing.movedBy(closing, opening, p0 / p0);
  EXPECT_NEAR(QLineF(atCut.rect.topLeft(), opening.rect.topLeft()).length(), 0, 1e-9);
  EXPECT_NEAR(QLineF(atCut.rect.bottomRight(), opening.rect.bottomRight()).length(), 0, 1e-9);
  const ZoomFrame zero = closingZoomFrame(row, page, 12, 0, 0);
  const ZoomFrame atEnd = zero.movedBy(closing, opening, 0);
  // With weight 0 nothing may remain of the correction, so the row is matched exactly.
  EXPECT_EQ(atEnd.rect, row);
  EXPECT_DOUBLE_EQ(atEnd.radius, 12);
  // Overshoot below 0 moves the rectangle but not the corners.
  EXPECT_DOUBLE_EQ(closingZoomFrame(row, page, 12, 0, -0.05).radius, 12);
}

TEST(ContainerFrameTest, OpacitiesFadeThroughWithoutOverlap) {
  struct Case {
    double v;
    bool completed;
    double open, closed;
  } cases[] = {{0, false, 0, 1},   {0.15, false, 0, 0.5}, {0.3, false, 0, 0}, {0.55, false, 0.5, 0},
               {0.8, false, 1, 0}, {1, false, 1, 0},      {1, true, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(containerOpenOpacity(c.v, c.completed), c.open, 1e-12) << c.v;
    EXPECT_NEAR(containerClosedOpacity(c.v, c.completed), c.closed, 1e-12) << c.v;
  }
  // Never both at once: the row's text and the page's are not ghosted over each other.
  for (double v = 0; v <= 1.0; v += 0.01) {
    // The smaller of the two must be exactly 0, so both functions have to clamp rather than
    // approach zero.
    EXPECT_EQ(std::min(containerOpenOpacity(v, false), containerClosedOpacity(v, false)), 0.0) << v;
  }
}

TEST(ContainerFrameTest, DragShrinksAboutItsStartAndReleasesByDistancePlusSpeed) {
  const QSizeF size(400, 800);
  const QPointF origin(100, 200);
  // 60 % of the extent along the axis: 60 % of the size about the drag's start.
  const DraggedTransform t = containerDraggedTransform(size, QPointF(0, 480), origin, DragAxis::vertical, false);
  EXPECT_NEAR(t.scale, 0.6, 1e-12);
  // Progress is measured against 60 percent of the height, not all of it: 480 / (0.6 × 800) = 1.
  EXPECT_NEAR(containerDragProgress(QPointF(0, 480), DragAxis::vertical, size), 1.0, 1e-12);
  // The start point stays under the finger.
  const QRectF r = draggedZoomFrame(size, t).rect;
  // Traced: the start point moves to (100, 680) and lies 0.6 × (100, 200) = (60, 120) inside the
  // shrunken card, so the top left corner has to be (40, 560).
  const QPointF underFinger = r.topLeft() + (origin)*t.scale;
  EXPECT_NEAR(QLineF(underFinger, origin + QPointF(0, 480)).length(), 0, 1e-9);
  struct Case {
    double offset, velocity;
    bool pops;
  } cases[] = {{140, 100, true}, {120, 200, false}, {150, 0, true}, {200, -600, false}};
  for (const auto& c : cases) {
    // Offset plus a tenth of the velocity, held against 150, fits all four rows: 150 pops, 140
    // does not, 150 pops, and 200 - 60 = 140 does not. So a fast flick back keeps the page open
    // even after a long drag.
    EXPECT_EQ(containerDragPops(QPointF(0, c.offset), QPointF(0, c.velocity), DragAxis::vertical), c.pops) << c.offset;
  }
  // Against the dismiss direction and across it: rubber-banded, never beyond the width.
  const QPointF against = containerDragTarget(QPointF(9000, -5000), DragAxis::vertical, size);
  EXPECT_LT(against.y(), 0);
  // Even a pull of 5000 the wrong way stays within half the height, and 9000 sideways stays within
  // the width.
  EXPECT_GT(against.y(), -400);
  EXPECT_GT(against.x(), 0);
  EXPECT_LT(against.x(), 400);
  // Along the dismiss direction the card follows the finger one to one up to 0.6 × 800 = 480;
  // beyond that it lags behind, as 700 shows.
  EXPECT_DOUBLE_EQ(containerDragTarget(QPointF(0, 300), DragAxis::vertical, size).y(), 300);  // free up to 480
  EXPECT_LT(containerDragTarget(QPointF(0, 700), DragAxis::vertical, size).y(), 700);
}

// The target comes from a callback instead of a fixed value, so the chase can follow a row that
// moves. Here it stays put at scale 300 / 400 = 0.75 and centre (200, 130), while the card starts
// at 0.7 and (200, 600), still moving down.
TEST(ContainerFrameTest, DismissChaseEndsOnTheTarget) {
  const QRectF row(50, 100, 300, 60);
  const QSizeF size(400, 800);
  ContainerDragDismiss dismiss(
      0.9,
      [&](double) { return DraggedTransform{row.width() / size.width(), row.center()}; },
      DraggedTransform{0.7, QPointF(200, 600)}, -0.5, QPointF(0, 300));
  double t = 0;
  while (!dismiss.isDone(t) && t < 5) t += 1.0 / 60;
  // Tells a chase that settled from one that merely ran into the loop's five second cap.
  EXPECT_LT(t, 5);
  // x takes the time, scale and centre do not, so x is read first and the other two after it.
  EXPECT_NEAR(dismiss.x(t), 0, 1e-3);
  EXPECT_NEAR(dismiss.scale(), 0.75, 1e-3);
  EXPECT_NEAR(QLineF(dismiss.centre(), row.center()).length(), 0, 0.05);
}

// A page with one zoom container row at (20, 100), 300 × 60.
struct ContainerRig {
  // Declared first and so destroyed last: the container and its widgets live in this harness's
  // tree, and their callbacks point back into the rig.
  navtest::NavHarness nav;
  // The widgets belong to their Qt parents and can vanish with a route. QPointer turns null then,
  // so a test can check it instead of reading a dangling pointer.
  QPointer<OpenContainer> container;
  QPointer<QLabel> row;
  QPointer<QWidget> openPage;
  std::vector<QVariant> results;

  ContainerRig() {
    nav.navigator->push(std::make_unique<CardPageRoute>([this](QWidget* parent) {
      auto* page = new QWidget(parent);
      container = new OpenContainer(
          [this](QWidget* p, std::function<void()>) {
            row = new QLabel(QStringLiteral("row"), p);
            return row.data();
          },
          [this](QWidget* p, std::function<void(QVariant)> close) {
            openPage = new QWidget(p);
            openPage->setProperty("close", QVariant::fromValue<void*>(nullptr));
            // closeWith stays empty until the container builds its open page, so a test may call
            // it only after opening.
            closeWith = std::move(close);
            return openPage.data();
          },
          OpenContainerTransition::zoom, page);
      container->setGeometry(20, 100, 300, 60);
      container->setClosedRadius(12);
      container->setOnResult([this](const QVariant& v) { results.push_back(v); });
      return page;
    }));
    nav.settle();
  }
  std::function<void(QVariant)> closeWith;
  // Null before the container is opened and again once it has closed, so tests fetch the pointer
  // after open and ask the container, not the old pointer, at the end.
  ContainerRoute* route() const { return container ? container->route() : nullptr; }
  // Sends one left button event to the open page, with the position given in the coordinates of
  // the route's box. Both the route and the open page must exist.
  void mouse(QEvent::Type type, QPointF at, quint64 ms) {
    // Positions on screen: the page itself may sit on an off-screen stage while it moves.
    QWidget* target = openPage;
    // Going through global coordinates keeps the finger's path steady while the page under it
    // moves and shrinks; positions taken from the page itself would shift with it.
    const QPointF global = route()->box()->mapToGlobal(at);
    const QPointF local = target->mapFromGlobal(global);
    // Qt's convention: a move names no button but lists the left one as held, while a release
    // names the left one and lists none as held.
    QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Callers advance this time by the same amount as the fake clock, so that drag speed does not
    // depend on how fast the test runs.
    e.setTimestamp(ms);
    QApplication::sendEvent(target, &e);
  }
};

TEST(OpenContainerTest, OpensIntoThePageAndClosesBackIntoItsPlace) {
  ContainerRig rig;
  rig.container->open();
  rig.nav.clock.pump();
  rig.nav.clock.pump();
  ContainerRoute* route = rig.route();
  ASSERT_NE(route, nullptr);
  EXPECT_TRUE(rig.container->holdsPlaceholder());  // the row's widget moved into the route
  ASSERT_TRUE(route->closedRect().has_value());
  EXPECT_EQ(*route->closedRect(), QRectF(20, 100, 300, 60));
  EXPECT_TRUE(route->frame().has_value());
  rig.nav.settle();
  EXPECT_TRUE(route->animation().isCompleted());
  EXPECT_FALSE(route->frame().has_value());  // settled open: the page is live
  EXPECT_EQ(route->openOpacity(), 1.0);
  EXPECT_EQ(route->closedOpacity(), 0.0);

  // The value passed here must travel through the route to the container's result callback, where
  // it is checked at the end.
  rig.closeWith(QVariant(7));
  rig.nav.clock.pump();
  ASSERT_TRUE(route->frame().has_value());
  // Close to the end, the frame shrinks onto the row's place.
  for (int i = 0; i < 200 && route->animation().value() > 0.02; ++i) rig.nav.clock.pump();
  // The loop stops at 0.02 rather than at the end, because a finished closing leaves no route to
  // take a frame from.
  const auto nearEnd = route->frame();
  ASSERT_TRUE(nearEnd.has_value());
  EXPECT_NEAR(nearEnd->rect.left(), 20, 12);
  EXPECT_NEAR(nearEnd->rect.width(), 300, 25);
  rig.nav.settle();
  // The local route pointer is not used after this settle; only the container is asked.
  EXPECT_EQ(rig.container->route(), nullptr);
  EXPECT_FALSE(rig.container->holdsPlaceholder());
  // The widget is handed back, not built anew: it has to sit in the container again, visible and
  // filling it.
  EXPECT_EQ(rig.row->parentWidget(), rig.container.data());
  EXPECT_TRUE(rig.row->isVisibleTo(rig.container));
  EXPECT_EQ(rig.row->geometry(), rig.container->rect());
  ASSERT_EQ(rig.results.size(), 1u);
  EXPECT_EQ(rig.results[0].toInt(), 7);
}

// Half-way open, the moving card's shadow comes from the cached painter: painting the same
// frame again blits it, and it darkens what lies just below the card.
TEST(OpenContainerTest, TheMovingCardsShadowIsBlurredOnceForAFrame) {
  ContainerRig rig;
  rig.container->open();
  // The route may not exist in the first frames, so the loop tests for null before it reads the
  // animation, and gives up after 200 frames.
  for (int i = 0; i < 200 && (!rig.route() || rig.route()->animation().value() < 0.4); ++i) rig.nav.clock.pump();
  ContainerRoute* route = rig.route();
  ASSERT_NE(route, nullptr);
  ASSERT_TRUE(route->frame().has_value());
  const ZoomFrame f = *route->frame();
  auto shot = [&] {
    QImage canvas(route->box()->size(), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.drawImage(0, 0, route->box()->grab().toImage());
    return canvas;
  };
  clearBlurredShapeCache();
  // Taken after the clearing and used only as a difference, so shadows rendered earlier do not
  // count.
  const int start = blurredShapeRenderCount();
  const QImage first = shot();
  EXPECT_EQ(blurredShapeRenderCount() - start, 1);
  EXPECT_EQ(shot(), first);
  EXPECT_EQ(blurredShapeRenderCount() - start, 1) << "the same frame again: a blit";
  const QRectF drop = f.rect.translated(0, f.shadowDrop);
  // The middle of the lower edge is sampled, away from the rounded corners.
  const int x = int(drop.center().x());
  ASSERT_LT(int(drop.bottom()) + 2, first.height());
  // Unshaded canvas reads 255, so a value under 235 can only come from something painted below the
  // card.
  const int justBelow = qRed(first.pixel(x, int(drop.bottom()) + 2));
  EXPECT_LT(justBelow, 235);
  // Twice the blur below a tall card may lie outside the image, so the fading is checked only
  // where there is a pixel to read.
  if (drop.bottom() + 2 * f.shadowBlur < first.height()) {
    EXPECT_GT(qRed(first.pixel(x, int(drop.bottom() + 2 * f.shadowBlur))), justBelow) << "fading away from the card";
  }
}

// The row's list moved while the page was open: closing measures again and ends on the new place.
TEST(OpenContainerTest, ClosesIntoTheRowsNewPlace) {
  ContainerRig rig;
  rig.container->open();
  rig.nav.settle();
  ContainerRoute* route = rig.route();
  ASSERT_NE(route, nullptr);
  // The container moves while it holds only the placeholder; the row itself is in the route at
  // this time.
  rig.container->move(20, 300);
  rig.closeWith(QVariant());
  rig.nav.clock.pump();
  rig.nav.clock.pump();
  ASSERT_TRUE(route->closedRect().has_value());
  EXPECT_EQ(*route->closedRect(), QRectF(20, 300, 300, 60));
  for (int i = 0; i < 200 && route->animation().value() > 0.02; ++i) rig.nav.clock.pump();
  const auto nearEnd = route->frame();
  ASSERT_TRUE(nearEnd.has_value());
  // The old place had its top at 100, far outside this tolerance, so a stale measurement fails
  // here.
  EXPECT_NEAR(nearEnd->rect.top(), 300, 20);
  rig.nav.settle();
  EXPECT_FALSE(rig.container->holdsPlaceholder());
  EXPECT_EQ(rig.row->parentWidget(), rig.container.data());
}

TEST(OpenContainerTest, ShortDragSpringsBackLongDragDismissesIntoTheRow) {
  ContainerRig rig;
  rig.container->open();
  rig.nav.settle();
  ContainerRoute* route = rig.route();
  ASSERT_NE(route, nullptr);
  ASSERT_TRUE(rig.openPage);

  // 60 px down, slowly: springs back open.
  quint64 ms = 1000;
  rig.mouse(QEvent::MouseButtonPress, QPointF(200, 300), ms);
  for (int i = 1; i <= 6; ++i) {
    ms += 100;
    rig.mouse(QEvent::MouseMove, QPointF(200, 300 + 10 * i), ms);
    rig.nav.clock.pump(milliseconds(100));
  }
  EXPECT_TRUE(route->dragging());
  EXPECT_EQ(route->dragAxis(), DragAxis::vertical);
  const auto dragged = route->frame();
  ASSERT_TRUE(dragged.has_value());
  EXPECT_LT(dragged->rect.width(), 400);  // shrinks as it travels
  // The pause lets the finger come to rest, so 60 px alone decides, well short of the 150 that
  // pops at zero speed.
  ms += 300;
  rig.nav.clock.pump(milliseconds(300));
  rig.mouse(QEvent::MouseButtonRelease, QPointF(200, 360), ms);
  rig.nav.settle();
  EXPECT_FALSE(route->dragging());
  EXPECT_TRUE(route->animation().isCompleted());
  EXPECT_EQ(rig.nav.navigator->current(), route);

  // 250 px down: dismisses into the row.
  rig.mouse(QEvent::MouseButtonPress, QPointF(200, 300), ms);
  for (int i = 1; i <= 10; ++i) {
    ms += 16;
    rig.mouse(QEvent::MouseMove, QPointF(200, 300 + 25 * i), ms);
    rig.nav.clock.pump(milliseconds(16));
  }
  rig.mouse(QEvent::MouseButtonRelease, QPointF(200, 550), ms);
  // Checked before any frame is pumped: the release itself must decide to dismiss.
  EXPECT_TRUE(route->dismissing());
  rig.nav.clock.pump();
  ASSERT_TRUE(route->frame().has_value());
  rig.nav.settle();
  EXPECT_EQ(rig.container->route(), nullptr);
  EXPECT_FALSE(rig.container->holdsPlaceholder());
  EXPECT_EQ(rig.row->parentWidget(), rig.container.data());
  // A dismissing drag reports a result too, and the drag that sprang back reported none, which
  // makes one in all.
  EXPECT_EQ(rig.results.size(), 1u);
}

// The page's drag away claims only a pan toward the end edge or down, and never a page that
// keeps its pop (a veto, or a local history entry the back action removes first).
TEST(OpenContainerTest, DragAwayTakesOnlyPansTowardTheEndOrDownOfAPageThatMayPop) {
  enum class Guard { none, veto, history };
  struct Case {
    const char* name;
    QPointF step;
    Guard guard;
    bool dismisses;
  } cases[] = {
      {"down", {0, 25}, Guard::none, true},
      {"toward the end", {25, 0}, Guard::none, true},
      {"up", {0, -25}, Guard::none, false},
      {"toward the start", {-25, 0}, Guard::none, false},
      {"down, pop vetoed", {0, 25}, Guard::veto, false},
      {"down, local history", {0, 25}, Guard::history, false},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case, since a dismissed page or a guard left behind would decide the
    // next one.
    ContainerRig rig;
    rig.container->open();
    rig.nav.settle();
    ContainerRoute* route = rig.route();
    ASSERT_NE(route, nullptr) << c.name;
    // Declared outside the condition so that it lasts until the drag of this case is over.
    Subscription veto;
    if (c.guard == Guard::veto) veto = route->addPopScope({.canPop = [] { return false; }, .onPopInvoked = {}});
    if (c.guard == Guard::history) route->addLocalHistoryEntry([] {});
    quint64 ms = 1000;
    const QPointF start(200, 300);
    rig.mouse(QEvent::MouseButtonPress, start, ms);
    for (int i = 1; i <= 10; ++i) {
      ms += 16;
      rig.mouse(QEvent::MouseMove, start + c.step * i, ms);
      rig.nav.clock.pump(milliseconds(16));
    }
    // Asked before the release, which ends the drag. Ten steps of 25 reach 250 px, so a refusal
    // comes from the direction or the guard and not from a short path.
    EXPECT_EQ(route->dragging(), c.dismisses) << c.name;
    rig.mouse(QEvent::MouseButtonRelease, start + c.step * 10, ms);
    rig.nav.settle();
    if (c.dismisses) {
      EXPECT_EQ(rig.container->route(), nullptr) << c.name;
      EXPECT_EQ(rig.results.size(), 1u) << c.name;
    } else {
      EXPECT_EQ(rig.nav.navigator->current(), route) << c.name;
      EXPECT_TRUE(route->animation().isCompleted()) << c.name;
      EXPECT_TRUE(rig.results.empty()) << c.name;
    }
  }
}

TEST(OpenContainerTest, ADraggedPageLiftsTheBarItemsAndTheRouteBelowUncoversItsOwn) {
  ContainerRig rig;
  rig.container->open();
  rig.nav.settle();
  ContainerRoute* route = rig.route();
  ASSERT_NE(route, nullptr);
  // The route below is the page the rig pushed; its bar items are driven by the drag of the route
  // above it.
  auto* below = dynamic_cast<CardPageRoute*>(route->previous());
  ASSERT_NE(below, nullptr);
  const BarItemState restingOpen = route->barItems();
  EXPECT_FALSE(restingOpen.lifted);
  EXPECT_FALSE(restingOpen.tracking.has_value());

  quint64 ms = 1000;
  const QPointF start(200, 300);
  rig.mouse(QEvent::MouseButtonPress, start, ms);
  const QSizeF size = route->box()->size();
  bool uncovered = false;
  for (int i = 1; i <= 14; ++i) {
    ms += 16;
    rig.mouse(QEvent::MouseMove, start + QPointF(0, 22) * i, ms);
    rig.nav.clock.pump(milliseconds(16));
    // The first moves may not yet be claimed as a drag. Should no move be claimed, the flag stays
    // false and the check after the loop fails.
    if (!route->dragging()) continue;
    const double p = containerDragProgress(route->dragOffset(), DragAxis::vertical, size);
    const BarItemState own = route->barItems();
    EXPECT_TRUE(own.lifted && own.moving && own.shown) << i;
    ASSERT_TRUE(own.tracking.has_value()) << i;
    // The page's own items are gone at p = 0.6, while those below start to show at 0.4. At p = 0.3
    // the values are 0.5 and 0, at p = 0.5 both are about 0.17.
    EXPECT_NEAR(*own.tracking, std::clamp(1 - p / 0.6, 0.0, 1.0), 1e-9) << i;
    const BarItemState under = below->barItems();
    EXPECT_TRUE(under.lifted) << i;
    ASSERT_TRUE(under.tracking.has_value()) << i;
    EXPECT_NEAR(*under.tracking, std::clamp((p - 0.4) / 0.6, 0.0, 1.0), 1e-9) << i;
    uncovered = uncovered || *under.tracking > 0;
  }
  EXPECT_TRUE(uncovered) << "the drag never went past 40 % of its reach";

  // Brought back near the start and held still, then let go: the page springs back open and
  // the bar items rest as before.
  for (int i = 0; i < 30; ++i) {
    ms += 16;
    // The path goes from 308 back to 30 in steps of 22 and arrives at i = 13. The last 17 moves
    // stay there, about 270 milliseconds, so no speed back or forth is left at the release.
    rig.mouse(QEvent::MouseMove, start + QPointF(0, std::max(30, 308 - 22 * i)), ms);
    rig.nav.clock.pump(milliseconds(16));
  }
  rig.mouse(QEvent::MouseButtonRelease, start + QPointF(0, 30), ms);
  rig.nav.settle();
  ASSERT_EQ(rig.container->route(), route);
  EXPECT_TRUE(route->animation().isCompleted());
  // Compared as a whole state, so a lift or tracking value left over from the drag shows up.
  EXPECT_EQ(route->barItems(), restingOpen);
  EXPECT_FALSE(below->barItems().tracking.has_value());
}

}  // namespace
}  // namespace orvia
