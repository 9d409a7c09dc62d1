// The tray glue: icon file, tool tip and menu for the tray inputs, the shortcut hints, and
// silence after shut-down; and the manager's rebuild passes.

#include <gtest/gtest.h>

#include "manager/hotkey_manager.h"
#include "manager/tray_manager.h"
#include "manager/tray_menu.h"
#include "state/providers/group_views.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::manager;

namespace {

// Checks the path from tray inputs to what the user sees: TrayState becomes an icon, a tool tip
// and a list of entries, and AppTray hands them to a Tray client whose platform is the recorder
// here. Menus are compared as text outlines, while hooks are run by taking an entry by its index,
// so a change in entry order breaks both kinds of test. The last tests put a TrayManager or the
// tray state provider over a container and change the settings beneath it.
class TrayMenuCallLog : public TrayPlatform {
 public:
  std::vector<std::pair<QString, Json>> calls;
  QCoro::Task<Json> invoke(QString method, Json arguments) override {
    calls.emplace_back(method, arguments);
    co_return method == QLatin1String("show") ? Json(true) : Json(nullptr);
  }
};

// "label[detail]{checked}" per entry, "-" for a separator.
QStringList trayMenuOutline(const std::vector<TrayMenuItem>& menu) {
  QStringList out;
  for (const auto& item : menu) {
    if (std::holds_alternative<TrayMenuSeparator>(item)) {
      out << QStringLiteral("-");
    } else if (const auto* a = std::get_if<TrayMenuAction>(&item)) {
      // A detail that is present but empty would show as "[]", so a bare label in an outline
      // proves that the entry has no detail at all.
      out << a->label + (a->detail ? QStringLiteral("[%1]").arg(*a->detail) : QString());
    } else if (const auto* c = std::get_if<TrayMenuCheckbox>(&item)) {
      out << c->label + (c->detail ? QStringLiteral("[%1]").arg(*c->detail) : QString()) +
                 (c->checked ? QStringLiteral("{x}") : QString());
    }
  }
  return out;
}

// The hint tests expect this key to be written as "S", as in "Start[Ctrl+Alt+S]".
constexpr qint64 kTrayKeyS = 7 * 65536 + 0x16;

}  // namespace

TEST(AppTrayIcon, IconFollowsSafeModeRunningAndTun) {
  struct Case {
    bool running, safeMode, tun;
    const char* file;
  };
  // The rows fix the precedence: safe mode gives status_4 whatever the rest, then a stopped
  // program gives status_1 even with TUN on, and only a running one is split by TUN into status_3
  // and status_2.
  const Case cases[] = {{true, true, true, "status_4"}, {false, false, true, "status_1"},
                        {true, false, true, "status_3"}, {true, false, false, "status_2"},
                        {false, true, false, "status_4"}};
  for (const auto& c : cases) {
    EXPECT_EQ(AppTray::getTrayIcon(c.running, true, c.safeMode, c.tun),
              QStringLiteral("assets/images/tray/windows/%1.ico").arg(QLatin1String(c.file)));
  }
}

TEST(AppTrayMenu, StoppedMenuHasElevenEntriesAndModeChecks) {
  AppTray glue;
  TrayState state;
  state.mode = Mode::global;
  state.autoLaunch = true;
  EXPECT_EQ(trayMenuOutline(glue.buildMenu(state, true)),
            (QStringList{"Show", "Start", "-", "Rule", "Global{x}", "Direct", "-", "Auto launch{x}",
                         "Copy environment variables", "-", "Exit"}));
}

TEST(AppTrayMenu, RunningMenuShowsStopTunAndSystemProxyOnlyWithoutUnifiedControl) {
  AppTray glue;
  TrayState state;
  state.isStart = true;
  // A suspended run still counts as started, so the menu must offer Stop, not Start.
  state.suspended = true;
  state.tunEnable = true;
  state.systemProxy = true;
  // systemProxy is on, yet its entry is absent while the second argument is true. With false it
  // comes right after TUN, which moves the separator from index 8 to 9.
  EXPECT_EQ(trayMenuOutline(glue.buildMenu(state, true)),
            (QStringList{"Show", "Stop", "-", "Rule{x}", "Global", "Direct", "-", "TUN{x}", "-", "Auto launch",
                         "Copy environment variables", "-", "Exit"}));
  const auto separate = trayMenuOutline(glue.buildMenu(state, false));
  EXPECT_EQ(separate.mid(7, 3), (QStringList{"TUN{x}", "System proxy{x}", "-"}));
}

TEST(AppTrayMenu, ShortcutHintsComeFromTheBindings) {
  AppTray glue;
  TrayState state;
  HotKeyAction start{HotAction::start, kTrayKeyS, {}};
  start.modifiers.insert(KeyboardModifier::control);
  start.modifiers.insert(KeyboardModifier::alt);
  state.hotKeys.insert(HotAction::start, start);
  // The action is in the map but has no key, so the menu has to check the key itself and not just
  // whether a binding exists.
  state.hotKeys.insert(HotAction::exit, HotKeyAction{HotAction::exit, std::nullopt, {}});
  const auto outline = trayMenuOutline(glue.buildMenu(state, true));
  EXPECT_EQ(outline[1], QStringLiteral("Start[Ctrl+Alt+S]"));
  EXPECT_EQ(outline.last(), QStringLiteral("Exit"));  // a binding without a key gives no hint
}

TEST(AppTrayMenu, EntriesRunTheirHooks) {
  AppTray glue;
  QStringList ran;
  glue.hooks.toggleRunning = [&] { ran << "running"; };
  glue.hooks.changeMode = [&](Mode m) { ran << QStringLiteral("mode:%1").arg(int(m)); };
  glue.hooks.exit = [&] { ran << "exit"; };
  const auto menu = glue.buildMenu(TrayState{}, true);
  // The indexes are those of the stopped menu: 0 Show, 1 Start, 5 Direct, 10 Exit. std::get throws
  // if an entry is of another kind, so these lines also fix Start as a checkbox and Exit as an
  // action.
  std::get<TrayMenuCheckbox>(menu[1]).action();
  std::get<TrayMenuCheckbox>(menu[5]).action();
  std::get<TrayMenuAction>(menu[10]).action();
  std::get<TrayMenuAction>(menu[0]).action();  // no window hook: nothing happens
  EXPECT_EQ(ran, (QStringList{"running", "mode:2", "exit"}));
}

TEST(AppTrayUpdate, SafeModeToolTipAndNothingAfterShutdown) {
  auto log = std::make_shared<TrayMenuCallLog>();
  Tray client;
  client.setPlatform(log);
  AppTray glue(client);
  TrayState state;
  state.isStart = true;
  state.tunEnable = true;
  state.safeMode = true;
  test::runSync(glue.update(state, true));
  ASSERT_EQ(log->calls.size(), 1u);
  EXPECT_EQ(log->calls[0].second["toolTip"], "VELDRA (Safe mode)");
  EXPECT_TRUE(QString::fromStdString(log->calls[0].second["icon"]["path"]).endsWith("status_4.ico"));

  test::runSync(glue.shutdown());
  // This changes the icon and tool tip, so the update below could not be skipped as unchanged;
  // only the shutdown keeps it silent. The two calls are the first show and the hide.
  state.safeMode = false;
  test::runSync(glue.update(state, true));
  ASSERT_EQ(log->calls.size(), 2u);
  EXPECT_EQ(log->calls[1].first, QStringLiteral("hide"));
}

TEST(TrayManagerPasses, TenChangesDuringOneRebuildCauseExactlyOneMore) {
  // The group views read the database; the tray only needs their values here.
  state::Container container({state::currentGroupsStateProvider.overrideWithValue(GroupsState{}),
                              state::selectedMapProvider.overrideWithValue(SelectedMap{})});
  Tray client;
  // Holds the first rebuild open while the changes arrive. It is declared before the manager, and
  // so outlives it, because the rebuild callback refers to it.
  Completion<> gate;
  int passes = 0;
  TrayManager manager(container,
                      {[&]() -> QCoro::Task<void> {
                         ++passes;
                         // Only the first pass waits; the follow-up pass runs straight through, so
                         // completing the gate once is enough.
                         if (passes == 1) co_await gate.wait();
                       },
                       {}},
                      client);
  // An exception while the tray state is computed ends the test here with its own message, before
  // the pass counts could fail for a less clear reason.
  try {
    (void)container.read(trayStateProvider);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  for (int i = 0; i < 10; ++i) {
    container.notifier(state::patchClashConfigProvider).update([i](PatchClashConfig p) {
      // Ports 8000 to 8009 make each step a different configuration, so none of the ten can pass
      // as no change.
      p.mixedPort = 8000 + i;
      return p;
    });
  }
  // The changes start no second pass beside the waiting one. They are merged into one pending
  // rebuild, which brings the count to 2 once the gate opens.
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(manager.updating());
  gate.complete();
  ASSERT_TRUE(test::spinUntil([&] { return !manager.updating(); }));
  EXPECT_EQ(passes, 2);
}

TEST(TrayManagerPasses, IconClickShowsTheWindow) {
  state::Container container;
  Tray client;
  int shown = 0;
  // The first hook, the rebuild, is left empty; the second is the one an icon click must reach,
  // through the client's event.
  TrayManager manager(container, {{}, [&] { ++shown; }}, client);
  client.handleMethodCall(QStringLiteral("onIconActivated"), nullptr);
  EXPECT_EQ(shown, 1);
}

TEST(TrayStateInputs, MenuHintsSkipCapsLockOnlyAndRefusedBindings) {
  state::Container container({state::currentGroupsStateProvider.overrideWithValue(GroupsState{}),
                              state::selectedMapProvider.overrideWithValue(SelectedMap{})});
  HotKeyAction start{HotAction::start, kTrayKeyS, {}};
  start.modifiers.insert(KeyboardModifier::control);
  HotKeyAction tun{HotAction::tun, kTrayKeyS, {}};
  // Caps Lock is this binding's only modifier, which is not enough for a hint.
  tun.modifiers.insert(KeyboardModifier::capsLock);
  HotKeyAction exit{HotAction::exit, kTrayKeyS, {}};
  exit.modifiers.insert(KeyboardModifier::alt);
  container.notifier(state::hotKeyActionsProvider).setState({start, tun, exit});
  // Exit has a key and a proper modifier, so its entry in the failures is the only thing that
  // keeps it out. Of the three bindings just start remains.
  container.notifier(hotKeyFailuresProvider).setState({{HotAction::exit, QStringLiteral("taken")}});
  const TrayState state = container.read(trayStateProvider);
  EXPECT_EQ(state.hotKeys.keys(), QList<HotAction>{HotAction::start});
  EXPECT_FALSE(state.isStart);
  EXPECT_FALSE(state.suspended);
}
