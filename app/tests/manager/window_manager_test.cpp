// The window manager layer: geometry kept across a restart (through the preferences file),
// the capture timing, the published visibility, the window events' handling, the backdrop
// effect and the launch-at-login debounce.

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "manager/window_manager.h"
#include "manager/window_plugin.h"
#include "models/config.h"
#include "settings/preferences.h"
#include "state/providers/location_permissions.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "window_test_platform.h"

using namespace veldra;
using namespace veldra::manager;

namespace {

// Runs the window layer on a fake clock in two setups. One models whole program runs over a
// preferences file: a real QWidget reports its moves through the plugin, the manager captures them
// into the settings container, the write-back stores them, and the next run reads them back. The
// other puts a scripted platform behind the channel, injects events by name and records the hooks
// that ran, so timing and late answers can be staged. In both, delays elapse when a test advances
// the clock, and work queued in Qt needs processEvents as well.
class WinMgrKey : public ConfigKeyLoader {
 public:
  // The same 32 bytes in every run, so what one run encrypts the next one can decrypt.
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, 'w'); }
};

class WinMgrScreens : public ScreenInfo {
 public:
  // The first entry is the primary display. The list must be filled before anyone asks, because
  // front() on an empty vector is undefined.
  std::vector<DisplayInfo> displays;
  // Stays at (0, 0) unless a test moves it, a point that lies on kWinMgrMain.
  QPointF cursor;
  DisplayInfo primaryDisplay() override { return displays.front(); }
  std::vector<DisplayInfo> allDisplays() override { return displays; }
  QPointF cursorPosition() override { return cursor; }
};

// One run of the program: its preferences over `path`, its settings, its window and the
// window layer, on fake time.
struct WinMgrProcess {
  // Only wires the objects together; the window and the manager come to life in start(), so a test
  // can still adjust members in between.
  WinMgrProcess(const QString& path, std::vector<DisplayInfo> displays)
      : encryption(std::make_shared<WinMgrKey>()),
        preferences(
            [path]() -> QCoro::Task<std::shared_ptr<PreferencesLayer>> {
              auto store = std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(path));
              co_return std::shared_ptr<PreferencesLayer>(co_await PreferencesLayer::open(store));
            },
            encryption) {
    screens->displays = std::move(displays);
    // The plugin is a member of this struct, so the shared pointer gets a deleter that does
    // nothing; the default one would delete an object it does not own.
    desktop.setPlatform(std::shared_ptr<WindowPlatform>(&plugin, [](WindowPlatform*) {}));
    desktop.setScreenInfo(screens);
    window.registerUrlSchemes = nullptr;
    // A fixed scale makes the last field of the captured WindowProps predictable: 1.0 on whatever
    // screen the test runs.
    window.currentScale = [] { return 1.0; };
  }
  // The stored document as the next start-up reads it.
  Config storedConfig() { return Config::realFromJson(test::runSync(preferences.getConfigMap())); }
  // Start-up: settings from the file, the window prepared and shown, the layer mounted.
  void start() {
    // The container has to exist first: the write-back and the manager are built on it, and the
    // window's init takes its geometry from it. The manager is mounted last, over a window that is
    // already shown.
    container = std::make_unique<state::Container>(state::buildConfigOverrides(storedConfig()));
    // Shares the debouncer with the manager, so advancing the one fake clock drives both the
    // capture delay and the delay before saving.
    writeBack = std::make_unique<state::SettingsWriteBack>(
        *container, [this](Config c) { return preferences.saveConfig(std::move(c)); }, &debouncer);
    test::runSync(window.init(container->read(state::windowSettingProvider)));
    test::runSync(window.show());
    manager = std::make_unique<WindowManager>(*container, WindowManager::Hooks{.glue = &window}, desktop, &debouncer);
    QCoreApplication::processEvents();
  }
  // Moves the fake clock first and then drains the Qt queue, so that work posted by the timers
  // that came due is done on return.
  void advance(int ms) {
    clock.advance(Millis(ms));
    QCoreApplication::processEvents();
  }
  WindowProps saved() const { return container->read(state::windowSettingProvider); }

  // Declared first because members are destroyed in reverse order: everything below, the debouncer
  // included, is gone before the clock that `scoped` refers to.
  FakeClock clock;
  ScopedClock scoped{clock};
  Debouncer debouncer;
  LocalConfigEncryption encryption;
  Preferences preferences;
  QWidget widget;
  DesktopWindow desktop;
  std::shared_ptr<WinMgrScreens> screens = std::make_shared<WinMgrScreens>();
  // Closes the loop: what the widget reports goes back into `desktop` the way a native event
  // would. The widget is declared earlier, so it outlives the plugin that points to it.
  QtWindowPlugin plugin{&widget, [this](const QString& m, const Json& a) { desktop.handleMethodCall(m, a); }};
  Window window{desktop};
  std::unique_ptr<state::Container> container;
  std::unique_ptr<state::SettingsWriteBack> writeBack;
  // Last member, so it is destroyed first, while the container, the window and the debouncer it
  // was given still exist.
  std::unique_ptr<WindowManager> manager;
};

// The second size is 40 shorter than the first, and centring is expected to use it: a window 700
// high ends up at y = (1040 - 700) / 2 = 170.
const DisplayInfo kWinMgrMain{QSizeF(1920, 1080), QPointF(0, 0), QSizeF(1920, 1040), 1.0};
// Begins where the main display ends, at x = 1920, so a window at x = 2100 starts 180 inside this
// one and off the main display.
const DisplayInfo kWinMgrRight{QSizeF(1280, 1024), QPointF(1920, 0), QSizeF(1280, 984), 1.0};

// The manager over a scripted platform. The hooks append to `ran` instead of acting, so a test can
// check which ones ran, how often and in what order.
struct WinMgrEventRig {
  WinMgrEventRig() {
    desktop.setPlatform(platform);
    window.registerUrlSchemes = nullptr;
    window.currentScale = [] { return 1.0; };
    hooks.glue = &window;
    hooks.handleClose = [this]() -> QCoro::Task<void> {
      ran << "handleClose";
      co_return;
    };
    hooks.handleExit = [this]() -> QCoro::Task<void> {
      ran << "handleExit";
      co_return;
    };
    // Reads the flag each time it is asked, so a test can begin an exit after the mount.
    hooks.exitStarted = [this] { return exiting; };
    hooks.savePreferencesDebounced = [this] { ran << "saveDebounced"; };
    hooks.updateAutoLaunch = [this](bool on) -> QCoro::Task<void> {
      ran << (on ? QStringLiteral("autoLaunch:on") : QStringLiteral("autoLaunch:off"));
      co_return;
    };
  }
  // Kept apart from the constructor because mounting already queries the visibility and requests
  // the effect; answers to be held must be set up before it.
  void mount() { manager = std::make_unique<WindowManager>(container, hooks, desktop, &debouncer); }
  // Enters through the same method call handler that the plugin feeds in WinMgrProcess, so the
  // path from the channel to the manager is covered too.
  void event(const char* name) { desktop.handleMethodCall(QStringLiteral("onEvent"), Json{{"name", name}}); }
  bool visible() { return container.read(state::desktopWindowVisibleProvider); }

  FakeClock clock;
  ScopedClock scoped{clock};
  Debouncer debouncer;
  DesktopWindow desktop;
  std::shared_ptr<test::ScriptedWindowPlatform> platform = std::make_shared<test::ScriptedWindowPlatform>();
  Window window{desktop};
  state::Container container;
  WindowManager::Hooks hooks;
  QStringList ran;
  bool exiting = false;
  std::unique_ptr<WindowManager> manager;
};

}  // namespace

TEST(WindowManagerGeometry, TheLastGeometrySurvivesARestartAndAGoneDisplayCentresTheWindow) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("preferences.json"));
  {
    // Each run lives in its own block, so it is fully torn down before the next one opens the same
    // file.
    WinMgrProcess first(path, {kWinMgrMain, kWinMgrRight});
    first.start();
    ASSERT_TRUE(first.widget.isVisible());
    EXPECT_EQ(first.widget.size(), QSize(864, 650));  // nothing saved yet: the default size

    // A drag across the screen: many moves, one capture 120 ms after the last.
    for (int x = 100; x <= 2100; x += 500) {
      // Five positions: 100, 600, 1100, 1600 and 2100. Each is followed by 100 ms, less than the
      // capture delay, so each move restarts the wait and the last one leaves 20 ms to go.
      first.widget.setGeometry(x, 150, 900, 700);
      QCoreApplication::processEvents();
      first.advance(100);
    }
    EXPECT_EQ(first.saved(), WindowProps{});  // still moving
    first.advance(20);
    // The fields run width, height, top, left, scale, so y = 150 stands before x = 2100.
    EXPECT_EQ(first.saved(), (WindowProps{900, 700, 150.0, 2100.0, 1.0}));
    // The settings write-back stores it 600 ms later.
    first.advance(600);
    // Advancing the clock starts the save, but the file may be written a little later, so the test
    // polls for the new x before it ends this run.
    ASSERT_TRUE(test::spinUntil([&] {
      QFile file(path);
      return file.open(QIODevice::ReadOnly) && file.readAll().contains("2100");
    }));
  }
  {
    WinMgrProcess second(path, {kWinMgrMain, kWinMgrRight});
    second.start();
    EXPECT_EQ(second.widget.geometry(), QRect(2100, 150, 900, 700));
  }
  {
    // The right-hand display is gone: the window comes back centred where the pointer is.
    WinMgrProcess third(path, {kWinMgrMain});
    third.start();
    // With x = 2100 outside the remaining display the position is dropped but the size kept: the
    // result is (510, 170) at 900 by 700.
    EXPECT_EQ(third.widget.geometry(), QRect((1920 - 900) / 2, (1040 - 700) / 2, 900, 700));
  }
}

TEST(WindowManagerGeometry, MaximisedMinimisedAndFullScreenWindowsAreNeverCaptured) {
  struct Case {
    const char* interrupt;  // arrives inside the 120 ms after a move
    bool captured;
  };
  // Each case gets a fresh rig, so a capture left over from one cannot count for the next. "focus"
  // is the control: an event that must not cancel the capture.
  for (const Case& c : {Case{"maximize", false}, Case{"minimize", false}, Case{"enter-full-screen", false},
                        Case{"focus", true}}) {
    WinMgrEventRig rig;
    test::runSync(rig.window.init(WindowProps{}));
    rig.mount();
    rig.event("geometry-changed");
    rig.clock.advance(Millis(60));
    rig.event(c.interrupt);
    // 260 ms after the move in total, well past the 120 ms delay, so a capture that was not
    // cancelled has run by now.
    rig.clock.advance(Millis(200));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.container.read(state::windowSettingProvider) != WindowProps{}, c.captured) << c.interrupt;
    // Holds in all four cases: the wait was either cancelled or has run out.
    EXPECT_FALSE(rig.manager->captureScheduled()) << c.interrupt;
  }

  // Unmaximising and restoring capture again; a failing capture is logged and changes nothing.
  WinMgrEventRig rig;
  test::runSync(rig.window.init(WindowProps{}));
  rig.mount();
  rig.event("unmaximize");
  rig.clock.advance(Millis(120));
  // These are the scripted bounds x 10, y 20, 800 by 600, with top before left.
  EXPECT_EQ(rig.container.read(state::windowSettingProvider), (WindowProps{800, 600, 20.0, 10.0, 1.0}));
  test::LogCapture log;
  rig.platform->failOn = QStringLiteral("getBounds");
  rig.event("restore");
  rig.clock.advance(Millis(120));
  EXPECT_TRUE(log.contains(QStringLiteral("Window geometry capture failed: ")));
  EXPECT_EQ(rig.container.read(state::windowSettingProvider), (WindowProps{800, 600, 20.0, 10.0, 1.0}));
}

TEST(WindowManagerVisibility, HidingWinsOverAnEarlierQueryThatAnswersLate) {
  WinMgrEventRig rig;
  rig.mount();
  EXPECT_TRUE(rig.visible());  // the mount asked the window

  // An isVisible query waits on this gate, which lets a test choose when the answer arrives.
  Completion<> release;
  rig.platform->held[QStringLiteral("isVisible")] = release;
  rig.event("show");     // asks again; the answer is held back
  rig.event("minimize");  // publishes at once
  EXPECT_FALSE(rig.visible());
  release.complete();
  QCoreApplication::processEvents();
  EXPECT_FALSE(rig.visible());  // the late "visible" is stale
  // Only the minimise asked for a save; neither the mount nor the show did.
  EXPECT_EQ(rig.ran, QStringList{"saveDebounced"});

  rig.platform->held.clear();
  rig.event("restore");
  EXPECT_TRUE(rig.visible());
  rig.event("hide");
  EXPECT_FALSE(rig.visible());
  rig.platform->answers[QStringLiteral("isMinimized")] = true;
  rig.event("show");
  EXPECT_FALSE(rig.visible());  // shown but minimised is not visible

  test::LogCapture log;
  rig.platform->failOn = QStringLiteral("isMinimized");
  rig.event("show");
  EXPECT_TRUE(log.contains(QStringLiteral("Window visibility check failed: ")));
}

TEST(WindowManagerEvents, EventsReachTheirActions) {
  WinMgrEventRig rig;
  rig.mount();
  // The mount has sent calls of its own; they are cleared so that the checks see only what the
  // events cause.
  rig.platform->calls.clear();
  rig.event("close");
  rig.event("should-terminate");
  rig.event("maximize");
  rig.event("unmaximize");
  EXPECT_EQ(rig.ran, (QStringList{"handleClose", "handleExit"}));
  EXPECT_TRUE(rig.platform->calls.contains(QStringLiteral("setRoundedCorners{\"value\":false}")));
  EXPECT_EQ(rig.platform->calls.last(), QStringLiteral("setRoundedCorners{\"value\":true}"));

  rig.platform->calls.clear();
  rig.event("activate");
  EXPECT_TRUE(rig.platform->calls.contains(QStringLiteral("show{\"inactive\":false}")));
  rig.platform->calls.clear();
  rig.exiting = true;  // an exit has begun: the window stays hidden
  rig.event("activate");
  EXPECT_TRUE(rig.platform->calls.isEmpty());

  rig.manager.reset();  // unmounted: events reach nothing
  rig.event("close");
  // The one entry is from the close at the top of the test; `desktop` still receives this event,
  // but no manager is left to act on it.
  EXPECT_EQ(rig.ran.count(QStringLiteral("handleClose")), 1);
}

TEST(WindowManagerEvents, LaunchAtLoginFollowsTheLastSettingOnce) {
  WinMgrEventRig rig;
  rig.mount();
  auto flip = [&](bool on) {
    rig.container.notifier(state::appSettingProvider).update([on](AppSettingProps s) {
      s.autoLaunch = on;
      return s;
    });
  };
  // On at 0 ms, off at 300, on again at 600. Each change restarts a 600 ms wait, so nothing runs
  // at 1199 and a single "on" runs at 1200; the "off" never reaches the hook.
  flip(true);
  rig.clock.advance(Millis(300));
  flip(false);
  rig.clock.advance(Millis(300));
  flip(true);
  rig.clock.advance(Millis(599));
  EXPECT_TRUE(rig.ran.isEmpty());
  rig.clock.advance(Millis(1));
  EXPECT_EQ(rig.ran, QStringList{"autoLaunch:on"});
}

TEST(WindowManagerEffect, OnlyTheLatestEffectAnswerIsPublished) {
  WinMgrEventRig rig;
  Completion<> release;
  rig.platform->held[QStringLiteral("setEffect")] = release;
  rig.mount();  // the first request is sent and held
  EXPECT_EQ(rig.container.read(state::windowBlurProvider), std::nullopt);
  // Only later requests skip the gate. The first one already waits on its own copy, so clearing
  // the table does not let it go.
  rig.platform->held.clear();
  rig.container.notifier(state::themeSettingProvider).update([](ThemeProps t) {
    t.sidebarBlur = !t.sidebarBlur;
    return t;
  });
  // Read back rather than assumed, so the test holds whichever way sidebarBlur starts: 0.5 is
  // expected when the flip turned it on, no value when it turned it off.
  const bool enabled = rig.container.read(state::themeSettingProvider).sidebarBlur;
  EXPECT_EQ(rig.container.read(state::windowBlurProvider), enabled ? std::optional<double>(0.5) : std::nullopt);
  release.complete();  // the first answer comes last and is dropped
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.container.read(state::windowBlurProvider), enabled ? std::optional<double>(0.5) : std::nullopt);

  test::LogCapture log;
  rig.platform->failOn = QStringLiteral("setEffect");
  // Another flip is needed to send a new request. This one throws, and the failure publishes no
  // blur instead of keeping the previous value.
  rig.container.notifier(state::themeSettingProvider).update([](ThemeProps t) {
    t.sidebarBlur = !t.sidebarBlur;
    return t;
  });
  EXPECT_TRUE(log.contains(QStringLiteral("Window blur failed: ")));
  EXPECT_EQ(rig.container.read(state::windowBlurProvider), std::nullopt);
}
