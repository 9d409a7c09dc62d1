// The dock widget on a fake frame clock: taps, drags that the lens follows, flings that settle
// on the nearest slot, cancels, hover lean, and the margin that swallows presses.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/tests/dock/dock_test_support.h"

namespace orvia {
namespace {

// Acts as the dock's owner: a reported choice is recorded in `chosen` and written back as the
// selected index.
struct DockRig {
  docktest::DockHost host{QSize(400, 120)};
  NavigationDock* dock = nullptr;
  std::vector<int> chosen;
  Duration time{0};

  DockRig() {
    std::vector<NavigationDockDestination> destinations;
    for (const char* label : {"Home", "Proxies", "Rules", "Settings"}) {
      destinations.push_back({nullptr, QString::fromLatin1(label)});
    }
    dock = new NavigationDock(std::move(destinations), 0, host.host.get());
    dock->setGeometry(0, 0, 400, 120);
    // The write-back lets the lens settle on the chosen slot. `chosen` holds what the dock
    // reported, so a `setSelectedIndex` made by a test itself leaves no entry there.
    dock->setOnDestinationSelected([this](int i) {
      chosen.push_back(i);
      dock->setSelectedIndex(i);
    });
    host.show();
  }
  // The centre of slot i in dock coordinates (bar 358 wide at x 21, pitch 85.5, inset 4).
  QPointF slotCentre(int i) const {
    // Bar edge, 4 px of bar padding, layout inset, then whole and half pitches. Slot 2: 21 + 4 + 4
    // + 2.5 × 85.5 = 242.75, at y 8 + 31 = 39.
    const DockLayout l = dock->layout();
    return QPointF(dock->barRect().left() + 4 + l.inset + (i + 0.5) * l.pitch, dock->barRect().center().y());
  }
  // Events go straight to the dock with the fixed pointer id 7, stamped with the rig's own `time`
  // and not with a real clock.
  void pointer(PointerEvent::Type type, QPointF at) {
    dock->handlePointerEvent(PointerEvent{type, 7, PointerKind::touch, at, time});
  }
  // Moves the event time and the frame clock together. Pumping the clock alone leaves later
  // pointer events with stale timestamps, which would distort the release speed.
  void step(Duration dt) {
    time += dt;
    host.clock.pump(dt);
  }
};

TEST(NavigationDockTest, GeometryOfTheBarInItsDock) {
  DockRig rig;
  EXPECT_DOUBLE_EQ(rig.dock->barRect().width(), 358);  // 400 − 2 × 21, under the 360 cap
  EXPECT_DOUBLE_EQ(rig.dock->barRect().top(), 8);
  EXPECT_DOUBLE_EQ(rig.dock->barRect().height(), 62);
  const DockLayout l = rig.dock->layout();
  // The inner width is 358 − 8 = 350; less an inset of 4 at both ends, four slots share 342, or
  // 85.5 apiece. The lens is 8 px wider than the pitch.
  EXPECT_DOUBLE_EQ(l.pitch, 85.5);
  EXPECT_DOUBLE_EQ(l.lens, 93.5);
  // At rest the lens sits on the selected slot, as tall as the content.
  EXPECT_EQ(rig.dock->lensRect(), QRectF(4 + 42.75 - 46.75, 0, 93.5, 54));
  // A padding below the minimum margin is replaced by it, not added to it: 5 still gives 21, so
  // the height is 91.
  rig.dock->setBottomPadding(5);
  EXPECT_EQ(rig.dock->sizeHint().height(), 62 + 8 + 21);
}

// The release comes after a single 16 ms frame, long before the lens is up, so the drop has to
// wait for the lift to reach 0.975.
TEST(NavigationDockTest, TapLiftsFullyBeforeDroppingAndCommits) {
  DockRig rig;
  rig.pointer(PointerEvent::Type::down, rig.slotCentre(2));
  rig.step(milliseconds(16));
  rig.pointer(PointerEvent::Type::up, rig.slotCentre(2));
  // Checked straight after the release: the choice is reported then, without waiting for the
  // animation.
  EXPECT_EQ(rig.chosen, std::vector<int>{2});
  double maxLift = 0;
  bool droppedEarly = false;
  // The cap of 200 frames, 3.2 s, makes a motion that never ends fail the checks below instead of
  // hanging the test.
  for (int i = 0; i < 200 && rig.dock->isMoving(); ++i) {
    const double before = rig.dock->lift();
    rig.step(milliseconds(16));
    maxLift = std::max(maxLift, rig.dock->lift());
    // `maxLift` already includes this frame, so a fall is flagged when no frame so far has reached
    // 0.975.
    if (rig.dock->lift() < before && maxLift < 0.975) droppedEarly = true;
  }
  EXPECT_FALSE(droppedEarly);
  EXPECT_GE(maxLift, 0.975);
  EXPECT_DOUBLE_EQ(rig.dock->lens(), 2);
  EXPECT_DOUBLE_EQ(rig.dock->lift(), 0);
  EXPECT_DOUBLE_EQ(rig.dock->swell(), 0);
}

TEST(NavigationDockTest, ReleaseOnTheSelectedSlotReportsNothingButActivationDoes) {
  DockRig rig;
  rig.pointer(PointerEvent::Type::down, rig.slotCentre(0));
  rig.pointer(PointerEvent::Type::up, rig.slotCentre(0));
  EXPECT_TRUE(rig.chosen.empty());
  // Unlike a release on the same slot, `activate` reports a destination that is already selected.
  rig.dock->activate(0);
  EXPECT_EQ(rig.chosen, std::vector<int>{0});
}

TEST(NavigationDockTest, LensFollowsADragAndAFlingSettlesOneSlotOn) {
  DockRig rig;
  const QPointF start = rig.slotCentre(0);
  rig.pointer(PointerEvent::Type::down, start);
  // Slide to slot 2's centre, 10 px per frame.
  const double distance = rig.slotCentre(2).x() - start.x();
  // The way is 2 × 85.5 = 171 px: seventeen moves of 10 px and, through the `min`, a last one of 1
  // px that ends exactly on the slot's centre.
  double x = start.x();
  while (x < start.x() + distance) {
    x = std::min(x + 10, start.x() + distance);
    rig.pointer(PointerEvent::Type::move, QPointF(x, start.y()));
    rig.step(milliseconds(16));
  }
  EXPECT_TRUE(rig.dock->dragging());
  EXPECT_EQ(rig.dock->pointed(), 2);
  rig.host.frames(20);
  // `frames(20)` moves the clock but not `time`, so 20 × 16 ms are added by hand before more
  // events are stamped.
  rig.time += milliseconds(320);
  EXPECT_NEAR(rig.dock->lens(), 2.0, 0.02);  // the lens sits under the finger
  EXPECT_NEAR(rig.dock->lift(), 1.0, 0.01);
  EXPECT_TRUE(rig.chosen.empty());           // nothing is chosen before the release

  // A quick throw toward the end: 40 px per 8 ms, released at once.
  for (int i = 0; i < 3; ++i) {
    // Three moves carry the finger from 242.75 to 362.75 at 5000 px/s. Slot 3 is centred at
    // 328.25, so the finger is already over the last slot when it lets go, and the fling has no
    // further slot to move to.
    x += 40;
    rig.pointer(PointerEvent::Type::move, QPointF(x, start.y()));
    rig.step(milliseconds(8));
  }
  // Read while the finger is still down, when `pointed()` holds a value to dereference.
  const int pointedAtRelease = *rig.dock->pointed();
  rig.pointer(PointerEvent::Type::up, QPointF(x, start.y()));
  ASSERT_EQ(rig.chosen.size(), 1u);
  EXPECT_LE(rig.chosen[0], pointedAtRelease + 1);
  EXPECT_EQ(rig.chosen[0], 3);
  rig.host.settle();
  EXPECT_DOUBLE_EQ(rig.dock->lens(), 3);
  EXPECT_DOUBLE_EQ(rig.dock->lift(), 0);
  EXPECT_DOUBLE_EQ(rig.dock->stretch(), 0);
  EXPECT_DOUBLE_EQ(rig.dock->jelly(), 0);
}

TEST(NavigationDockTest, DragPastTheEndRubberBandsLensAndStretchesBar) {
  DockRig rig;
  const QPointF start = rig.slotCentre(3);
  // Selected and settled before the press, so the lens starts at rest on the last slot and what
  // follows comes from the drag alone.
  rig.dock->setSelectedIndex(3);
  rig.host.settle();
  rig.pointer(PointerEvent::Type::down, start);
  for (int i = 1; i <= 30; ++i) {
    // The finger ends 600 px past slot 3's centre, about seven pitches, yet the lens stays within
    // 0.35 of a slot beyond the end.
    rig.pointer(PointerEvent::Type::move, start + QPointF(i * 20, 0));
    rig.step(milliseconds(16));
  }
  rig.host.frames(30);
  EXPECT_GT(rig.dock->lens(), 3);
  EXPECT_LT(rig.dock->lens(), 3.35);
  EXPECT_GT(rig.dock->stretch(), 0);
  // The bar's stretch is bounded by its height: 0.21875 × 62 = 13.5625 px.
  EXPECT_LT(rig.dock->stretch(), 0.21875 * 62);
  rig.pointer(PointerEvent::Type::cancel, start);
  rig.host.settle();
  EXPECT_TRUE(rig.chosen.empty());  // a cancel never commits
  EXPECT_DOUBLE_EQ(rig.dock->lens(), 3);
  EXPECT_DOUBLE_EQ(rig.dock->stretch(), 0);
}

TEST(NavigationDockTest, SecondPointerAndCancelLeaveTheSelection) {
  DockRig rig;
  rig.pointer(PointerEvent::Type::down, rig.slotCentre(1));
  // Pointer 9 goes down on slot 3 while pointer 7 still holds slot 1. Neither its press nor its
  // release may move the pointed slot, end the first press or choose anything.
  rig.dock->handlePointerEvent(PointerEvent{PointerEvent::Type::down, 9, PointerKind::touch, rig.slotCentre(3), rig.time});
  EXPECT_EQ(rig.dock->pointed(), 1);
  rig.dock->handlePointerEvent(PointerEvent{PointerEvent::Type::up, 9, PointerKind::touch, rig.slotCentre(3), rig.time});
  EXPECT_EQ(rig.dock->pointed(), 1);  // other pointers are ignored
  rig.pointer(PointerEvent::Type::cancel, rig.slotCentre(1));
  rig.host.settle();
  EXPECT_TRUE(rig.chosen.empty());
  // The lens returns to the selected slot 0, not to slot 1 where the press was.
  EXPECT_DOUBLE_EQ(rig.dock->lens(), 0);
}

TEST(NavigationDockTest, HoverOverTheSelectedSlotLeansTheLensAndShowsNoPress) {
  DockRig rig;
  // 30 px is less than half a pitch, 42.75, so the pointer is still over slot 0.
  const QPointF at = rig.slotCentre(0) + QPointF(30, 0);
  // A move with no button held is a hover. It is sent as a real Qt event because the rig's
  // `pointer` helper sends touch.
  QMouseEvent move(QEvent::MouseMove, at, at, rig.dock->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(rig.dock, &move);
  rig.host.settle();
  // The offset in slots, about 0.351. The lens leans by a fifth of it, 0.070, and the parallax is
  // a tenth, 0.035.
  const double p = 30 / 85.5;
  EXPECT_NEAR(rig.dock->lens(), 0.2 * p, 1e-3);   // a fifth of the way toward the pointer
  EXPECT_NEAR(rig.dock->swell(), 0.4, 1e-3);     // hover swell
  EXPECT_NEAR(rig.dock->hoverShow(), 1.0, 1e-3);
  EXPECT_NEAR(rig.dock->parallax(0), 0.1 * p, 1e-3);
  EXPECT_EQ(rig.dock->cursor().shape(), Qt::PointingHandCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(rig.dock, &leave);
  rig.host.settle();
  // The cursor is unset, not replaced by an arrow, so the dock shows its parent's cursor again.
  EXPECT_FALSE(rig.dock->testAttribute(Qt::WA_SetCursor));
  EXPECT_DOUBLE_EQ(rig.dock->lens(), 0);
  EXPECT_DOUBLE_EQ(rig.dock->swell(), 0);
  EXPECT_DOUBLE_EQ(rig.dock->hoverShow(), 0);
}

TEST(NavigationDockTest, PressesInTheBottomMarginAreSwallowedAndSlopTakesNearMisses) {
  DockRig rig;
  // 5 px above the bar, over slot 1: the slop takes it.
  const QPointF above(rig.slotCentre(1).x(), rig.dock->barRect().top() - 5);
  // The point is at y 3, above the bar's top at 8 but within the 8 px slop. QTest sends it through
  // the dock's ordinary mouse handling.
  QTest::mousePress(rig.dock, Qt::LeftButton, Qt::NoModifier, above.toPoint());
  EXPECT_EQ(rig.dock->pointed(), 1);
  QTest::mouseRelease(rig.dock, Qt::LeftButton, Qt::NoModifier, above.toPoint());
  EXPECT_EQ(rig.chosen, std::vector<int>{1});
  // In the margin under the bar: accepted, but nothing happens.
  const QPoint margin(static_cast<int>(rig.slotCentre(2).x()), static_cast<int>(rig.dock->barRect().bottom() + 12));
  // The bar ends at y 70 and the slop at 78; the press at 82 is past both but still inside the 21
  // px margin, which ends at 91.
  QTest::mousePress(rig.dock, Qt::LeftButton, Qt::NoModifier, margin);
  EXPECT_FALSE(rig.dock->pointed().has_value());
  QTest::mouseRelease(rig.dock, Qt::LeftButton, Qt::NoModifier, margin);
  EXPECT_EQ(rig.chosen.size(), 1u);
}

// A label too long for its slot is ellipsised; a long press shows it whole, for a while after
// the release. A label that fits, or a press that turns into a drag, shows nothing.
TEST(NavigationDockTest, ALongPressShowsATruncatedLabelWhole) {
  DockRig rig;
  auto* dock = new NavigationDock({{nullptr, QStringLiteral("Home")},
                                   {nullptr, QStringLiteral("Subscriptions and rule providers")},
                                   {nullptr, QStringLiteral("Rules")},
                                   {nullptr, QStringLiteral("Settings")}},
                                  0, rig.host.host.get());
  dock->setGeometry(0, 0, 400, 120);
  // The host is already visible, and Qt does not show a child added to a visible parent by itself.
  dock->show();
  ASSERT_TRUE(dock->truncated(1));
  ASSERT_FALSE(dock->truncated(0));
  const DockLayout l = dock->layout();
  auto centre = [&](int i) {
    return QPointF(dock->barRect().left() + 4 + l.inset + (i + 0.5) * l.pitch, dock->barRect().center().y());
  };
  auto pointer = [&](PointerEvent::Type type, QPointF at) {
    dock->handlePointerEvent(PointerEvent{type, 3, PointerKind::touch, at, rig.time});
  };
  auto hold = [&](int ms) {
    // Rounds up to whole frames: `hold(400)` is 25 frames, 400 ms, and `hold(200)` is 13 frames,
    // 208 ms. The label must therefore appear between 400 and 608 ms, and vanish between 1008 and
    // 2016 ms after the release.
    for (int t = 0; t < ms; t += 16) rig.step(milliseconds(16));
  };

  pointer(PointerEvent::Type::down, centre(1));
  hold(400);
  EXPECT_FALSE(dock->labelTooltipShown(1));
  hold(200);
  EXPECT_TRUE(dock->labelTooltipShown(1));
  pointer(PointerEvent::Type::up, centre(1));
  hold(1000);
  EXPECT_TRUE(dock->labelTooltipShown(1));
  hold(1000);
  EXPECT_FALSE(dock->labelTooltipShown(1));
  rig.host.settle();

  pointer(PointerEvent::Type::down, centre(0));
  // 704 ms, longer than the hold that showed the truncated label, so the time is not what keeps
  // this one hidden.
  hold(700);
  EXPECT_FALSE(dock->labelTooltipShown(0));
  pointer(PointerEvent::Type::up, centre(0));
  rig.host.settle();

  pointer(PointerEvent::Type::down, centre(1));
  hold(100);
  // The move comes after 112 ms, before the label is due. At 30 px it is still over slot 1, so the
  // drag itself suppresses the label, not a change of slot.
  pointer(PointerEvent::Type::move, centre(1) + QPointF(30, 0));
  hold(700);
  EXPECT_FALSE(dock->labelTooltipShown(1));
  pointer(PointerEvent::Type::up, centre(1) + QPointF(30, 0));
  rig.host.settle();
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

// Pixels near `colour` in the box.
int inkIn(const QImage& image, const QRect& box, QColor colour) {
  int n = 0;
  // QRect's `bottom()` and `right()` are the last row and column inside the box, hence `<=`. The
  // box must lie within the image.
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The three channel differences are summed: a pixel off by 19 in each, 57 in all, counts,
      // while one off by 20 in each, 60, does not. Edge pixels blended far from the colour are
      // thus left out.
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 60) ++n;
    }
  }
  return n;
}

TEST(NavigationDockTest, OnlyTheSelectedDestinationShowsItsGlyphSolid) {
  docktest::DockHost host{QSize(400, 120)};
  std::vector<NavigationDockDestination> destinations;
  // All four destinations share one glyph, so a difference in ink comes from the selection and not
  // from the shape.
  for (const char* label : {"Home", "Proxies", "Rules", "Settings"}) destinations.push_back({Glyphs::clock().get(), QString::fromLatin1(label)});
  auto* dock = new NavigationDock(std::move(destinations), 0, host.host.get());
  dock->setGeometry(0, 0, 400, 120);
  host.show();
  host.clock.pumpUntilIdle();
  QImage image(dock->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  dock->render(&image);
  const DockLayout l = dock->layout();
  const double cy = dock->barRect().center().y();
  // A box 32 px wide around the slot's centre line, from 26 px above the bar's middle to 4 px
  // below it: rows 13 to 42 for a middle of 39.
  auto glyphBox = [&](int i) {
    const double cx = dock->barRect().left() + 4 + l.inset + (i + 0.5) * l.pitch;
    return QRect(int(cx - 16), int(cy - 26), 32, 30);
  };
  const ColorScheme scheme = colorSchemeOf(WidgetThemeContext(dock));
  // The solid clock face at 28 px covers about π · 10.3² px; its outline about half of that.
  const int solid = inkIn(image, glyphBox(0), scheme.primary.toQColor());
  // Slot 2 is far enough away that the resting lens, 93.5 px wide on slot 0, does not reach it.
  const int outlined = inkIn(image, glyphBox(2), scheme.onSurfaceVariant.toQColor());
  EXPECT_GT(solid, 250);
  // With 300 solid pixels the outline must stay under 200. The lower bound of 60 proves that the
  // outlined glyph was drawn at all, since a missing one would pass this check.
  EXPECT_LT(outlined, solid * 2 / 3);
  EXPECT_GT(outlined, 60);
}

}  // namespace
}  // namespace orvia
