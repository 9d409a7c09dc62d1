// A window covered by another while it keeps the focus: nothing of it can be seen, so its page
// polls nothing and its widgets paint nothing until it shows again. On a private X server, with
// this program run again as its X11 client (the cover is a window of another client's making,
// over the whole screen, that takes no focus: no window manager runs here).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include "base/clock.h"
#include "components/active_polling.h"
#include "orvia_ui/runtime/window_exposure.h"
#include "support/test_support.h"
#include "support/x_server.h"

namespace veldra {
namespace {

// Two tests work as a pair: the outer one starts the X server and this program as its client, the
// inner one runs there and does the checking. The inner one drives polling with a fake clock and
// compares counters before and after each step. Its order matters: the window must be exposed and
// active before the cover is mapped, or a stopped poll would prove nothing about covering.
class CountedPaints : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// An override-redirect window over the whole screen, on a connection of its own.
class ScreenCover {
 public:
  ScreenCover() {
    c_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and it still has to reach xcb_disconnect in
    // the destructor; window_ then stays 0.
    if (xcb_connection_has_error(c_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    // The values follow the order of the mask bits, lowest first: the back pixel, then 1 for
    // override-redirect.
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  }
  // Closing the connection makes the server destroy the cover, so an early return from the test
  // leaves none behind.
  ~ScreenCover() { xcb_disconnect(c_); }
  void show(bool on) {
    if (on) {
      xcb_map_window(c_, window_);
      const std::uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    } else {
      xcb_unmap_window(c_, window_);
    }
    // xcb buffers requests and nothing here waits for a reply; unflushed, they might not reach the
    // server before the test's wait runs out.
    xcb_flush(c_);
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
};

TEST(WindowExposureX11Child, ACoveredFocusedWindowPollsAndPaintsNothing) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "run by WindowExposureX11";
  FakeClock clock;
  QWidget window;
  window.resize(400, 300);
  auto* painted = new CountedPaints(&window);
  painted->setGeometry(0, 0, 400, 300);
  int polls = 0;
  ActivePolling polling(painted, ActivePolling::Config{.hostName = QStringLiteral("Covered"),
                                                       .interval = Millis(1000),
                                                       .poll = [&](ActivePolling::IsCurrent) -> QCoro::Task<void> {
                                                         ++polls;
                                                         co_return;
                                                       },
                                                       .clock = &clock});
  window.show();
  window.activateWindow();
  QWindow* handle = window.windowHandle();
  ASSERT_TRUE(test::spinUntil([&] {
    return QGuiApplication::applicationState() == Qt::ApplicationActive && handle->isExposed() && polling.active();
  }, 15000));
  // Steps one second at a time and runs the events after each step, so a poll that falls due is
  // counted before the next second. With polls at 1 before three seen seconds it ends at 4 and
  // gives 3.
  const auto pollsAfter = [&](int seconds) {
    const int before = polls;
    for (int i = 0; i < seconds; ++i) {
      clock.advance(Millis(1000));
      QCoreApplication::processEvents();
    }
    return polls - before;
  };
  EXPECT_EQ(pollsAfter(3), 3) << "seen: it polls each second";

  ScreenCover cover;
  cover.show(true);
  ASSERT_TRUE(test::spinUntil([&] { return orvia::WindowExposure::instance().isCovered(handle) && !polling.active(); }, 15000))
      << "the server reported the window covered";
  // The application is still active, so losing the focus cannot be what stopped the polling.
  EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive) << "it kept the focus";
  EXPECT_EQ(pollsAfter(3), 0) << "covered: no poll";
  const int paintsCovered = painted->paints;
  painted->update();
  // The condition is never true: this runs the event loop for the whole time, giving the requested
  // repaint its chance to arrive.
  test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(painted->paints, paintsCovered) << "covered: a repaint waits";
  EXPECT_TRUE(orvia::WindowExposure::instance().holdsPaint(handle));

  cover.show(false);
  ASSERT_TRUE(test::spinUntil([&] { return !orvia::WindowExposure::instance().isCovered(handle) && polling.active(); }, 15000));
  EXPECT_GE(polls, 4) << "shown again: a poll at once";
  EXPECT_TRUE(test::spinUntil([&] { return painted->paints > paintsCovered; })) << "shown again: what waited is painted";
  EXPECT_EQ(pollsAfter(2), 2);
}

TEST(WindowExposureX11, ACoveredFocusedWindowPollsAndPaintsNothing) {
  test::PrivateXServer x;
  if (const QString missing = x.start(QSize(800, 600)); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
  QProcess child;
  child.setProcessEnvironment(x.environment());
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The filter names the inner test in full, so the child does not start this test again; renaming
  // the inner test means changing it here too.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("-platform"), QStringLiteral("xcb"),
               QStringLiteral("--gtest_filter=WindowExposureX11Child.ACoveredFocusedWindowPollsAndPaintsNothing")});
  ASSERT_TRUE(child.waitForFinished(90000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  // Exit code 0 is not enough: a skipped test, or a filter that matches nothing, also ends with 0.
  // Only a test that ran and passed gives this line.
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
}

}  // namespace
}  // namespace veldra
