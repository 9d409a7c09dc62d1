// The popup's picture of its anchor and the droplet that folds back into it, the glass plate and
// the blurred content while the popup opens: rendered offscreen on the fake frame clock.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/popups/popup_morph.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

using popuptest::PopupHarness;

// A block of one colour (a popup body, or a control to anchor to).
class FoldTestBlock : public QWidget {
 public:
  FoldTestBlock(QColor color, QSize hint, QWidget* parent) : QWidget(parent), color_(color), hint_(hint) {}
  QSize sizeHint() const override { return hint_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (color_.alpha() > 0) QPainter(this).fillRect(rect(), color_);
  }

 private:
  QColor color_;
  QSize hint_;
};

const QColor kControl(0, 200, 0);
const QColor kBody(230, 0, 0);

bool near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}
bool isControl(const QImage& image, QPointF at) { return near(image.pixelColor(at.toPoint()), kControl, 40); }
bool isBody(const QImage& image, QPointF at) { return near(image.pixelColor(at.toPoint()), kBody, 40); }

QColor surfaceOf(bool dark) {
  const ColorScheme scheme = ThemeData::create({.brightness = dark ? Brightness::dark : Brightness::light})->colorScheme();
  return colorOf(dark ? SurfaceLevel::block : SurfaceLevel::card, scheme).toQColor();
}

PopupAnchor* addAnchor(PopupHarness& h, QRect geometry) {
  auto* anchor = new PopupAnchor(
      [](std::function<void()>, QWidget* parent) -> QWidget* { return new FoldTestBlock(kControl, QSize(48, 40), parent); },
      [](QWidget* parent) -> QWidget* { return new FoldTestBlock(kBody, QSize(200, 200), parent); },
      PopupPlacement::belowPoint, false, h.home);
  anchor->setGeometry(geometry);
  anchor->show();
  return anchor;
}

TEST(PopupFoldTest, TheAnchorIsPicturedAfterTheFirstFrameAndTheDropletLandsOnIt) {
  PopupHarness h;
  PopupAnchor* anchor = addAnchor(h, QRect(100, 40, 48, 40));
  const QPointF anchorCentre(124, 60);
  anchor->open();
  AnchoredPopupRoute* route = anchor->route();
  ASSERT_NE(route, nullptr);
  const std::shared_ptr<PopupSourceImage> picture = route->options().sourceImage;
  ASSERT_NE(picture, nullptr);

  // The frame in which the route is pushed: no picture yet, the popup paints nothing and the
  // control is still there.
  const QRectF box = route->popupRect();
  ASSERT_EQ(box, QRectF(100, 80, 200, 200));
  EXPECT_FALSE(picture->available());
  const QImage pushed = h.navigator->grab().toImage();
  EXPECT_TRUE(isControl(pushed, anchorCentre));
  EXPECT_FALSE(isBody(pushed, box.center()));

  // After that frame the control is pictured and hidden; the popup grows out of the picture.
  h.clock.pump();
  ASSERT_TRUE(picture->available());
  EXPECT_EQ(picture->image().size(), QSize(48, 40) * picture->image().devicePixelRatio());
  EXPECT_TRUE(anchor->controlHidden());
  h.settle();
  const QImage open = h.navigator->grab().toImage();
  EXPECT_FALSE(isControl(open, anchorCentre));
  EXPECT_TRUE(isBody(open, box.bottomRight() - QPointF(8, 8)));

  route->dismiss();
  const QRectF d = QRectF(100, 40, 48, 40).translated(-box.topLeft());
  const PopupReturnStart start = popupReturnStartOf(d, QRectF(QPointF(), box.size()), std::nullopt);
  // Past the content's fade the popup is a droplet of the popup's surface on its way to the
  // anchor, the picture riding inside it.
  while (route->animation().value() > 0.6) h.clock.pump();
  double t = (1 - route->animation().value()) * kPopupDismissSeconds;
  PopupReturn r = popupReturnOf(d, start, t, false);
  ASSERT_GT(t, 0.1);
  EXPECT_DOUBLE_EQ(r.content, 0);
  QImage mid = h.navigator->grab().toImage();
  EXPECT_FALSE(isBody(mid, box.bottomRight() - QPointF(8, 8)));
  const QRectF frame = r.frame.translated(box.topLeft());
  const QRectF glyph = r.glyph.translated(box.topLeft());
  // Between the frame's bottom edge and the glyph, the fill is the surface colour.
  const QPointF fill(frame.center().x(), (std::max(glyph.bottom(), frame.center().y()) + frame.bottom()) / 2);
  ASSERT_FALSE(glyph.contains(fill));
  EXPECT_TRUE(near(mid.pixelColor(fill.toPoint()), surfaceOf(false), 12)) << mid.pixelColor(fill.toPoint()).name().toStdString();

  // Near the end the droplet has landed on the anchor and shows its picture there.
  while (route->animation().value() > 0.08) h.clock.pump();
  ASSERT_NE(anchor->route(), nullptr);
  EXPECT_TRUE(anchor->controlHidden());
  t = (1 - route->animation().value()) * kPopupDismissSeconds;
  r = popupReturnOf(d, start, t, false);
  EXPECT_GT(r.glyphOpacity, 0.95);
  const QImage late = h.navigator->grab().toImage();
  EXPECT_TRUE(isControl(late, anchorCentre)) << late.pixelColor(anchorCentre.toPoint()).name().toStdString();
  EXPECT_FALSE(isBody(late, box.center()));

  h.settle();
  EXPECT_FALSE(anchor->controlHidden());
  EXPECT_EQ(anchor->route(), nullptr);
  EXPECT_FALSE(picture->available());  // released with the route
  EXPECT_TRUE(isControl(h.navigator->grab().toImage(), anchorCentre));
}

TEST(PopupFoldTest, APopupClosedWhileOpeningFoldsBackFromWhereItHadGot) {
  PopupHarness h;
  PopupAnchor* anchor = addAnchor(h, QRect(100, 40, 48, 40));
  anchor->open();
  AnchoredPopupRoute* route = anchor->route();
  h.clock.pump();
  while (route->animation().value() < 0.12) h.clock.pump();
  const double openedT = route->animation().value() * kPopupOpenSeconds;
  route->dismiss();
  h.clock.pump();
  const QRectF box = route->popupRect();
  const QRectF d = QRectF(100, 40, 48, 40).translated(-box.topLeft());
  const PopupReturnStart start = popupReturnStartOf(d, QRectF(QPointF(), box.size()), openedT);
  ASSERT_LT(start.frame.height(), box.height() * 0.8);
  ASSERT_LT(start.content, 1);
  // Still small and partly faded: the box's far corner stays empty, the plate's middle shows
  // the body at less than full strength.
  const QImage image = h.navigator->grab().toImage();
  EXPECT_FALSE(isBody(image, box.bottomRight() - QPointF(8, 8)));
  const QColor middle = image.pixelColor((start.frame.center() + box.topLeft()).toPoint());
  EXPECT_GT(middle.green(), 40) << middle.name().toStdString();
  EXPECT_GT(middle.red(), 150) << middle.name().toStdString();
  h.settle();
  EXPECT_FALSE(anchor->controlHidden());
}

TEST(PopupFoldTest, AnUnfoldedSubmenuFoldsBackFromTheTopCard) {
  PopupHarness h;
  PopupAnchor* anchor = addAnchor(h, QRect(100, 40, 48, 40));
  anchor->open();
  AnchoredPopupRoute* route = anchor->route();
  h.settle();
  const QRectF box = route->popupRect();
  const QRectF card(100, 110, 100, 80);  // in the box
  route->setTopCardIn([card](const QWidget*) -> std::optional<QRectF> { return card; });
  route->dismiss();
  while (route->animation().value() > 0.7) h.clock.pump();
  const double t = (1 - route->animation().value()) * kPopupDismissSeconds;
  const QRectF d = QRectF(100, 40, 48, 40).translated(-box.topLeft());
  const PopupReturn fromCard = popupReturnOf(d, popupReturnStartOf(d, card, std::nullopt), t, false);
  const PopupReturn fromBox =
      popupReturnOf(d, popupReturnStartOf(d, QRectF(QPointF(), box.size()), std::nullopt), t, false);
  ASSERT_DOUBLE_EQ(fromCard.content, 0);
  // The droplet is the card's, well apart from where the whole box's would be.
  const QImage image = h.navigator->grab().toImage();
  const QPointF inCard = fromCard.frame.center();
  ASSERT_FALSE(fromCard.glyph.contains(inCard));
  const QPointF onlyInBox = fromBox.frame.topLeft() + QPointF(4, 4);
  ASSERT_GT(fromCard.frame.left() - onlyInBox.x(), 20);
  EXPECT_TRUE(near(image.pixelColor((inCard + box.topLeft()).toPoint()), surfaceOf(false), 12));
  EXPECT_FALSE(near(image.pixelColor((onlyInBox + box.topLeft()).toPoint()), surfaceOf(false), 12));
  h.settle();
}

TEST(PopupFoldTest, AnUncolouredControlStartsTheGlassPlateClearAndTheFilledPlateOnTheCardColour) {
  for (bool glass : {false, true}) {
    SCOPED_TRACE(glass);
    PopupHarness h;
    LiquidGlassScope::provide(h.home, glass, LiquidGlassQuality::ultra);
    PopupAnchor* anchor = addAnchor(h, QRect(100, 40, 48, 40));
    anchor->open();
    ASSERT_NE(anchor->route(), nullptr);
    const QColor start = anchor->route()->options().sourceColor.toQColor();
    if (glass) {
      EXPECT_EQ(start.alpha(), 0);
    } else {
      EXPECT_EQ(start, surfaceOf(false));
    }
    h.settle();
  }
}

// A blue page behind the popups, inside a glass host, with glass switched on or off.
LiquidGlassHost* putOnBluePage(PopupHarness& h, bool glass) {
  auto* glassHost = new LiquidGlassHost(h.host.get());
  glassHost->setGeometry(h.host->rect());
  h.navigator->setParent(glassHost);
  glassHost->show();
  h.navigator->show();
  auto* page = new FoldTestBlock(QColor(20, 60, 230), h.home->size(), h.home);
  page->setGeometry(h.home->rect());
  page->show();
  LiquidGlassScope::provide(h.host.get(), glass, LiquidGlassQuality::ultra);
  return glassHost;
}

TEST(PopupFoldTest, AnOpenMenuIsACardOfGlassWhenGlassIsOn) {
  for (bool glass : {false, true}) {
    SCOPED_TRACE(glass);
    PopupHarness h;
    LiquidGlassHost* glassHost = putOnBluePage(h, glass);
    auto route = std::make_unique<AnchoredPopupRoute>(
        [] { return std::optional<QRectF>(QRectF(100, 100, 0, 0)); }, QStringLiteral("Close"),
        [](QWidget* parent) -> QWidget* {
          return new PopupMenu({PopupMenuItem::make({.label = "Copy", .onSelected = [] {}}),
                                PopupMenuItem::make({.label = "Rename", .onSelected = [] {}})},
                               std::nullopt, parent);
        },
        PopupPlacement::belowPoint);
    AnchoredPopupRoute* raw = route.get();
    h.navigator->push(std::move(route));
    h.settle();
    EXPECT_FALSE(raw->platter());
    const QRectF box = raw->popupRect();
    const QColor card = glassHost->grab().toImage().pixelColor(QPoint(box.left() + 5, box.center().y()));
    if (glass) {
      EXPECT_GT(card.blue() - card.red(), 30) << card.name().toStdString();
    } else {
      EXPECT_TRUE(near(card, surfaceOf(false), 6)) << card.name().toStdString();
    }
  }
}

// Content that notes the pixel ratio it was last painted at.
class RatioProbe : public FoldTestBlock {
 public:
  using FoldTestBlock::FoldTestBlock;
  double painted = 0;

 protected:
  void paintEvent(QPaintEvent* e) override {
    painted = QPainter(this).deviceTransform().m11();
    FoldTestBlock::paintEvent(e);
  }
};

// While a popup opens its content is shown through a picture: rendered into an image of twice
// the window's ratio (a grab at another scale), the picture is taken at that ratio, not the
// window's scaled up.
TEST(PopupFoldTest, TheOpeningPictureIsTakenAtTheRatioOfWhatItIsRenderedInto) {
  PopupHarness h;
  RatioProbe* probe = nullptr;
  auto route = std::make_unique<AnchoredPopupRoute>(
      [] { return std::optional<QRectF>(QRectF(100, 100, 0, 0)); }, QStringLiteral("Close"),
      [&probe](QWidget* parent) -> QWidget* { return probe = new RatioProbe(kControl, QSize(200, 200), parent); },
      PopupPlacement::belowPoint);
  AnchoredPopupRoute* raw = route.get();
  h.navigator->push(std::move(route));
  while (raw->animation().value() < 0.5) h.clock.pump();
  ASSERT_NE(probe, nullptr);
  QImage image(h.host->size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::white);
  h.host->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_DOUBLE_EQ(probe->painted, 2.0);
  // Back on the window the picture is the window's again.
  h.host->grab();
  EXPECT_DOUBLE_EQ(probe->painted, h.host->devicePixelRatioF());
}

// The plate's surface while the popup opens: a glass pane when glass is on, a fill otherwise;
// and the content blurred toward its edges early on.
TEST(PopupFoldTest, ThePlateIsGlassWhenGlassIsOnAndTheContentIsBlurredEarly) {
  auto plateAt = [](bool glass, bool dark) {
    PopupHarness h(QSize(800, 600), dark);
    LiquidGlassHost* glassHost = putOnBluePage(h, glass);
    auto route = std::make_unique<AnchoredPopupRoute>(
        [] { return std::optional<QRectF>(QRectF(100, 100, 0, 0)); }, QStringLiteral("Close"),
        [](QWidget* parent) -> QWidget* { return new FoldTestBlock(Qt::transparent, QSize(200, 200), parent); },
        PopupPlacement::belowPoint);
    AnchoredPopupRoute* raw = route.get();
    h.navigator->push(std::move(route));
    while (raw->animation().value() < 0.5) h.clock.pump();
    EXPECT_TRUE(raw->platter());
    return glassHost->grab().toImage().pixelColor(QPoint(200, 200));
  };
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const QColor filled = plateAt(false, dark);
    const QColor glass = plateAt(true, dark);
    EXPECT_TRUE(near(filled, surfaceOf(dark), 6)) << filled.name().toStdString();
    // The glass shows the blue page through its frost.
    EXPECT_GT(glass.blue() - glass.red(), 30) << glass.name().toStdString();
  }

  PopupHarness h;
  auto route = std::make_unique<AnchoredPopupRoute>(
      [] { return std::optional<QRectF>(QRectF(100, 100, 0, 0)); }, QStringLiteral("Close"),
      [](QWidget* parent) -> QWidget* { return new FoldTestBlock(kBody, QSize(200, 200), parent); },
      PopupPlacement::belowPoint);
  AnchoredPopupRoute* raw = route.get();
  h.navigator->push(std::move(route));
  h.clock.pump();
  const QRectF box = raw->popupRect();
  PopupOpening o;
  double t = 0;
  do {
    h.clock.pump();
    t = raw->animation().value() * kPopupOpenSeconds;
    o = popupOpeningOf(QRectF(100, 100, 0, 0).translated(-box.topLeft()), QRectF(QPointF(), box.size()), t, false);
  } while (o.progress < 0.35);
  ASSERT_LT(o.progress, 0.8);
  EXPECT_GT(popupContentBlur(o.progress, t), 1.5);
  const QRectF frame = o.frame.translated(box.topLeft());
  const QImage image = h.navigator->grab().toImage();
  const int y = static_cast<int>(frame.center().y());
  // The plate under it is light: less of the red body near the edge leaves more green.
  const int centreGreen = image.pixelColor(QPoint(static_cast<int>(frame.center().x()), y)).green();
  const int edgeGreen = image.pixelColor(QPoint(static_cast<int>(std::ceil(frame.left())) + 1, y)).green();
  EXPECT_GT(edgeGreen - centreGreen, 15) << centreGreen << " " << edgeGreen;
}

}  // namespace
}  // namespace orvia
