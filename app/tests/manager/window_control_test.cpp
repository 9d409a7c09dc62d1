// The main window: start-up preparation, the serial visibility queue, geometry capture,
// the backdrop effect, window events and centring.

#include <QWidget>

#include <gtest/gtest.h>

#include "base/platform_channel.h"
#include "manager/window_control.h"
#include "manager/window_plugin.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::manager;

namespace {

class FixedScreens : public ScreenInfo {
 public:
  std::vector<DisplayInfo> displays;
  QPointF cursor;
  bool failPrimary = false;
  DisplayInfo primaryDisplay() override {
    if (failPrimary || displays.empty()) throw std::runtime_error("no display");
    return displays.front();
  }
  std::vector<DisplayInfo> allDisplays() override { return displays; }
  QPointF cursorPosition() override { return cursor; }
};

// The real plug-in over a widget, with every call written down (and failures on demand).
class RecordingWindowPlatform : public WindowPlatform {
 public:
  explicit RecordingWindowPlatform(QtWindowPlugin& plugin) : plugin_(plugin) {}
  QStringList calls;
  QString failOn;
  QCoro::Task<Json> invoke(QString method, Json arguments) override {
    calls << method + (arguments.is_null() ? QString() : QString::fromStdString(arguments.dump()));
    if (method == failOn) throw PlatformChannelException(QStringLiteral("failed"), method);
    co_return plugin_.answer(method, arguments);
  }

 private:
  QtWindowPlugin& plugin_;
};

struct WindowRig {
  QWidget widget;
  DesktopWindow desktop;
  std::shared_ptr<FixedScreens> screens = std::make_shared<FixedScreens>();
  QtWindowPlugin plugin{&widget, [this](const QString& m, const Json& a) { desktop.handleMethodCall(m, a); }};
  std::shared_ptr<RecordingWindowPlatform> platform = std::make_shared<RecordingWindowPlatform>(plugin);
  Window window{desktop};
  WindowRig() {
    desktop.setPlatform(platform);
    desktop.setScreenInfo(screens);
    screens->displays = {DisplayInfo{QSizeF(1920, 1080), QPointF(0, 0), QSizeF(1920, 1040), 1.0}};
    window.registerUrlSchemes = nullptr;
    window.currentScale = [] { return 1.0; };
  }
};

class EventLog : public WindowListener {
 public:
  QStringList seen;
  std::function<void()> onClose;
  void onWindowClose() override {
    seen << "close";
    if (onClose) onClose();
  }
  void onWindowMinimize() override { seen << "minimize"; }
  void onWindowRestore() override { seen << "restore"; }
  void onWindowMaximize() override { seen << "maximize"; }
  void onWindowHide() override { seen << "hide"; }
};

}  // namespace

TEST(WindowControl, DefaultSizeAndRestoredPosition) {
  FixedScreens screens;
  screens.displays = {DisplayInfo{QSizeF(1280, 720), QPointF(0, 0), QSizeF(1280, 600), 1.0}};
  EXPECT_EQ(defaultWindowSize(screens), QSizeF(864, 600));
  screens.failPrimary = true;
  EXPECT_EQ(defaultWindowSize(screens), QSizeF(864, 650));

  const std::vector<DisplayInfo> one{DisplayInfo{QSizeF(1920, 1080), QPointF(0, 0), QSizeF(1920, 1040), 1.0}};
  WindowProps saved{800, 600, 100.0, 100.0, 2.0};
  EXPECT_EQ(restoredWindowPosition(saved, one, 1.0), std::optional<QPointF>(QPointF(200, 200)));
  WindowProps detached{800, 600, 3000.0, 3000.0, 1.0};  // on a monitor that is gone
  EXPECT_EQ(restoredWindowPosition(detached, one, 1.0), std::nullopt);
  WindowProps noTop{800, 600, std::nullopt, 100.0, 1.0};
  EXPECT_EQ(restoredWindowPosition(noTop, one, 1.0), std::nullopt);
  WindowProps overhanging{800, 600, -500.0, -700.0, 1.0};  // bottom-right still on the display
  EXPECT_EQ(restoredWindowPosition(overhanging, one, 1.0), std::optional<QPointF>(QPointF(-700, -500)));
  const std::vector<DisplayInfo> noPosition{DisplayInfo{QSizeF(1920, 1080), std::nullopt, std::nullopt, 1.0}};
  EXPECT_EQ(restoredWindowPosition(saved, noPosition, 1.0), std::nullopt);
}

TEST(WindowControl, InitPreparesTheWindowAndCentresAnUnsavedOne) {
  WindowRig rig;
  rig.screens->cursor = QPointF(2500, 300);  // on the second display
  rig.screens->displays.push_back(DisplayInfo{QSizeF(1280, 1024), QPointF(1920, 0), QSizeF(1280, 984), 1.0});
  test::runSync(rig.window.init(WindowProps{}));
  EXPECT_TRUE(rig.window.initialised());
  EXPECT_TRUE(rig.plugin.preventClose());
  EXPECT_TRUE(rig.widget.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(rig.widget.size(), QSize(864, 650));
  EXPECT_EQ(rig.widget.minimumSize(), QSize(380, 400));
  // Centred in the second display's visible area: (1920 + (1280 − 864) / 2, (984 − 650) / 2).
  EXPECT_EQ(rig.widget.pos(), QPoint(1920 + 208, 167));

  WindowRig restored;
  test::runSync(restored.window.init(WindowProps{800, 600, 100.0, 120.0, 1.0}));
  EXPECT_EQ(restored.widget.geometry(), QRect(120, 100, 800, 600));
}

TEST(WindowControl, VisibilityStepsRunOneAfterAnotherAndAFailureDoesNotBlock) {
  WindowRig rig;
  test::runSync(rig.window.show());
  ASSERT_TRUE(rig.widget.isVisible());
  // Two toggles back to back: the second asks afresh, after the first hid the window.
  auto first = rig.window.toggle();
  auto second = rig.window.toggle();
  test::runSync(std::move(first));
  test::runSync(std::move(second));
  EXPECT_TRUE(rig.widget.isVisible());
  EXPECT_EQ(rig.platform->calls.filter(QStringLiteral("isVisible")).size(), 2);

  rig.platform->failOn = QStringLiteral("hide");
  EXPECT_THROW(test::runSync(rig.window.hide()), PlatformChannelException);
  rig.platform->failOn.clear();
  test::runSync(rig.window.hide());
  EXPECT_FALSE(rig.widget.isVisible());

  // Hiding for the exit tells the native side first; its failure still hides, then surfaces.
  test::runSync(rig.window.show());
  rig.platform->failOn = QStringLiteral("beginExit");
  EXPECT_THROW(test::runSync(rig.window.hide(true)), PlatformChannelException);
  EXPECT_FALSE(rig.widget.isVisible());
}

TEST(WindowControl, GeometryIsCapturedOnlyFromANormalWindow) {
  WindowRig rig;
  test::runSync(rig.window.init(WindowProps{}));
  rig.widget.setGeometry(40, 50, 900, 700);
  test::runSync(rig.window.show());
  const auto captured = test::runSync(rig.window.captureNormalGeometry(WindowProps{}));
  ASSERT_TRUE(captured.has_value());
  EXPECT_EQ(*captured, (WindowProps{900, 700, 50.0, 40.0, 1.0}));
  rig.widget.showMaximized();
  EXPECT_EQ(test::runSync(rig.window.captureNormalGeometry(WindowProps{})), std::nullopt);
}

TEST(WindowControl, AnUnsupportedEffectIsAskedForAgainEachTime) {
  WindowRig rig;
  EXPECT_EQ(test::runSync(rig.window.setBlur(Brightness::dark, true, 0xFF112233)), std::nullopt);
  EXPECT_EQ(test::runSync(rig.window.setBlur(Brightness::dark, true, 0xFF112233)), std::nullopt);
  EXPECT_EQ(rig.platform->calls.filter(QStringLiteral("isEffectSupported")).size(), 4);  // mica, blur, twice
  EXPECT_TRUE(rig.platform->calls.last().contains(QStringLiteral("\"effect\":\"none\"")));
  EXPECT_TRUE(rig.platform->calls.last().contains(QString::number(0x80112233)));  // tint at half alpha
}

TEST(WindowControl, WindowEventsReachListenersAndCloseIsHeldBack) {
  WindowRig rig;
  test::runSync(rig.window.init(WindowProps{}));
  test::runSync(rig.window.show());
  EventLog first;
  EventLog second;
  Subscription firstSub = rig.desktop.addListener(&first);
  Subscription secondSub = rig.desktop.addListener(&second);
  first.onClose = [&] { firstSub.reset(); };  // leaves while handling: the other still hears it
  rig.widget.close();
  EXPECT_TRUE(rig.widget.isVisible());  // the application decides what closing means
  rig.widget.close();
  EXPECT_EQ(first.seen, QStringList{"close"});
  EXPECT_EQ(second.seen, (QStringList{"close", "close"}));

  rig.widget.showMinimized();
  rig.widget.showNormal();
  EXPECT_TRUE(second.seen.contains(QStringLiteral("minimize")));
  EXPECT_TRUE(second.seen.contains(QStringLiteral("restore")));

  EXPECT_THROW(rig.desktop.handleMethodCall(QStringLiteral("resize"), Json::object()), PlatformChannelException);
  rig.desktop.handleMethodCall(QStringLiteral("onEvent"), Json{{"name", "no-such-event"}});  // ignored

  test::runSync(rig.desktop.close());  // the application's own close goes through
  EXPECT_FALSE(rig.widget.isVisible());
}

TEST(WindowControl, ClosingTheStartUpErrorWindowRunsTheExitOfItsOwnWindow) {
  // Two handles in one process (tests, a handle made again): each close runs its own exit.
  int firstExits = 0;
  int secondExits = 0;
  auto first = std::make_unique<WindowRig>();
  first->window.initFailureExit = [&] { ++firstExits; };
  test::runSync(first->window.showInitFailure());
  first->widget.close();
  EXPECT_EQ(firstExits, 1);

  WindowRig second;
  second.window.initFailureExit = [&] { ++secondExits; };
  test::runSync(second.window.showInitFailure());
  EXPECT_TRUE(second.widget.isVisible());
  second.widget.close();
  EXPECT_EQ(secondExits, 1);
  EXPECT_EQ(firstExits, 1);

  // A handle that is gone leaves nothing listening behind.
  first.reset();
  second.widget.close();
  EXPECT_EQ(secondExits, 2);
}

TEST(WindowControl, AQueryAnsweredWithNothingFails) {
  class Silent : public WindowPlatform {
    QCoro::Task<Json> invoke(QString, Json) override { co_return Json(); }
  };
  DesktopWindow desktop;
  desktop.setPlatform(std::make_shared<Silent>());
  try {
    test::runSync(desktop.isVisible());
    ADD_FAILURE() << "no failure";
  } catch (const PlatformChannelException& e) {
    EXPECT_EQ(e.code(), QStringLiteral("bad_result"));
    EXPECT_EQ(e.channelMessage(), QStringLiteral("isVisible answered null"));
  }
}

TEST(WindowControl, PinningKeepsTheNativeWindowAndItsVisibility) {
  WindowRig rig;
  test::runSync(rig.window.show());
  ASSERT_TRUE(rig.widget.isVisible());
  const WId native = rig.widget.winId();
  EventLog log;
  Subscription listening = rig.desktop.addListener(&log);
  for (const bool on : {true, false, true}) {
    test::runSync(rig.desktop.setAlwaysOnTop(on));
    EXPECT_EQ(test::runSync(rig.desktop.isAlwaysOnTop()), on);
    EXPECT_EQ(rig.widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on) << "the native window took it";
    EXPECT_TRUE(rig.widget.isVisible());
    EXPECT_EQ(rig.widget.winId(), native) << "the native window is not made anew (it would flash)";
  }
  EXPECT_FALSE(log.seen.contains("hide")) << log.seen.join(",").toStdString();
}

TEST(WindowControl, WithoutATrayHostHidesMinimiseAndOnlyAClosesIsToldOnceExitHides) {
  WindowRig rig;
  int told = 0;
  rig.window.visibility().onMinimizedWithoutTray = [&] { ++told; };
  rig.window.visibility().setTrayHostMissing(true);
  test::runSync(rig.window.show());
  ASSERT_TRUE(rig.widget.isVisible());
  // A hide the user did not ask for by closing (a silent start) minimises and tells nothing,
  // not even when the window is back.
  test::runSync(rig.window.hide());
  EXPECT_TRUE(rig.widget.isVisible());
  EXPECT_TRUE(rig.widget.isMinimized());
  test::runSync(rig.window.show());
  EXPECT_FALSE(rig.widget.isMinimized());
  EXPECT_EQ(told, 0) << "no close, no notice";
  // The close handling's hide and the hot key's toggle minimise: the window stays reachable.
  test::runSync(rig.window.hideOnClose());
  EXPECT_TRUE(rig.widget.isVisible());
  EXPECT_TRUE(rig.widget.isMinimized());
  EXPECT_FALSE(rig.plugin.skipTaskbar()) << "it stays in the taskbar";
  EXPECT_EQ(told, 0) << "told when the window is back, where the user sees it";
  // The native window shown anew (a web view made it again) is not the user bringing it back.
  rig.desktop.handleMethodCall(QStringLiteral("onEvent"), Json{{"name", "show"}});
  EXPECT_EQ(told, 0);
  test::runSync(rig.window.toggle());
  EXPECT_FALSE(rig.widget.isMinimized()) << "a toggle brings a minimised window back";
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(rig.widget.isVisible());
  test::runSync(rig.window.toggle());
  EXPECT_TRUE(rig.widget.isMinimized());
  EXPECT_TRUE(rig.widget.isVisible());
  EXPECT_EQ(told, 1) << "the user is told once";
  // The exit still hides the window for good.
  test::runSync(rig.window.hide(true));
  EXPECT_FALSE(rig.widget.isVisible());

  // With a tray host, hiding to it stays as it was.
  WindowRig tray;
  test::runSync(tray.window.show());
  test::runSync(tray.window.hide());
  EXPECT_FALSE(tray.widget.isVisible());
  EXPECT_TRUE(tray.plugin.skipTaskbar());
}
