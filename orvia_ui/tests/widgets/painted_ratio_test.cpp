// Pictures a painter makes for itself (a cross-fade's renders of its children, a blurred layer)
// are made at the pixel ratio of what it paints into, which differs from the widget's when the
// widget is rendered into an image of another ratio (a grab, a shot at another scale).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "orvia_ui/navigation/blurred_transform_box.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/fade_box.h"

namespace orvia {
namespace {

// Notes the pixel ratio it was last painted at.
class RatioProbe : public QWidget {
 public:
  double painted = 0;
  QSize sizeHint() const override { return QSize(100, 100); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    painted = p.deviceTransform().m11();
    p.fillRect(rect(), Qt::darkCyan);
  }
};

TEST(FadeBoxTest, MidFadeTheChildrenArePaintedAtTheRatioOfWhatTheBoxIsRenderedInto) {
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  const ScopedAnimationsDisabled enabled(false);
  Theme host{ThemeData::create({.brightness = Brightness::light})};
  host.resize(200, 200);
  auto* fade = new FadeBox(&host);
  fade->setGeometry(host.rect());
  auto* first = new RatioProbe;
  fade->setChild(first);
  host.show();
  clock.pumpUntilIdle();
  auto* second = new RatioProbe;
  fade->setChild(second);
  ASSERT_TRUE(clock.pump());
  ASSERT_TRUE(clock.pump(milliseconds(100)));
  ASSERT_TRUE(fade->isSwitching());
  for (const double dpr : {2.0, 1.0, 3.0}) {
    QImage image((QSizeF(host.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_DOUBLE_EQ(second->painted, dpr);
  }
}

// A widget that draws through a blurred layer and notes the ratio the layer was drawn at.
class BlurredLayerProbe : public QWidget {
 public:
  double layer = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintBlurredLayer(p, 1.0, 4.0, QRectF(rect()), [&](QPainter& lp) {
      layer = lp.deviceTransform().m11();
      lp.fillRect(QRectF(20, 20, 40, 40), Qt::black);
    });
  }
};

TEST(PaintedRatioTest, ABlurredLayerIsDrawnAtTheRatioOfWhatItIsRenderedInto) {
  BlurredLayerProbe probe;
  probe.resize(80, 80);
  for (const double dpr : {2.0, 1.0}) {
    QImage image((QSizeF(probe.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    probe.render(&image);
    EXPECT_DOUBLE_EQ(probe.layer, dpr);
  }
}

}  // namespace
}  // namespace orvia
