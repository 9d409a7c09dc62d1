/*
 * Checks the glass widgets in two ways: by rendering a small window into an image and reading
 * pixels, and by comparing counters that tell when a host captured its backdrop or a pane profiled
 * its outline. Most tests start from GlassRig, which stacks a flat backdrop and one pane in a
 * host, so expected colours follow from plain alpha blending. Pixel tests use shot(), which
 * repaints the whole window. Tests that need an exact capture count show the window and flush
 * posted update requests instead, so that just the pending repaints run before the counter is
 * read.
 */
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "orvia_ui/glass/liquid_glass.h"

namespace orvia {
namespace {

// A flat backdrop of one colour that counts its paints.
class PaneBackdrop : public QWidget {
 public:
  PaneBackdrop(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {}
  // The update() only schedules a repaint. A test has to render, grab or flush the posted update
  // requests before the new colour reaches the host.
  void setColour(QColor c) {
    colour_ = c;
    update();
  }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), colour_);
  }

 private:
  QColor colour_;
};

// Switches off what would shift colours besides the tint, so a pixel is simply backdrop * (1 - a)
// + tint * a. Color takes alpha first, then red, green and blue from 0 to 1: Color{0.5, 0, 0, 0}
// is half opaque black and turns a red of 200 into 100.
LiquidGlassStyle flatGlass(Color tint) {
  LiquidGlassStyle s = LiquidGlassStyle::neutral();
  s.tint = tint;
  s.saturation = 1;
  s.brightness = 1;
  s.highlight = 0;
  s.shade = 0;
  return s;
}

// Host 300 × 200 over a flat backdrop, a pane of 120 × 40 at (90, 80).
struct GlassRig {
  // Owns the rest of the rig through Qt's parent chain. The raw pointers below are borrowed and
  // end with the window.
  QWidget window;
  LiquidGlassHost* host;
  PaneBackdrop* backdrop;
  QWidget* middle;  // where the pane lives (the host, a veil or a fade)
  LiquidGlass* pane;
  // Creation order matters: siblings stack in the order they are made, so the backdrop must come
  // before the pane to lie behind it. With withHost false the host stays in the tree but is
  // disabled, which makes the pane draw its plain frost.
  explicit GlassRig(QColor colour, bool withHost = true) {
    window.resize(300, 200);
    host = new LiquidGlassHost(&window);
    host->setGlassEnabled(withHost);
    host->setGeometry(0, 0, 300, 200);
    backdrop = new PaneBackdrop(host, colour);
    backdrop->setGeometry(0, 0, 300, 200);
    middle = host;
    pane = new LiquidGlass(host);
    pane->setGeometry(90, 80, 120, 40);
  }
  // Moves the pane into a new full-size W above the backdrop. The wrapper covers the host from (0,
  // 0), so the pane keeps its place at (90, 80) and tests can go on reading the same pixels.
  template <typename W>
  W* wrapPane() {
    auto* wrapper = new W(host);
    wrapper->setGeometry(0, 0, 300, 200);
    pane->setParent(wrapper);
    // setParent() moves a widget to (0, 0) of its new parent and hides it, so both the geometry
    // and the visibility have to be set again.
    pane->setGeometry(90, 80, 120, 40);
    pane->show();
    wrapper->show();
    middle = wrapper;
    return wrapper;
  }
  // Renders the whole window at dpr device pixels per logical pixel. The image is sized in device
  // pixels and told its ratio, so widgets still paint in logical coordinates: at dpr 2 the 300 ×
  // 200 window fills 600 × 400.
  QImage shot(int dpr) {
    QImage image(window.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    window.render(&image);
    return image;
  }
  // Takes logical coordinates. The pane's centre (150, 100), which is (90 + 60, 80 + 20), is read
  // at (300, 200) when dpr is 2.
  static QRgb at(const QImage& image, int dpr, double x, double y) {
    return image.pixel(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
  }
};

// The parameter is the device pixel ratio.
class GlassPixels : public ::testing::TestWithParam<int> {};

TEST_P(GlassPixels, PlainFrostTintIsTwentyPercentMoreOpaque) {
  const int dpr = GetParam();
  GlassRig rig(Qt::white, false);
  rig.pane->setGlassStyle(flatGlass(Color{0.54, 0, 0, 0}));
  const QImage image = rig.shot(dpr);
  EXPECT_EQ(rig.pane->lastDrawn(), LiquidGlass::Drawn::plainFrost);
  // 0.54 + 0.2 = 0.74 of black over white.
  EXPECT_NEAR(qRed(GlassRig::at(image, dpr, 150, 100)), std::lround(255 * 0.26), 2);
  // A tint of 0.9 is capped at 1.
  rig.pane->setGlassStyle(flatGlass(Color{0.9, 0, 0, 0}));
  EXPECT_EQ(qRed(GlassRig::at(rig.shot(dpr), dpr, 150, 100)), 0);
}

TEST_P(GlassPixels, FrostOverCaptureKeepsTheTintAndTheBackdropColour) {
  const int dpr = GetParam();
  GlassRig rig(QColor(200, 100, 40));
  rig.pane->setGlassStyle(flatGlass(Color{0.5, 0, 0, 0}));
  const QImage image = rig.shot(dpr);
  EXPECT_EQ(rig.pane->lastDrawn(), LiquidGlass::Drawn::frostOverCapture);
  const QRgb centre = GlassRig::at(image, dpr, 150, 100);
  // Half of black over (200, 100, 40) leaves (100, 50, 20). Blurring a flat backdrop does not
  // change its colour, so a small tolerance for rounding is enough.
  EXPECT_NEAR(qRed(centre), 100, 3);
  EXPECT_NEAR(qGreen(centre), 50, 3);
  EXPECT_NEAR(qBlue(centre), 20, 3);
  // Outside the pane the backdrop is untouched.
  EXPECT_EQ(GlassRig::at(image, dpr, 40, 40), qRgb(200, 100, 40));
}

TEST_P(GlassPixels, NoShadowInsideAPane) {
  const int dpr = GetParam();
  GlassRig rig(Qt::white);
  rig.pane->setGlassStyle(flatGlass(Color{}));
  rig.pane->setBorderRadius(shapes::CornerRadii{8, 8, 8, 8});
  rig.pane->setGeometry(70, 60, 160, 80);
  // The margins inset the glass within the widget: of the box from y 60 to 140 the glass takes y
  // 80 to 120. The 20 px around it leave room for the shadow, as a widget's painting is clipped to
  // its own rectangle.
  rig.pane->setContentsMargins(20, 20, 20, 20);
  // The offset moves the shadow 8 px down, to about y 88 to 128. Without the cut-out it would
  // darken the samples at 100 and 117, while 126 lies below the glass but still in the shadow.
  rig.pane->setShadows({GlassShadow{Color{0.8, 0, 0, 0}, QPointF(0, 8), 10, 2}});
  const QImage image = rig.shot(dpr);
  // Inside (also right above the bottom edge, where the shadow lies under the pane) stays white.
  for (double y : {85.0, 100.0, 117.0}) EXPECT_GE(qRed(GlassRig::at(image, dpr, 150, y)), 250) << y;
  // Below the pane the shadow darkens the backdrop.
  EXPECT_LT(qRed(GlassRig::at(image, dpr, 150, 126)), 200);
}

TEST_P(GlassPixels, VeilLiesOverTheGlassAndChangesWithoutACapture) {
  const int dpr = GetParam();
  GlassRig rig(QColor(255, 255, 255));
  auto* veil = rig.wrapPane<LiquidGlassVeil>();
  veil->setColor(Color{0.5, 0, 0, 1});
  rig.pane->setGlassStyle(flatGlass(Color{0.25, 0, 0, 0}));
  const QImage first = rig.shot(dpr);
  const int captures = rig.host->captureCount();
  // Backdrop white, veil blue at 0.5, then the tint black at 0.25.
  const QRgb glass = GlassRig::at(first, dpr, 150, 100);
  // White under half blue has red 127.5, and the tint leaves three quarters of it, about 96.
  EXPECT_NEAR(qRed(glass), std::lround(127.5 * 0.75), 3);
  // Blue tells the order of the layers. Veil first and tint on top gives 255 * 0.75, about 191;
  // the tint first and the veil over it would give about 223, while red would be 96 either way.
  EXPECT_NEAR(qBlue(glass), std::lround(255 * 0.75), 3);
  // Outside the pane the veil is plain paint over the backdrop.
  EXPECT_NEAR(qRed(GlassRig::at(first, dpr, 40, 40)), 128, 2);

  veil->setColor(Color{0.5, 1, 0, 0});
  const QImage second = rig.shot(dpr);
  const QRgb red = GlassRig::at(second, dpr, 150, 100);
  EXPECT_NEAR(qRed(red), std::lround(255 * 0.75), 3);
  EXPECT_NEAR(qBlue(red), std::lround(127.5 * 0.75), 3);
  EXPECT_GE(rig.host->captureCount(), captures);  // a full render repaints the backdrop too
}

TEST_P(GlassPixels, FadeCrossFadesGlassWithTheBackdrop) {
  const int dpr = GetParam();
  GlassRig rig(Qt::white);
  auto* fade = rig.wrapPane<LiquidGlassFade>();
  // Opaque black glass over white makes the pixel a direct reading of the opacity: at 0.75 a
  // quarter of the white is left, about 64.
  rig.pane->setGlassStyle(flatGlass(Color{1, 0, 0, 0}));
  const double steps[] = {1.0, 0.75, 0.5, 0.25};
  for (double opacity : steps) {
    fade->setOpacity(opacity);
    const QImage image = rig.shot(dpr);
    EXPECT_NEAR(qRed(GlassRig::at(image, dpr, 150, 100)), std::lround(255 * (1 - opacity)), 3) << opacity;
  }
  // 0.001 * 255 is about 0.26 and rounds to an alpha of 0. From there on the fade counts as
  // hidden: it neither shows its content nor takes mouse events, though its opacity is not exactly
  // zero.
  fade->setOpacity(0.001);
  EXPECT_EQ(fade->alpha(), 0);
  EXPECT_FALSE(fade->contentVisible());
  EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(qRed(GlassRig::at(rig.shot(dpr), dpr, 150, 100)), 255);
}

INSTANTIATE_TEST_SUITE_P(Dpr, GlassPixels, ::testing::Values(1, 2));

TEST(GlassHost, RecapturesOnlyWhenContentOrGeometryChange) {
  GlassRig rig(QColor(30, 120, 200));
  rig.pane->setGlassStyle(flatGlass(Color{0.3, 1, 1, 1}));
  rig.window.show();
  QApplication::processEvents();
  // update() only posts an UpdateRequest. Sending the posted ones here makes the repaint happen
  // now, so the counter read next has settled.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  const int first = rig.host->captureCount();
  // The number of paints while a window first appears depends on the platform, so only a lower
  // bound holds here. Later checks compare against this value.
  EXPECT_GE(first, 1);
  EXPECT_EQ(rig.pane->lastDrawn(), LiquidGlass::Drawn::frostOverCapture);
  // The pane alone repaints (its press glow): the backdrop under it is redrawn, unchanged.
  for (double press : {0.5, 1.0, 0.25}) {
    rig.pane->setPressValue(press);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
  EXPECT_EQ(rig.host->captureCount(), first);
  // The content behind changes: one new capture.
  rig.backdrop->setColour(QColor(200, 30, 30));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  EXPECT_EQ(rig.host->captureCount(), first + 1);
  // The pane moves: a new capture.
  rig.pane->move(60, 60);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  // A move may repaint in more than one step, so at least one new capture is required and the
  // settled count is taken afterwards as the new base.
  EXPECT_GE(rig.host->captureCount(), first + 2);
  const int afterMove = rig.host->captureCount();
  rig.pane->setPressValue(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  EXPECT_EQ(rig.host->captureCount(), afterMove);
  // A disabled host releases its captures: the pane falls back to the plain frost.
  const int generation = glassCaptureGeneration();
  rig.host->setGlassEnabled(false);
  // The generation rises as soon as the host is disabled, before a paint happens.
  EXPECT_GT(glassCaptureGeneration(), generation);
  rig.shot(1);
  EXPECT_EQ(rig.pane->lastDrawn(), LiquidGlass::Drawn::plainFrost);
}

TEST(GlassHost, ALaterPaneSeesTheEarlierPanesGlass) {
  // A pane painted after an overlapping pane is captured with that pane's glass behind it.
  GlassRig rig(Qt::white);
  rig.pane->setGlassStyle(flatGlass(Color{1, 1, 0, 0}));  // an opaque red pane
  // Being the younger sibling, this pane stacks above the first and paints after it. They overlap
  // from x 150 to 210 and y 80 to 120, so (185, 100) lies in both.
  auto* later = new LiquidGlass(rig.host);
  later->setGeometry(150, 60, 120, 80);
  later->setGlassStyle(flatGlass(Color{0.2, 0, 0, 0}));
  const QImage image = rig.shot(1);
  EXPECT_EQ(later->lastDrawn(), LiquidGlass::Drawn::frostOverCapture);
  const QRgb overRed = image.pixel(185, 100);
  EXPECT_NEAR(qRed(overRed), 204, 12);
  // Red is 204 over white as well as over red, so green is what proves the red pane was captured:
  // it would be 204 if the capture held only the white page. The margin allows for white blurred
  // in from the sides.
  EXPECT_LT(qGreen(overRed), 30);
  const QRgb overWhite = image.pixel(250, 70);  // beside the red pane: the page behind both
  EXPECT_NEAR(qGreen(overWhite), 204, 4);
  // The earlier pane changing its look recaptures the later one.
  const int captures = rig.host->captureCount();
  rig.pane->setGlassStyle(flatGlass(Color{1, 0, 0, 1}));
  const QImage blue = rig.shot(1);
  EXPECT_GT(rig.host->captureCount(), captures);
  // The later pane keeps its own style; its pixel turns from red to blue only because it captured
  // the changed pane behind it.
  EXPECT_GT(qBlue(blue.pixel(185, 100)), 170);
  EXPECT_LT(qRed(blue.pixel(185, 100)), 30);
}

TEST(GlassHost, PanesOfOneGroupDoNotSeeEachOther) {
  GlassRig rig(Qt::white);
  auto* group = rig.wrapPane<QWidget>();
  // Panes below this widget now share a group, so the later pane's capture leaves out the earlier
  // one. The geometry matches the test before, which makes the group the only relevant difference.
  LiquidGlassGroup::provide(group);
  rig.pane->setGlassStyle(flatGlass(Color{1, 1, 0, 0}));
  auto* later = new LiquidGlass(group);
  later->setGeometry(150, 60, 120, 80);
  later->setGlassStyle(flatGlass(Color{0.2, 0, 0, 0}));
  const QImage image = rig.shot(1);
  const QRgb over = image.pixel(185, 100);
  EXPECT_NEAR(qRed(over), 204, 3);
  // 204 is 0.2 of black over white. With the red pane in the capture, green would be near 0 as in
  // the ungrouped case.
  EXPECT_NEAR(qGreen(over), 204, 3);
  // x 120 lies left of the later pane, so this shows that the red pane itself is still drawn.
  EXPECT_EQ(image.pixel(120, 100), qRgb(255, 0, 0));
}

TEST(GlassHost, AHeldPaneMovingInsideItsHoldKeepsItsCapture) {
  GlassRig rig(QColor(30, 120, 200));
  rig.pane->setGlassStyle(flatGlass(Color{0.3, 0, 0, 0}));
  // Hold a strip from 60 px left to 60 px right of the pane.
  rig.pane->setHold(QRectF(-60, 0, 240, 40));
  rig.window.show();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  const int captures = rig.host->captureCount();
  ASSERT_GE(captures, 1);
  // Kept to show that the held capture stays where it was taken while the pane moves over it,
  // rather than following the pane.
  const QRectF region = rig.pane->pane().capture().placement.region;
  for (int x : {100, 120, 140}) {
    rig.pane->move(x, 80);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_EQ(rig.host->captureCount(), captures) << x;
    EXPECT_EQ(rig.pane->pane().capture().placement.region, region);
    EXPECT_EQ(rig.pane->lastDrawn(), LiquidGlass::Drawn::frostOverCapture);
  }
  // Without a hold every move captures again.
  rig.pane->setHold(std::nullopt);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  // Read after the flush, so a capture caused by dropping the hold itself is not counted against
  // the move.
  const int unheld = rig.host->captureCount();
  rig.pane->move(100, 80);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  EXPECT_EQ(rig.host->captureCount(), unheld + 1);
}

// A widget that paints one pane through the painter object.
class PanePainterOwner : public QWidget {
 public:
  using QWidget::QWidget;
  LiquidGlassPane pane{this};
  QRectF at{20, 20, 80, 30};
  LiquidGlassShape shape = LiquidGlassCorners::circular(100);

 protected:
  // Reads the public fields on every paint, so a test can change the rectangle or shape and simply
  // render again.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    pane.paint(p, at, shape, flatGlass(Color{0.5, 0, 0, 0}));
  }
};

TEST(GlassPane, ClearDropsTheCaptureAndTheNextPaintStartsAfresh) {
  GlassRig rig(Qt::white);
  // Hidden so that the capture counter moves for the owner's pane alone.
  rig.pane->hide();
  auto* owner = new PanePainterOwner(rig.host);
  owner->setGeometry(50, 50, 150, 80);
  rig.shot(1);
  EXPECT_TRUE(owner->pane.holdsCapture());
  EXPECT_EQ(owner->pane.lastDrawn(), LiquidGlassPane::Drawn::frostOverCapture);
  const int captures = rig.host->captureCount();
  owner->pane.clear();
  EXPECT_FALSE(owner->pane.holdsCapture());
  EXPECT_EQ(owner->pane.lastDrawn(), LiquidGlassPane::Drawn::nothing);
  rig.shot(1);
  // Exactly one more: after clear() the pane cannot reuse what it had, but a single paint needs a
  // single capture.
  EXPECT_EQ(rig.host->captureCount(), captures + 1);
  owner->pane.dispose();
  EXPECT_FALSE(owner->pane.holdsCapture());
  // An empty rectangle clears too.
  rig.shot(1);
  owner->at = QRectF(20, 20, 0, 30);
  rig.shot(1);
  EXPECT_FALSE(owner->pane.holdsCapture());
}

TEST(GlassPane, AnOutlineIsProfiledOnlyWhenItChanges) {
  GlassRig rig(Qt::white);
  auto* owner = new PanePainterOwner(rig.host);
  owner->setGeometry(50, 50, 150, 80);
  QPainterPath path;
  path.addEllipse(QRectF(0, 0, 80, 30));
  owner->shape = LiquidGlassOutline{path};
  rig.shot(1);
  rig.shot(1);
  // Two renders with the same path cost one computation, so the profile is kept between paints.
  EXPECT_EQ(owner->pane.profileComputations(), 1);
  QPainterPath other;
  other.addEllipse(QRectF(0, 0, 60, 30));
  owner->shape = LiquidGlassOutline{other};
  rig.shot(1);
  // Only the ellipse's width changed, from 80 to 60, while the rectangle it is painted in stayed
  // the same. The path itself must therefore take part in the comparison.
  EXPECT_EQ(owner->pane.profileComputations(), 2);
  EXPECT_GT(owner->pane.profile()[0], 0);
}

TEST(GlassPane, ButtonBackgroundFollowsTheStates) {
  QWidget parent;
  auto* content = new QWidget(&parent);
  content->setGeometry(10, 10, 80, 30);
  InteractionStates seen;
  // Returns a builder, not a pane. The callback runs when the builder is called with the states,
  // and it writes to seen by reference, so seen has to outlive the builder.
  const auto background = LiquidGlass::buttonBackground([&seen](const InteractionStates& states) {
    seen = states;
    LiquidGlassStyle s = LiquidGlassStyle::neutral();
    s.tone = states.count(InteractionState::hovered) ? 0.5 : 0.0;
    return s;
  });
  LiquidGlass* pane = background({InteractionState::hovered, InteractionState::pressed}, content);
  EXPECT_EQ(seen, (InteractionStates{InteractionState::hovered, InteractionState::pressed}));
  EXPECT_DOUBLE_EQ(pane->glassStyle().tone, 0.5);
  EXPECT_FALSE(pane->fading());  // pressed
  // The builder puts the pane into the content's place: the pane takes over the parent and
  // geometry, and the content becomes its child.
  EXPECT_EQ(content->parentWidget(), pane);
  EXPECT_EQ(pane->parentWidget(), &parent);
  EXPECT_EQ(pane->geometry(), QRect(10, 10, 80, 30));
  auto* other = new QWidget(&parent);
  LiquidGlass* idle = background({}, other);
  EXPECT_TRUE(idle->fading());
  EXPECT_DOUBLE_EQ(idle->glassStyle().tone, 0.0);
}

TEST(GlassFadePush, PaintsAtTheOffsetWithTheAlpha) {
  struct Case {
    int alpha;
    int expected;
  };
  for (const Case c : {Case{255, 255}, Case{128, 128}, Case{0, 0}}) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    bool ran = false;
    // The callback draws in its own coordinates, shifted by the offset: a square from 0 to 5 lands
    // on 10 to 15. So (12, 12) is painted, and (2, 2) would be hit only if the offset were lost.
    LiquidGlassFade::push(p, QPointF(10, 10), c.alpha, [&ran](QPainter& inner) {
      ran = true;
      inner.fillRect(QRectF(0, 0, 5, 5), Qt::black);
    });
    p.end();
    // With an alpha of 0 the callback is skipped altogether, so content must not rely on being run
    // there.
    EXPECT_EQ(ran, c.alpha > 0);
    EXPECT_NEAR(qAlpha(image.pixel(12, 12)), c.expected, 1) << c.alpha;
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
  }
}

TEST(GlassHost, AnEvenVeilChangesWithoutACapture) {
  GlassRig rig(QColor(30, 120, 200));
  auto* veil = rig.wrapPane<LiquidGlassVeil>();
  veil->setColor(Color{0.4, 0, 0, 0});
  rig.pane->setGlassStyle(flatGlass(Color{0.3, 1, 1, 1}));
  rig.window.show();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  const int captures = rig.host->captureCount();
  ASSERT_GE(captures, 1);
  for (double alpha : {0.2, 0.6, 0.1}) {
    veil->setColor(Color{alpha, 0.5, 0, 0.5});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
  // The exact form of the veil check that the pixel test cannot make: here only posted repaints
  // run, and changing both the veil's colour and its alpha leaves the capture valid.
  EXPECT_EQ(rig.host->captureCount(), captures);
  EXPECT_EQ(rig.pane->lastDrawn(), LiquidGlass::Drawn::frostOverCapture);
  // The backdrop itself changing still recaptures.
  rig.backdrop->setColour(Qt::yellow);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  EXPECT_EQ(rig.host->captureCount(), captures + 1);
}

// A widget that leaves the host for another window (as a web view's render widget moves on to
// the next view) still had the host's watch, which placed its paints in a host it no longer
// lies in and crashed; brought back, it is watched again.
TEST(GlassHost, AWidgetMovedToAnotherWindowPaintsThereAndIsWatchedAgainWhenBack) {
  GlassRig rig(Qt::white);
  rig.pane->setGlassStyle(flatGlass(Color{0.3, 1, 1, 1}));
  auto* moving = new PaneBackdrop(rig.host, QColor(20, 160, 60));
  moving->setGeometry(0, 0, 300, 200);
  // Each lower() sends a widget to the very bottom, so the order of the two calls gives backdrop,
  // moving widget, pane from bottom to top.
  moving->lower();
  rig.backdrop->lower();
  rig.shot(1);
  QWidget other;
  other.resize(300, 200);
  moving->setParent(&other);
  moving->show();
  // Read after the widget has left, so that its departure is not mistaken for a change caused by
  // its paint in the other window.
  const int generation = rig.host->contentGeneration();
  const QImage elsewhere = moving->grab().toImage();
  EXPECT_EQ(elsewhere.pixelColor(150, 100), QColor(20, 160, 60)) << "painted in its new window";
  EXPECT_EQ(rig.host->contentGeneration(), generation) << "no change behind the host's panes";

  // Also hands ownership back to the rig; a child still in the other window would be destroyed
  // with it.
  moving->setParent(rig.host);
  moving->setGeometry(0, 0, 300, 200);
  moving->show();
  moving->lower();
  rig.shot(1);
  // Taken after a full render, so that what follows is due to the colour change and the grab,
  // which paints this widget alone.
  const int back = rig.host->contentGeneration();
  moving->setColour(QColor(200, 30, 30));
  (void)moving->grab();
  EXPECT_GT(rig.host->contentGeneration(), back) << "its paints count again behind the pane";
}

TEST(GlassHost, PaneOutsideTheHostShowsNothing) {
  GlassRig rig(Qt::white);
  rig.pane->setGlassStyle(flatGlass(Color{1, 0, 0, 0}));
  rig.pane->setGeometry(400, 80, 120, 40);  // outside the host's box
  rig.shot(1);
  EXPECT_EQ(rig.pane->lastDrawn(), LiquidGlass::Drawn::nothing);
}

TEST(GlassPane, ScopeDefaultsPillRadiusAndGlow) {
  QWidget root;
  auto* inner = new QWidget(&root);
  // Without a scope among the ancestors the flag is false and the quality is ultra. Once the root
  // provides one, the lookup from the child finds it by walking up.
  EXPECT_FALSE(LiquidGlassScope::of(inner));
  EXPECT_EQ(LiquidGlassScope::qualityOf(inner), LiquidGlassQuality::ultra);
  LiquidGlassScope::provide(&root, true, LiquidGlassQuality::standard);
  EXPECT_TRUE(LiquidGlassScope::of(inner));
  EXPECT_EQ(LiquidGlassScope::qualityOf(inner), LiquidGlassQuality::standard);
  EXPECT_EQ(LiquidGlassGroup::of(inner), nullptr);
  LiquidGlassGroup::provide(&root);
  EXPECT_EQ(LiquidGlassGroup::of(inner), LiquidGlassGroup::sharedTag());
  EXPECT_EQ(toString(LiquidGlassQuality::standard), QStringLiteral("LiquidGlassQuality.standard"));

  LiquidGlass pane;
  pane.resize(120, 40);
  // The default is a pill, with a radius of half the height: 40 / 2 = 20. A requested 30 is cut
  // back to the same 20, since larger corners would overlap.
  EXPECT_EQ(pane.resolvedRadii(), (shapes::CornerRadii{20, 20, 20, 20}));
  pane.setBorderRadius(shapes::CornerRadii{30, 30, 30, 30});
  EXPECT_EQ(pane.resolvedRadii(), (shapes::CornerRadii{20, 20, 20, 20}));
  // Released (fading) at press 1 → radius h/√2; as the press runs out it widens to four times.
  pane.setPressValue(1);
  // 40 / √2 is about 28.3. At press 0 the factor is 4, about 113.1, while the strength falls from
  // 0.16 to 0, so the glow spreads as it vanishes.
  EXPECT_NEAR(pane.resolvedGlow().radius, 40 / std::sqrt(2.0) * 1, 1e-9);
  EXPECT_NEAR(pane.resolvedGlow().strength, 0.16, 1e-12);
  pane.setPressValue(0.0);
  EXPECT_NEAR(pane.resolvedGlow().radius, 40 / std::sqrt(2.0) * 4, 1e-9);
  EXPECT_EQ(pane.resolvedGlow().strength, 0.0);
  EXPECT_FALSE(pane.pointerPosition().has_value());
  const LiquidGlassGlow given{QPointF(3, 4), 9, 0.5, 1};
  // A glow set by hand replaces the one derived from the press, and the press value itself stays
  // as it was.
  pane.setGlow(given);
  EXPECT_EQ(pane.resolvedGlow(), given);
  EXPECT_EQ(pane.press(), 0.0);
}

TEST(GlassPane, WithoutPanesNestsAndSurvivesThrows) {
  EXPECT_EQ(glassSuspensionDepth(), 0);
  const int result = LiquidGlass::withoutPanes([] {
    EXPECT_EQ(glassSuspensionDepth(), 1);
    try {
      LiquidGlass::withoutPanes([]() -> int {
        EXPECT_EQ(glassSuspensionDepth(), 2);
        throw std::runtime_error("inner");
      });
    } catch (const std::runtime_error&) {
    }
    // The exception passed through the inner call, which still took back its own level and left
    // the outer one in force. A level left behind would keep panes from painting in later tests
    // too.
    EXPECT_EQ(glassSuspensionDepth(), 1);
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(glassSuspensionDepth(), 0);
  // While suspended a pane paints nothing.
  GlassRig rig(Qt::white, false);
  rig.pane->setGlassStyle(flatGlass(Color{1, 0, 0, 0}));
  // The render has to run inside the callback, because suspension is tested when a pane paints.
  // This opaque black glass would otherwise turn the white pixel black.
  const QImage image = LiquidGlass::withoutPanes([&] { return rig.shot(1); });
  EXPECT_EQ(qRed(image.pixel(150, 100)), 255);
  EXPECT_EQ(rig.pane->lastDrawn(), LiquidGlass::Drawn::nothing);
}

}  // namespace
}  // namespace orvia
