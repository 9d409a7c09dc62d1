// A cross-fade shows its children through renders of them: rendered into an image of another
// pixel ratio than the window's, those renders are made at the image's ratio.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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

}  // namespace
}  // namespace orvia
