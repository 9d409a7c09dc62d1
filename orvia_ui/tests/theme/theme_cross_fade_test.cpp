// The theme cross-fade, stepped on a fake frame clock.
#include <gtest/gtest.h>

#include <QPainter>

#include <chrono>

#include "orvia_ui/theme/theme_cross_fade.h"

namespace orvia {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A box of 40 x 20 whose last frame is one flat colour.
struct FakeBox {
  // Logical size; capture multiplies it by the device pixel ratio.
  QSizeF size{40, 20};
  QColor frame = QColor(200, 10, 10);
  // Counts attempts, including those that return no image, because it goes up before the detached
  // check.
  int captures = 0;
  bool detached = false;
  // The callbacks hold this, so the FakeBox must outlive the returned box and stay where it is. In
  // return, later changes to frame or detached take effect at the next capture.
  ThemeCrossFade::Box box() {
    ThemeCrossFade::Box b;
    b.size = [this] { return std::optional<QSizeF>(size); };
    b.capture = [this](double dpr) {
      ++captures;
      if (detached) return QImage();
      // At ratio 2 the image has 80 x 40 pixels, and setting the ratio makes it still draw as 40 x
      // 20.
      QImage img((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
      img.setDevicePixelRatio(dpr);
      img.fill(frame);
      return img;
    };
    return b;
  }
};

// A fake frame clock: frames at a fixed interval, from 0.
struct FakeClock {
  microseconds now{0};
  // Time moves before the frame is reported, so step is the gap since the previous frame.
  bool frame(ThemeCrossFade& fade, milliseconds step = milliseconds(16)) {
    now += step;
    return fade.onFrame(now);
  }
};

// The image starts transparent, so a pixel the fade leaves uncovered shows up as missing alpha.
// The size may differ from the captured one, which the resize test relies on.
QImage paintBlend(const ThemeCrossFade& fade, const QColor& live, QSize size = QSize(40, 20)) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  fade.paint(p, QRectF(QPointF(0, 0), QSizeF(size)), [&](QPainter& cp) { cp.fillRect(QRect(QPoint(0, 0), size), live); });
  // The painter has to finish before the image is returned and read.
  p.end();
  return out;
}

// With no earlier theme there is nothing to fade from, so no picture is taken even though the box
// could supply one.
TEST(ThemeCrossFadeTest, FirstBuildCapturesNothing) {
  ThemeCrossFade fade;
  FakeBox box;
  const auto b = box.box();
  EXPECT_FALSE(fade.didChangeDependencies(ThemeData::create(), {}, &b));
  EXPECT_EQ(box.captures, 0);
  EXPECT_FALSE(fade.isFading());
}

// A change is judged by the identity of the theme object, not its content. Code that builds an
// equal theme anew therefore starts a fade, while passing on the same pointer does not.
TEST(ThemeCrossFadeTest, SameObjectDoesNotFadeAnEqualOtherObjectDoes) {
  ThemeCrossFade fade;
  FakeBox box;
  const auto b = box.box();
  const ThemeDataPtr a = ThemeData::create();
  fade.didChangeDependencies(a, {}, &b);
  EXPECT_FALSE(fade.didChangeDependencies(a, {}, &b));
  EXPECT_EQ(box.captures, 0);
  const ThemeDataPtr sameContent = ThemeData::create();  // equal in content, another object
  EXPECT_TRUE(fade.didChangeDependencies(sameContent, {}, &b));
  EXPECT_EQ(box.captures, 1);
  EXPECT_TRUE(fade.isFading());
  EXPECT_EQ(fade.progress(), 0.0);
  EXPECT_EQ(fade.snapshotSize(), QSizeF(40, 20));
}

TEST(ThemeCrossFadeTest, RunsTwoHundredMillisecondsOnTheClockThenReleasesTheSnapshot) {
  ThemeCrossFade fade;
  EXPECT_EQ(fade.duration(), milliseconds(200));
  FakeBox box;
  const auto b = box.box();
  int repaints = 0;
  fade.onRepaint = [&] { ++repaints; };
  // The first call only sets the starting theme; the second, with another object, starts the fade.
  // The tests below use the same pair.
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  FakeClock clock;
  // A start far from zero shows that progress is measured from the first frame and not from the
  // clock's own origin.
  clock.now = microseconds(5'000'000);
  EXPECT_TRUE(fade.onFrame(clock.now));  // the first frame is time zero
  EXPECT_EQ(fade.progress(), 0.0);
  EXPECT_TRUE(clock.frame(fade, milliseconds(50)));
  EXPECT_DOUBLE_EQ(fade.progress(), 0.25);
  EXPECT_TRUE(clock.frame(fade, milliseconds(100)));
  EXPECT_DOUBLE_EQ(fade.progress(), 0.75);
  EXPECT_FALSE(fade.snapshot().isNull());
  EXPECT_FALSE(clock.frame(fade, milliseconds(50)));  // 200 ms: completed
  EXPECT_EQ(fade.progress(), 1.0);
  EXPECT_FALSE(fade.isFading());
  EXPECT_TRUE(fade.snapshot().isNull());
  EXPECT_FALSE(fade.snapshotSize().has_value());
  // There were four frames, and the bound is a minimum, so extra repaints are allowed.
  EXPECT_GE(repaints, 4);
  // Afterwards the box paints only its child.
  const QImage out = paintBlend(fade, QColor(10, 10, 200));
  EXPECT_EQ(out.pixelColor(5, 5), QColor(10, 10, 200));
  // A frame that arrives after the end is harmless and asks for no more.
  EXPECT_FALSE(fade.onFrame(clock.now + microseconds(1000)));
}

TEST(ThemeCrossFadeTest, EveryPixelIsTheMixOfNewAndOldFrames) {
  ThemeCrossFade fade;
  FakeBox box;
  box.frame = QColor(200, 0, 100);  // the old theme's frame
  const auto b = box.box();
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  fade.onFrame(microseconds(0));
  const QColor live(0, 200, 40);  // the new theme's content
  // p = 0: the old frame.
  QImage out = paintBlend(fade, live);
  EXPECT_NEAR(out.pixelColor(3, 3).red(), 200, 1);
  EXPECT_NEAR(out.pixelColor(3, 3).green(), 0, 1);
  // Stepped: p = 0.25, 0.5, 0.75.
  for (int step = 1; step <= 3; ++step) {
    // Progress is time over 200 ms. At 50 ms it is 0.25, so the expected pixel is red 150, green
    // 50 and blue 85.
    fade.onFrame(microseconds(step * 50'000));
    const double p = fade.progress();
    EXPECT_DOUBLE_EQ(p, step * 0.25);
    out = paintBlend(fade, live);
    const QColor px = out.pixelColor(20, 10);
    EXPECT_NEAR(px.red(), p * 0 + (1 - p) * 200, 2) << p;
    EXPECT_NEAR(px.green(), p * 200 + (1 - p) * 0, 2) << p;
    EXPECT_NEAR(px.blue(), p * 40 + (1 - p) * 100, 2) << p;
    // The weights have to add up to full cover. Drawing both pictures at half opacity over a
    // transparent ground would leave an alpha of about 191.
    EXPECT_NEAR(px.alpha(), 255, 1) << p;
  }
}

// The return value tells whether the fade is still running. Reaching 1.0 this way releases the
// snapshot just as the clock does, and with no fade under way the call is refused.
TEST(ThemeCrossFadeTest, AnOutsideControllerCanDriveTheProgress) {
  ThemeCrossFade fade;
  FakeBox box;
  const auto b = box.box();
  EXPECT_FALSE(fade.setProgress(0.5));  // nothing running
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  EXPECT_TRUE(fade.setProgress(0.4));
  EXPECT_DOUBLE_EQ(fade.progress(), 0.4);
  EXPECT_FALSE(fade.setProgress(1.0));
  EXPECT_TRUE(fade.snapshot().isNull());
  EXPECT_FALSE(fade.isFading());
}

TEST(ThemeCrossFadeTest, ResizingDuringTheFadeHidesTheOldPicture) {
  ThemeCrossFade fade;
  FakeBox box;
  const auto b = box.box();
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  fade.onFrame(microseconds(0));
  fade.onFrame(microseconds(40'000));
  // The snapshot was taken at 40 x 20 and the box is now 50 wide, so only the live content is
  // drawn. At progress 0.2 a blend would have shown red from the old frame. The fade itself keeps
  // running.
  const QImage out = paintBlend(fade, QColor(0, 0, 255), QSize(50, 20));
  EXPECT_EQ(out.pixelColor(3, 3), QColor(0, 0, 255));
  EXPECT_TRUE(fade.isFading());
}

// The blocks first set a starting theme, so the refusal that follows comes from the tested
// condition and not from the first-build rule.
TEST(ThemeCrossFadeTest, SkippedWhenAnimationsAreDisabledOrTheAppIsHiddenOrNoFrame) {
  FakeBox box;
  const auto b = box.box();
  {
    ThemeCrossFade fade;
    fade.didChangeDependencies(ThemeData::create(), {}, &b);
    EXPECT_FALSE(fade.didChangeDependencies(ThemeData::create(), {.animationsDisabled = true}, &b));
    EXPECT_FALSE(fade.isFading());
  }
  {
    ThemeCrossFade fade;
    fade.didChangeDependencies(ThemeData::create(), {}, &b);
    EXPECT_FALSE(fade.didChangeDependencies(ThemeData::create(), {.applicationVisible = false}, &b));
  }
  {
    ThemeCrossFade fade;
    fade.didChangeDependencies(ThemeData::create(), {}, nullptr);
    EXPECT_FALSE(fade.didChangeDependencies(ThemeData::create(), {}, nullptr));  // no box
  }
  {
    ThemeCrossFade fade;
    FakeBox detached;
    detached.detached = true;
    const auto d = detached.box();
    fade.didChangeDependencies(ThemeData::create(), {}, &d);
    EXPECT_FALSE(fade.didChangeDependencies(ThemeData::create(), {}, &d));  // capture gave no image
    EXPECT_TRUE(fade.snapshot().isNull());
  }
  // Disabled animations and a hidden application are checked before a picture is taken. The
  // detached box keeps its own count and is not part of this one.
  EXPECT_EQ(box.captures, 0);
}

TEST(ThemeCrossFadeTest, ANewChangeDuringAFadeRecapturesAndRestarts) {
  ThemeCrossFade fade;
  FakeBox box;
  const auto b = box.box();
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  fade.didChangeDependencies(ThemeData::create(), {}, &b);
  fade.onFrame(microseconds(0));
  fade.onFrame(microseconds(150'000));
  EXPECT_DOUBLE_EQ(fade.progress(), 0.75);
  // A new colour tells the second snapshot from the first.
  box.frame = QColor(1, 2, 3);
  EXPECT_TRUE(fade.didChangeDependencies(ThemeData::create(), {.devicePixelRatio = 2.0}, &b));
  EXPECT_EQ(box.captures, 2);
  EXPECT_EQ(fade.progress(), 0.0);
  EXPECT_EQ(fade.snapshot().size(), QSize(80, 40));  // physical pixels
  EXPECT_EQ(fade.snapshot().pixelColor(0, 0), QColor(1, 2, 3));
  // Painted on a device of pixel ratio 2, the old frame covers the whole box.
  {
    QImage out(QSize(80, 40), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(2.0);
    out.fill(Qt::transparent);
    QPainter p(&out);
    fade.paint(p, QRectF(0, 0, 40, 20), [](QPainter& cp) { cp.fillRect(QRectF(0, 0, 40, 20), QColor(250, 250, 250)); });
    p.end();
    EXPECT_EQ(out.pixelColor(2, 2), QColor(1, 2, 3));
    // Coordinates are device pixels here, so this is near the far corner. A snapshot drawn at half
    // its size would not reach it.
    EXPECT_EQ(out.pixelColor(78, 38), QColor(1, 2, 3));
  }
  // The restart also drops the old time base: after frames at 0 and 150 ms, one second counts as
  // zero, and 1.1 seconds is 100 of 200 ms.
  fade.onFrame(microseconds(1'000'000));  // new time zero
  EXPECT_EQ(fade.progress(), 0.0);
  fade.onFrame(microseconds(1'100'000));
  EXPECT_DOUBLE_EQ(fade.progress(), 0.5);
  // Disposing halfway through ends the fade and releases the snapshot without waiting for another
  // frame.
  fade.dispose();
  EXPECT_TRUE(fade.snapshot().isNull());
  EXPECT_FALSE(fade.isFading());
}

}  // namespace
}  // namespace orvia
