// What the card surface paints, read back from images at DPR 1 and 2 in both brightnesses:
// the fill, the hover tint, the ink at full press, the tint (75 % opacity in light, 20 % toward
// white in dark), the side inside the outline; then its layout, hit rules and setter economy.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
namespace {

// Member order matters: the clock and its override exist before the Theme host is built, and
// members are destroyed in reverse, so the host and the widgets parented to it go while the clock
// is still there.
struct LookRig {
  explicit LookRig(Brightness b) : host(ThemeData::create({.brightness = b})) {
    host.resize(300, 200);
    host.show();
  }
  // Advances in 10 ms frames and rounds up: 260 gives 26 pumps, 255 would give 26 as well.
  void pumpMs(int ms) {
    for (int t = 0; t < ms; t += 10) clock.pump(milliseconds(10));
  }
  const ColorScheme& scheme() const { return host.data()->colorScheme(); }
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ScopedAnimationsDisabled animations{false};
  Theme host;
};

// Renders the widget as its parent composes it (effects included), without window backgrounds.
QImage renderAt(QWidget* w, double dpr) {
  // The image holds physical pixels: a 120 × 60 widget at DPR 2 needs 240 × 120.
  QImage image(QSize(qRound(w->width() * dpr), qRound(w->height() * dpr)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  // The region's top left corner lands on the image's origin, so samples are in the widget's own
  // coordinates although it stands at (10, 10) in the host.
  w->parentWidget()->render(&image, QPoint(), QRegion(w->geometry()), QWidget::DrawChildren);
  return image;
}

// The straight colour of a pixel at logical (x, y).
QColor pixelAt(const QImage& image, double x, double y) {
  // Logical (60, 30) reads pixel (120, 60) at DPR 2. pixelColor() undoes the premultiplication, so
  // a pixel at 75 % alpha still reports its full red.
  const double dpr = image.devicePixelRatio();
  return image.pixelColor(qRound(x * dpr), qRound(y * dpr)).toRgb();
}

// Source-over with straight alpha, as the expected value for the painted blend. Over an opaque
// bottom a is 1 and each channel is t · top.a + b · (1 - top.a). The division by a needs at least
// one of the two colours to have some alpha.
Color over(const Color& top, const Color& bottom) {
  const double a = top.a + bottom.a * (1 - top.a);
  auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
  return Color{a, mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
}

// Compares in 8 bits per channel; the default tolerance of 2 absorbs the rounding of blending and
// premultiplying. Alpha is compared too, so an expected opaque fill also fails on a translucent
// pixel.
void expectNear(const QColor& actual, const Color& expected, int tolerance = 2) {
  const QColor e = expected.toQColor();
  EXPECT_NEAR(actual.red(), e.red(), tolerance) << "red";
  EXPECT_NEAR(actual.green(), e.green(), tolerance) << "green";
  EXPECT_NEAR(actual.blue(), e.blue(), tolerance) << "blue";
  EXPECT_NEAR(actual.alpha(), e.alpha(), tolerance) << "alpha";
}

struct LookCase {
  Brightness brightness;
  double dpr;
};

class CardSurfaceLook : public ::testing::TestWithParam<LookCase> {
 protected:
  // The surface is a child of rig.host, which deletes it. At 120 × 60 its centre is (60, 30), the
  // point most samples use.
  PressSurface* make(LookRig& rig, PressLook look, BorderSide side = BorderSide::none()) {
    PressSurfaceConfig c;
    c.color = kFill;
    c.shape = AppShape::all(12);
    c.look = look;
    c.side = side;
    c.onPressed = [] {};
    auto* s = new PressSurface(c, nullptr, &rig.host);
    s->setGeometry(10, 10, 120, 60);
    s->show();
    return s;
  }
  // Opaque, with red 58, green 110 and blue 165.
  static inline const Color kFill = Color::fromArgb(0xFF3A6EA5);
};

TEST_P(CardSurfaceLook, FillHoverAndInk) {
  LookRig rig(GetParam().brightness);
  PressSurface* s = make(rig, PressLook::ink);
  expectNear(pixelAt(renderAt(s, GetParam().dpr), 60, 30), kFill);
  // Corners lie outside the outline.
  EXPECT_EQ(pixelAt(renderAt(s, GetParam().dpr), 0.5, 0.5).alpha(), 0);

  // Read back without pumping the clock: the hover tint has to be there at once, not after a fade.
  s->setHovered(true);
  const Color hovered = over(rig.scheme().onSurface.withAlpha(0.04), kFill);
  expectNear(pixelAt(renderAt(s, GetParam().dpr), 60, 30), hovered);
  // Hover goes before the press, so the expected ink colour below is one layer over the plain fill
  // and not two.
  s->setHovered(false);

  s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(60, 30)});
  rig.pumpMs(260);
  // Guards the colour check: with the press short of 1 the ink might not yet have its full
  // strength or reach.
  ASSERT_DOUBLE_EQ(s->pressValue(), 1.0);
  expectNear(pixelAt(renderAt(s, GetParam().dpr), 60, 30), over(rig.scheme().onSurface.withAlpha(0.1), kFill));
}

TEST_P(CardSurfaceLook, TintCoversSurfaceAndContent) {
  LookRig rig(GetParam().brightness);
  PressSurface* s = make(rig, PressLook::tint);
  auto* content = new QWidget;
  // A plain child QWidget paints no background of its own; without this the palette colour would
  // not show and the child sample would read the surface.
  content->setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, QColor(200, 40, 40));
  content->setPalette(pal);
  content->setFixedSize(20, 20);
  s->setChild(content);
  EXPECT_FALSE(s->tints());
  EXPECT_EQ(s->graphicsEffect(), nullptr);
  s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(60, 30)});
  // The tint is up as soon as the press goes down, with no frame pumped in between.
  ASSERT_TRUE(s->tints());
  const QImage image = renderAt(s, GetParam().dpr);
  // x = 15 lies left of the 20 px wide child and shows the bare surface, while (60, 30) falls on
  // the child. Both must change alike, as the tint works on the composed result.
  const QColor surface = pixelAt(image, 15, 30);
  const QColor child = pixelAt(image, 60, 30);
  if (GetParam().brightness == Brightness::light) {
    // 75 % opacity over nothing: the colour stays, the alpha drops.
    EXPECT_NEAR(surface.alpha(), 191, 2);
    // The tolerance is 3 because colour is stored multiplied by alpha: red 58 at alpha 191 is kept
    // as 43 and comes back as 57.
    EXPECT_NEAR(surface.red(), kFill.toQColor().red(), 3);
    EXPECT_NEAR(child.alpha(), 191, 2);
    EXPECT_NEAR(child.red(), 200, 3);
  } else {
    // One fifth of the way to white: 58 becomes 97, 200 becomes 211 and 40 becomes 83. Alpha stays
    // at 255.
    auto toward = [](int c) { return static_cast<int>(std::lround(0.8 * c + 0.2 * 255)); };
    EXPECT_EQ(surface.alpha(), 255);
    EXPECT_NEAR(surface.red(), toward(kFill.toQColor().red()), 2);
    EXPECT_NEAR(surface.blue(), toward(kFill.toQColor().blue()), 2);
    EXPECT_NEAR(child.red(), toward(200), 2);
    EXPECT_NEAR(child.green(), toward(40), 2);
  }
  // Released: the tint fades over 250 ms and the layer goes.
  s->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, QPointF(60, 30)});
  // 30 frames of 10 ms, which leaves some room after the 250 ms fade.
  rig.pumpMs(300);
  EXPECT_FALSE(s->tints());
  EXPECT_EQ(s->graphicsEffect(), nullptr);
  expectNear(pixelAt(renderAt(s, GetParam().dpr), 15, 30), kFill);
}

TEST_P(CardSurfaceLook, SideLiesInsideTheOutline) {
  LookRig rig(GetParam().brightness);
  const Color red = Color::fromArgb(0xFFFF0000);
  PressSurface* s = make(rig, PressLook::ink, BorderSide{red, 2.0, BorderSide::Style::solid, -1.0});
  const QImage image = renderAt(s, GetParam().dpr);
  // A 2 px side inside the outline covers x from 0 to 2, so x = 1 is red and x = 4 is fill. A
  // stroke centred on the edge would end at x = 1 and miss the first sample. The tolerance of 40
  // admits a little blending but still rejects the fill, whose red is 58.
  expectNear(pixelAt(image, 1.0, 30), red, 40);
  expectNear(pixelAt(image, 4.0, 30), kFill);
  // Width 0 with style none draws nothing.
  PressSurfaceConfig c = s->config();
  c.side = BorderSide::none();
  s->setConfig(c);
  rig.pumpMs(300);
  expectNear(pixelAt(renderAt(s, GetParam().dpr), 1.0, 30), kFill);
}

INSTANTIATE_TEST_SUITE_P(Looks, CardSurfaceLook,
                         ::testing::Values(LookCase{Brightness::light, 1.0}, LookCase{Brightness::light, 2.0},
                                           LookCase{Brightness::dark, 1.0}, LookCase{Brightness::dark, 2.0}),
                         [](const auto& info) {
                           // gtest wants unique names made of letters, digits and underscores, so
                           // the DPR is cut to an integer: "LightDpr2". Adding 1.25 beside 1.0
                           // would give "Dpr1" twice and be refused.
                           return std::string(info.param.brightness == Brightness::light ? "Light" : "Dark") + "Dpr" +
                                  std::to_string(static_cast<int>(info.param.dpr));
                         });

TEST(CardSurfaceTint, MatrixAndOpacity) {
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  image.setPixel(0, 0, qRgba(100, 0, 255, 255));
  // In light the tint comes back as an opacity, 1 - 0.25 · press: 0.75 at 1 and 0.9 at 0.4. These
  // calls must leave the pixels alone, because the dark call below starts from the same image and
  // expects 100, 0, 255.
  EXPECT_DOUBLE_EQ(applyPressTint(image, Brightness::light, 1.0), 0.75);
  EXPECT_DOUBLE_EQ(applyPressTint(image, Brightness::light, 0.4), 0.9);
  // In dark the opacity stays 1 and the image itself is changed, by 0.2 · press = 0.1 toward
  // white.
  EXPECT_DOUBLE_EQ(applyPressTint(image, Brightness::dark, 0.5), 1.0);
  const QRgb px = image.pixel(0, 0);
  EXPECT_EQ(qRed(px), 116);  // 0.9 · 100 + 0.1 · 255 = 115.5
  // 0.9 · 0 + 0.1 · 255 = 25.5, rounded up; blue is already at 255 and cannot move.
  EXPECT_EQ(qGreen(px), 26);
  EXPECT_EQ(qBlue(px), 255);
  EXPECT_EQ(qAlpha(px), 255);
}

TEST(CardSurfaceLayout, TapTargetCentresTheSurface) {
  const CardSurfaceLayout l = layoutCardSurface(BoxConstraints{}, QMarginsF(), BoxConstraints{64, 1e9, 40, 1e9},
                                                QSizeF(48, 48), false, [](const BoxConstraints& c) { return c.constrain(QSizeF(10, 10)); });
  // The minimum makes the surface 64 × 40 and the tap target raises the height to 48. The spare 8
  // px are split, so the surface starts at y = 4. The 10 × 10 child is centred in it: x = (64 -
  // 10) / 2 = 27, y = 4 + (40 - 10) / 2 = 19, measured from the whole box.
  EXPECT_EQ(l.size, QSizeF(64, 48));
  EXPECT_EQ(l.surface, QRectF(0, 4, 64, 40));
  EXPECT_EQ(l.childOffset, QPointF(27, 19));
  // Child fills: it gets the inner constraints tight.
  const CardSurfaceLayout tight = layoutCardSurface(
      BoxConstraints::tight(QSizeF(200, 60)), QMarginsF(12, 4, 12, 4), BoxConstraints{56, 1e9, 32, 1e9}, QSizeF(0, 0), true,
      [](const BoxConstraints& c) { return c.constrain(QSizeF(10, 10)); });
  // 200 - 24 by 60 - 8: the child asks for 10 × 10 but tight constraints leave it no choice. Its
  // offset is the left and top padding.
  EXPECT_EQ(tight.childSize, QSizeF(176, 52));
  EXPECT_EQ(tight.childOffset, QPointF(12, 4));
}

TEST(CardSurfaceBox, SettersInvalidateOnlyWhatTheyAffect) {
  LookRig rig(Brightness::light);
  auto* box = new CardSurface(&rig.host);
  box->resize(100, 50);
  int hoverReports = 0;
  box->onHover = [&](bool) { ++hoverReports; };
  // auto makes a copy, so the old counts stay put while the box's counters move on.
  auto before = box->invalidations();
  box->setPadding(QMarginsF());  // equal: nothing
  box->setClipsChild(true);      // paint only
  EXPECT_EQ(box->invalidations().layout, before.layout);
  EXPECT_EQ(box->invalidations().paint, before.paint + 1);
  box->setPadding(QMarginsF(4, 4, 4, 4));
  EXPECT_EQ(box->invalidations().layout, before.layout + 1);
  box->setTapTarget(QSizeF(qQNaN(), 0));  // NaN counts as different, every time
  box->setTapTarget(QSizeF(qQNaN(), 0));
  // One for the padding and one for each NaN call: NaN never equals itself, so the check for an
  // unchanged value cannot hold.
  EXPECT_EQ(box->invalidations().layout, before.layout + 3);

  // The box gets pointers to these locals, which are destroyed before the box is, since it lives
  // until rig.host goes. setPressed(nullptr) below detaches them in time.
  ConstantAnimation half(0.5), alsoHalf(0.5);
  box->setLook(PressLook::tint);
  box->setPressed(&half);
  before = box->invalidations();
  box->setPressed(&half);  // same object: nothing
  EXPECT_EQ(box->invalidations().paint, before.paint);
  box->setPressed(&alsoHalf);  // another object, same value: the press is handled again
  EXPECT_EQ(box->invalidations().paint, before.paint + 1);
  box->setPressed(nullptr);
  EXPECT_FALSE(box->tints());

  before = box->invalidations();
  // The new colour would show only under a hover, so it is stored without a repaint.
  box->setHover(Color::fromArgb(0x11000000));  // not hovered: no repaint
  EXPECT_EQ(box->invalidations().paint, before.paint);
  box->setHover(Color{});
  box->setHovered(true);  // transparent hover: no repaint, still reported
  EXPECT_EQ(box->invalidations().paint, before.paint);
  EXPECT_EQ(hoverReports, 1);
  EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
  box->setInteractive(true);
  EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
}

TEST(CardSurfaceBox, ANestedInteractiveSurfaceKeepsThePress) {
  LookRig rig(Brightness::light);
  int innerDowns = 0;
  PressSurfaceConfig oc;
  oc.color = Color::fromArgb(0xFFEEEEEE);
  oc.onPressed = [] {};
  oc.padding = QMarginsF(20, 20, 20, 20);
  auto* inner = new PressSurface(PressSurfaceConfig{.color = Color::fromArgb(0xFF3366CC), .minimum = {40, 1e9, 40, 1e9},
                                                    .onPressed = [&] { ++innerDowns; }});
  auto* outer = new PressSurface(oc, inner, &rig.host);
  // The size hint has to be applied before the inner geometry is read for the press point.
  outer->resize(outer->sizeHint());
  outer->show();
  const QPointF onInner = QPointF(inner->geometry().center());
  EXPECT_TRUE(outer->childClaimsPress(onInner));
  EXPECT_FALSE(outer->childClaimsPress(QPointF(5, 5)));
  QMouseEvent press(QEvent::MouseButtonPress, onInner, onInner, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(outer, &press);
  // The press is left unaccepted over an inner surface that takes presses itself, so one click
  // cannot press both.
  EXPECT_FALSE(press.isAccepted());
  EXPECT_DOUBLE_EQ(outer->pressValue(), 0.0);
  // In the padding the outer surface takes it.
  QMouseEvent edge(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(outer, &edge);
  EXPECT_TRUE(edge.isAccepted());
  EXPECT_TRUE(outer->inkShown());
  // sendEvent() delivers to the outer surface alone and does not look for a child under the point,
  // so the inner callback stays silent.
  EXPECT_EQ(innerDowns, 0);
}

// A child that grows makes the surface tell the layout it stands in, which gives it the new
// height: the surface used to place the child in its old height, so the child was squeezed.
TEST(CardSurfaceLayout, AChildThatGrowsGrowsTheSurfaceInItsParentsLayout) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  // Ties the host's minimum and maximum size to its content. Otherwise the host could keep its old
  // height and the surface would have no room to grow into.
  layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
  auto* child = new QWidget;
  child->setFixedSize(120, 40);
  auto* surface = new PressSurface(PressSurfaceConfig{}, child);
  layout->addWidget(surface);
  host.show();
  QCoreApplication::processEvents();
  const int before = surface->height();
  EXPECT_GE(before, 40);
  child->setFixedSize(120, 160);
  // Layout requests are posted events, and handling one level can post the next one up, hence
  // several rounds.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // The child grew from 40 to 160, and the surface must pass on exactly that difference.
  EXPECT_EQ(surface->height(), before + 120);
  EXPECT_EQ(child->height(), 160);
}

}  // namespace
}  // namespace orvia
