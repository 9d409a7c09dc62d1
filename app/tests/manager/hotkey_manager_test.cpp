// Global hot keys: binding conversion, registration runs that follow the bindings, the
// published failures, and presses running their actions.

#include <QShortcut>
#include <QWidget>

#include <gtest/gtest.h>

#include "manager/hotkey_manager.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "system/hotkey_keys_platform.h"

#include <X11/keysym.h>

using namespace veldra;
using namespace veldra::manager;

namespace {

// Records each registration run; refuses the ids in `refuse`, or fails whole on demand.
class HotKeyRunLog : public HotKeyBackend {
 public:
  // One entry per setHotKeys call, in order. The tests count entries to see when the manager
  // registers again, and an empty entry means that everything was released.
  std::vector<std::vector<kelvo::HotKeyBinding>> runs;
  // Handed back as the result of each successful run, whatever was requested, so a test can refuse
  // ids that were never asked for.
  std::vector<kelvo::HotKeyFailure> refuse;
  bool failWhole = false;
  bool eventsUnavailable = false;
  // The manager's press handler while it is subscribed. Empty means nobody listens, which the safe
  // mode test relies on.
  std::function<void(quint32)> press;
  QCoro::Task<std::vector<kelvo::HotKeyFailure>> setHotKeys(std::vector<kelvo::HotKeyBinding> decls) override {
    // Recorded before the throw, so a failing run still counts. The exception travels in the task
    // and reaches whoever awaits it, whereas subscribe throws straight at its caller.
    runs.push_back(decls);
    if (failWhole) throw AppException(QStringLiteral("bridge down"));
    co_return refuse;
  }
  Subscription subscribe(std::function<void(quint32)> onPress, std::function<void(const QString&)>) override {
    if (eventsUnavailable) throw AppException(QStringLiteral("no events"));
    press = std::move(onPress);
    // The closure holds a raw pointer to this backend, so the backend has to outlive the
    // subscription.
    return Subscription([this] { press = nullptr; });
  }
};

// 7 in the upper part and 4 in the low 16 bits, 458756 in all. The key table below pairs it with
// XK_a.
constexpr qint64 kHotKeyUsageA = 7 * 65536 + 4;

HotKeyAction hotKeyBinding(HotAction action, std::optional<qint64> key, std::initializer_list<KeyboardModifier> mods) {
  HotKeyAction b{action, key, {}};
  for (auto m : mods) b.modifiers.insert(m);
  return b;
}

// The hooks write to `ran` through the fixture, so the order of entries is the order in which
// actions ran. closeWindow and back stay unset here; the test that needs them fills them in before
// it builds its manager.
struct HotKeyFixture : ::testing::Test {
  state::Container container;
  std::shared_ptr<HotKeyRunLog> backend = std::make_shared<HotKeyRunLog>();
  QStringList ran;
  DesktopActionHooks hooks;
  HotKeyFixture() {
    hooks.toggleRunning = [this] { ran << "toggleRunning"; };
    hooks.changeMode = [this](Mode m) { ran << QStringLiteral("changeMode:%1").arg(int(m)); };
    hooks.toggleSystemProxy = [this] { ran << "toggleSystemProxy"; };
    hooks.exit = [this] { ran << "exit"; };
  }
  void setBindings(std::vector<HotKeyAction> bindings) {
    container.notifier(state::hotKeyActionsProvider).setState(std::move(bindings));
  }
};

}  // namespace

// A binding needs both a key and at least one modifier; either one missing gives no declaration.
// The id is the action's number, 4 for tun, and the same numbers come back in presses and
// refusals.
TEST(HotKeyBindings, BindingsWithoutKeyOrModifiersAreNotRegistered) {
  EXPECT_FALSE(toHotKeyBinding(hotKeyBinding(HotAction::start, std::nullopt, {KeyboardModifier::control})));
  EXPECT_FALSE(toHotKeyBinding(hotKeyBinding(HotAction::start, kHotKeyUsageA, {})));
  const auto decl = toHotKeyBinding(hotKeyBinding(HotAction::tun, kHotKeyUsageA, {KeyboardModifier::shift, KeyboardModifier::alt}));
  ASSERT_TRUE(decl);
  EXPECT_EQ(decl->id, 4u);
  EXPECT_EQ(decl->key, quint32(kHotKeyUsageA));
  EXPECT_EQ(decl->modifiers, (std::vector<kelvo::HotKeyModifier>{kelvo::HotKeyModifier::shift, kelvo::HotKeyModifier::alt}));
}

TEST(HotKeyBindings, KeysBecomeTheSystemsKeyCodes) {
  struct Case {
    qint64 usage;
    std::optional<uint32_t> keysym;
  };
  // The rows take both ends of each run: 0x1E is 1 while 0x27 is 0, so zero comes after the other
  // digits. The last two rows have no key code, one from another upper part (12) and one from
  // within 7.
  const Case cases[] = {{kHotKeyUsageA, XK_a},         {7 * 65536 + 0x1D, XK_z},   {7 * 65536 + 0x27, XK_0},
                        {7 * 65536 + 0x1E, XK_1},      {7 * 65536 + 0x3A, XK_F1},  {7 * 65536 + 0x45, XK_F12},
                        {7 * 65536 + 0x52, XK_Up},     {7 * 65536 + 0x2C, XK_space}, {7 * 65536 + 0x62, XK_KP_0},
                        {12 * 65536 + 0xCD, std::nullopt}, {7 * 65536 + 0x32, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(platform::hotKeyPlatformCode(c.usage), c.keysym) << c.usage;
}

// Names that merely begin with "wayland" count too. A backend is still created for such a session,
// and it is the use of it that throws: through the task for setHotKeys, directly for subscribe.
TEST(HotKeyBindings, WaylandSessionsHaveNoGlobalHotKeys) {
  EXPECT_TRUE(hotKeysAvailableOn(QStringLiteral("xcb")));
  EXPECT_FALSE(hotKeysAvailableOn(QStringLiteral("wayland")));
  EXPECT_FALSE(hotKeysAvailableOn(QStringLiteral("wayland-egl")));
  auto backend = nativeHotKeyBackend(QStringLiteral("wayland"));
  EXPECT_THROW(test::runSync(backend->setHotKeys({})), AppException);
  EXPECT_THROW((void)backend->subscribe([](quint32) {}, {}), AppException);
}

// Of three bindings one is registered: proxy is left out under unified control, which this
// container has without an override, and exit has no key. That leaves start, id 0.
TEST_F(HotKeyFixture, RegistersFollowTheBindingsAndSkipTheProxyUnderUnifiedControl) {
  HotKeyManager manager(container, hooks, backend);
  setBindings({hotKeyBinding(HotAction::start, kHotKeyUsageA, {KeyboardModifier::control}),
               hotKeyBinding(HotAction::proxy, kHotKeyUsageA, {KeyboardModifier::alt}),
               hotKeyBinding(HotAction::exit, std::nullopt, {KeyboardModifier::alt})});
  test::runSync(manager.settled());
  ASSERT_EQ(backend->runs.size(), 2u);  // the first (empty) list, then the new one
  ASSERT_EQ(backend->runs[1].size(), 1u);
  EXPECT_EQ(backend->runs[1][0].id, 0u);

  container.notifier(state::hotKeyActionsProvider).setState(container.read(state::hotKeyActionsProvider));
  test::runSync(manager.settled());
  EXPECT_EQ(backend->runs.size(), 2u);  // an equal list causes no run

}

TEST_F(HotKeyFixture, WithoutUnifiedControlTheProxyBindingIsRegistered) {
  state::Container separate({state::unifiedProxyControlProvider.overrideWithValue(false)});
  // Set before the manager exists, so its first run already carries the binding and there is one
  // run, not two.
  separate.notifier(state::hotKeyActionsProvider)
      .setState({hotKeyBinding(HotAction::proxy, kHotKeyUsageA, {KeyboardModifier::alt})});
  HotKeyManager manager(separate, hooks, backend);
  test::runSync(manager.settled());
  ASSERT_EQ(backend->runs.size(), 1u);
  ASSERT_EQ(backend->runs[0].size(), 1u);
  EXPECT_EQ(backend->runs[0][0].id, 3u);
}

TEST_F(HotKeyFixture, RefusedBindingsArePublishedAndUnknownIndexesDropped) {
  // Id 3 becomes proxy, 12 matches no action and is dropped, and of the two entries for 0 the
  // later one, "second", wins. No binding was set, so refusals are published without being matched
  // against the request.
  backend->refuse = {{3, QStringLiteral("taken")}, {12, QStringLiteral("nobody")}, {0, QStringLiteral("first")},
                     {0, QStringLiteral("second")}};
  HotKeyManager manager(container, hooks, backend);
  test::runSync(manager.settled());
  const HotKeyFailureMap failures = container.read(hotKeyFailuresProvider);
  EXPECT_EQ(failures, (HotKeyFailureMap{{HotAction::proxy, "taken"}, {HotAction::start, "second"}}));
}

TEST_F(HotKeyFixture, WholeFailureMarksEveryRequestedBinding) {
  // Both backend calls fail here. Construction has to survive the failed subscription, and the
  // published text is that of the failed registration, given to both bindings.
  backend->failWhole = true;
  backend->eventsUnavailable = true;
  setBindings({hotKeyBinding(HotAction::start, kHotKeyUsageA, {KeyboardModifier::control}),
               hotKeyBinding(HotAction::tun, kHotKeyUsageA, {KeyboardModifier::meta})});
  HotKeyManager manager(container, hooks, backend);
  test::runSync(manager.settled());
  EXPECT_EQ(container.read(hotKeyFailuresProvider),
            (HotKeyFailureMap{{HotAction::start, "bridge down"}, {HotAction::tun, "bridge down"}}));
}

TEST_F(HotKeyFixture, RecordingReleasesEveryKeyAndKeepsTheFailures) {
  setBindings({hotKeyBinding(HotAction::start, kHotKeyUsageA, {KeyboardModifier::control})});
  backend->refuse = {{0, QStringLiteral("taken")}};
  HotKeyManager manager(container, hooks, backend);
  test::runSync(manager.settled());
  // From here the backend refuses nothing, so publishing the empty run's result would wipe the
  // earlier failure. It must last while recording is on; the run after recording replaces it.
  backend->refuse.clear();
  container.notifier(hotKeyRecordingProvider).setState(true);
  test::runSync(manager.settled());
  ASSERT_EQ(backend->runs.size(), 2u);
  EXPECT_TRUE(backend->runs[1].empty());
  EXPECT_EQ(container.read(hotKeyFailuresProvider).size(), 1);
  container.notifier(hotKeyRecordingProvider).setState(false);
  test::runSync(manager.settled());
  EXPECT_EQ(backend->runs.size(), 3u);
  EXPECT_TRUE(container.read(hotKeyFailuresProvider).isEmpty());
}

TEST_F(HotKeyFixture, PressesRunTheirActionsAndUnknownIndexesAreIgnored) {
  HotKeyManager manager(container, hooks, backend);
  // The subscription is made during construction, with no settling needed. Calling an empty
  // std::function would throw, hence the assert.
  ASSERT_TRUE(backend->press);
  // 0, 3, 6 and 11 reach a hook, 6 as a mode change with value 1; 12 and 400 are past the known
  // actions. No binding is set, so a press is resolved by its index alone.
  for (quint32 index : {0u, 3u, 6u, 11u, 12u, 400u}) backend->press(index);
  EXPECT_EQ(ran, (QStringList{"toggleRunning", "toggleSystemProxy", "changeMode:1", "exit"}));
}

TEST_F(HotKeyFixture, SafeModeRegistersAndHandlesNothing) {
  state::Container safe({state::safeModeProvider.overrideWithValue(true)});
  safe.notifier(state::hotKeyActionsProvider)
      .setState({hotKeyBinding(HotAction::start, kHotKeyUsageA, {KeyboardModifier::control})});
  HotKeyManager manager(safe, hooks, backend);
  test::runSync(manager.settled());
  // Not even the empty first run takes place, although a complete binding is waiting.
  EXPECT_TRUE(backend->runs.empty());
  EXPECT_FALSE(backend->press);
}

TEST_F(HotKeyFixture, WindowShortcutsCloseAndGoBackEvenInSafeMode) {
  state::Container safe({state::safeModeProvider.overrideWithValue(true)});
  hooks.closeWindow = [this] { ran << "close"; };
  hooks.back = [this] { ran << "back"; };
  HotKeyManager manager(safe, hooks, backend);
  // Declared after the manager, so the window and its child shortcuts are destroyed first.
  QWidget window;
  manager.installWindowShortcuts(&window);
  QMap<QString, QShortcut*> byKey;
  for (auto* s : window.findChildren<QShortcut*>()) byKey.insert(s->key().toString(), s);
  // QMap sorts its keys, so the comparison does not depend on the order in which the shortcuts
  // were created.
  ASSERT_EQ(byKey.keys(), (QStringList{"Ctrl+W", "Esc"}));
  EXPECT_EQ(byKey["Ctrl+W"]->context(), Qt::WindowShortcut);
  EXPECT_TRUE(byKey["Esc"]->autoRepeat());
  // Emitting the signal runs the connected action without a shown or focused window, which a real
  // key press would need.
  emit byKey["Ctrl+W"]->activated();
  emit byKey["Esc"]->activated();
  EXPECT_EQ(ran, (QStringList{"close", "back"}));
}
