// The dock's bar and lens as real glass panes of a host over a coloured page.
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "orvia_ui/dock/dock_glass.h"
#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/tests/dock/dock_test_support.h"

namespace orvia {
namespace {

// A flat page colour beneath the glass. Tests change `colour` between renders to see whether the
// bar's pixels depend on what lies under it.
class DockGlassBackdrop : public QWidget {
 public:
  using QWidget::QWidget;
  QColor colour{220, 40, 40};

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// `host` is declared before `glass`, so members going in reverse order drop the panes first, while
// the dock they were made for still exists as a descendant of the host widget.
struct DockGlassRig {
  docktest::DockHost host{QSize(400, 120)};
  LiquidGlassHost* glassHost = nullptr;
  DockGlassBackdrop* backdrop = nullptr;
  NavigationDock* dock = nullptr;
  LiquidDockGlass glass;
  Duration time{0};

  DockGlassRig() {
    glassHost = new LiquidGlassHost(host.host.get());
    glassHost->setGeometry(0, 0, 400, 120);
    // Created before the dock under the same parent: Qt stacks later siblings on top, so the page
    // ends up under the bar.
    backdrop = new DockGlassBackdrop(glassHost);
    backdrop->setGeometry(0, 0, 400, 120);
    std::vector<NavigationDockDestination> destinations;
    for (const char* label : {"Home", "Proxies", "Rules"}) destinations.push_back({nullptr, QString::fromLatin1(label)});
    dock = new NavigationDock(std::move(destinations), 0, glassHost);
    dock->setGeometry(0, 0, 400, 120);
    // The panes are made for a dock that already exists, then handed back through the seam. The
    // rig keeps `glass` so that tests can ask the bar and lens panes what they last drew.
    glass = liquidDockGlass(dock);
    dock->setGlass(glass.seam);
    host.show();
  }
  // Renders synchronously, so `lastDrawn()` and the captures read afterwards describe this very
  // paint. The black fill matters because a new QImage starts with uninitialised pixels.
  QImage shot() {
    QImage image(host.host->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    host.host->render(&image);
    return image;
  }
  void pointer(PointerEvent::Type type, QPointF at) {
    dock->handlePointerEvent(PointerEvent{type, 7, PointerKind::touch, at, time});
  }
};

TEST(DockGlassTest, TheBarIsAGlassPaneOverThePage) {
  DockGlassRig rig;
  const QImage image = rig.shot();
  EXPECT_EQ(rig.glass.bar->lastDrawn(), LiquidGlassPane::Drawn::frostOverCapture);
  EXPECT_EQ(rig.glass.bar->rect(), rig.dock->barRect());
  // The page shows through the bar: another page colour gives another bar colour.
  const QPoint inside = rig.dock->barRect().toRect().topLeft() + QPoint(12, rig.dock->barRect().toRect().height() / 2);
  const QRgb overRed = image.pixel(inside);
  rig.backdrop->colour = QColor(40, 40, 220);
  rig.backdrop->update();
  const QRgb overBlue = rig.shot().pixel(inside);
  // Both channels are compared: a bar that merely got brighter would pass the blue check but fail
  // the red one.
  EXPECT_GT(qBlue(overBlue), qBlue(overRed) + 10);
  EXPECT_GT(qRed(overRed), qRed(overBlue) + 10);
  // At rest the lens holds nothing.
  EXPECT_FALSE(rig.glass.lens->holdsCapture());
}

TEST(DockGlassTest, TheLiftedLensSeesTheBarsGlass) {
  DockGlassRig rig;
  rig.shot();
  const DockLayout l = rig.dock->layout();
  const QPointF start(rig.dock->barRect().left() + 4 + l.inset + 0.5 * l.pitch, rig.dock->barRect().center().y());
  rig.pointer(PointerEvent::Type::down, start);
  // Drags 48 px in six moves of 8 px, advancing the event time and the frame clock by the same 16
  // ms so that pointer speed and animation agree.
  for (int i = 1; i <= 6; ++i) {
    rig.pointer(PointerEvent::Type::move, start + QPointF(i * 8, 0));
    rig.time += milliseconds(16);
    rig.host.clock.pump(milliseconds(16));
  }
  // The finger stays down and still for 20 more frames, which gives the lift time to build before
  // it is asserted.
  rig.host.frames(20);
  ASSERT_GT(rig.dock->lift(), 0.5);
  rig.shot();
  EXPECT_EQ(rig.glass.lens->lastDrawn(), LiquidGlassPane::Drawn::frostOverCapture);
  // The lens is held in the bar's area and its capture shows the bar's glass.
  const auto& beneath = rig.glass.lens->capture().beneath;
  // Exactly one pane lies beneath the lens. The relation runs one way: the bar's own capture,
  // checked below, lists nothing beneath it.
  ASSERT_EQ(beneath.size(), 1u);
  EXPECT_EQ(beneath.front().first, rig.glass.bar.get());
  EXPECT_TRUE(rig.glass.lens->capture().hold.has_value());
  EXPECT_TRUE(rig.glass.bar->capture().beneath.empty());
  // Frame after frame the lifted lens stays a glass pane over the bar.
  for (int i = 0; i < 3; ++i) {
    rig.host.frames(1);
    // `repaint()` paints at once instead of queueing like `update()`, so the pane's state can be
    // read on the next line.
    rig.dock->repaint();
    EXPECT_TRUE(rig.glass.lens->holdsCapture());
    EXPECT_EQ(rig.glass.lens->lastDrawn(), LiquidGlassPane::Drawn::frostOverCapture);
  }
  // Dropped: the next frame without the lens lets go of its capture.
  rig.pointer(PointerEvent::Type::up, start + QPointF(48, 0));
  rig.host.settle();
  rig.dock->repaint();
  rig.dock->repaint();
  EXPECT_EQ(rig.dock->lift(), 0);
  EXPECT_FALSE(rig.glass.lens->holdsCapture());
}

// Without an owner's seam the dock follows the nearest glass scope, and an owner's choice wins.
TEST(DockGlassTest, TheDockFollowsTheGlassScopeUnlessGivenItsOwn) {
  docktest::DockHost host{QSize(400, 120)};
  // Provided on the root widget, an ancestor of the dock; this dock gets no `setGlass` call until
  // the end of the test.
  LiquidGlassScope::provide(host.host.get(), true, LiquidGlassQuality::ultra);
  auto* glassHost = new LiquidGlassHost(host.host.get());
  glassHost->setGeometry(0, 0, 400, 120);
  auto* backdrop = new DockGlassBackdrop(glassHost);
  backdrop->setGeometry(0, 0, 400, 120);
  auto* dock = new NavigationDock({{nullptr, QStringLiteral("Home")}, {nullptr, QStringLiteral("Rules")}}, 1, glassHost);
  dock->setGeometry(0, 0, 400, 120);
  host.show();
  const QPoint inside = dock->barRect().toRect().topLeft() + QPoint(12, dock->barRect().toRect().height() / 2);
  auto barPixelOver = [&](QColor page) {
    backdrop->colour = page;
    backdrop->update();
    QImage image(host.host->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    host.host->render(&image);
    return image.pixel(inside);
  };
  // Each call sets its own page colour before rendering, so the unspecified order in which the two
  // operands are evaluated does not change the result.
  auto pageShowsThrough = [&] {
    return qBlue(barPixelOver(QColor(40, 40, 220))) > qBlue(barPixelOver(QColor(220, 40, 40))) + 10;
  };

  EXPECT_TRUE(dock->showsGlass());
  EXPECT_TRUE(pageShowsThrough());
  LiquidGlassScope::provide(host.host.get(), false, LiquidGlassQuality::ultra);
  EXPECT_FALSE(dock->showsGlass());
  // Exact equality: with the scope's glass off, the sampled pixel carries no trace of the page
  // colour.
  EXPECT_EQ(barPixelOver(QColor(40, 40, 220)), barPixelOver(QColor(220, 40, 40)));
  LiquidGlassScope::provide(host.host.get(), true, LiquidGlassQuality::standard);
  EXPECT_TRUE(dock->showsGlass());
  // An explicit nullopt is itself a choice and means no glass, unlike never calling `setGlass`.
  // The scope changes once more afterwards, so a dock still following it would show glass here.
  dock->setGlass(std::nullopt);
  LiquidGlassScope::provide(host.host.get(), true, LiquidGlassQuality::ultra);
  EXPECT_FALSE(dock->showsGlass());
  EXPECT_FALSE(pageShowsThrough());
}

}  // namespace
}  // namespace orvia
