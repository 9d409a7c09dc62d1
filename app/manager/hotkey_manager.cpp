/*
 * Keeps the registered global hot keys in step with three providers (the bindings, the recording
 * flag and the unified proxy flag) and runs a hook for each press. A change in one of them queues
 * a run behind tail_; the run waits for the one before it, reads the providers, and hands the
 * whole set to the backend. Refused bindings are published by action through
 * hotKeyFailuresProvider. An action's number serves as the binding id, so presses and failures can
 * be cast back to HotAction. In safe mode the constructor stops before subscribing or listening,
 * while the window shortcuts can still be installed.
 */
#include "manager/hotkey_manager.h"

#include <QGuiApplication>
#include <QShortcut>

#include "base/common_print.h"
#include "base/exceptions.h"
#include "base/enum_table.h"
#include "state/providers/settings.h"
#include "system/hotkey_keys_platform.h"

namespace veldra::manager {

namespace {

// Bounds every id before it is cast to HotAction. A new action needs this count raised as well as
// a case in handleHotKeyEvent; otherwise its presses and its failures are dropped.
constexpr quint32 kHotActionCount = 12;

std::optional<kelvo::HotKeyModifier> nativeModifier(KeyboardModifier modifier) {
  switch (modifier) {
    case KeyboardModifier::alt: return kelvo::HotKeyModifier::alt;
    case KeyboardModifier::capsLock: return kelvo::HotKeyModifier::capsLock;
    case KeyboardModifier::control: return kelvo::HotKeyModifier::control;
    case KeyboardModifier::fn: return kelvo::HotKeyModifier::fn;
    case KeyboardModifier::meta: return kelvo::HotKeyModifier::meta;
    case KeyboardModifier::shift: return kelvo::HotKeyModifier::shift;
  }
  return std::nullopt;
}

class NativeHotKeyBackend : public HotKeyBackend {
 public:
  explicit NativeHotKeyBackend(bool available) : available_(available) {}

  QCoro::Task<std::vector<kelvo::HotKeyFailure>> setHotKeys(std::vector<kelvo::HotKeyBinding> decls) override {
    // Thrown inside a coroutine, this reaches the caller at its co_await. The same throw in
    // subscribe leaves the plain call directly, which is why the constructor has its own try
    // block.
    if (!available_) throw AppException(unavailableText());
    // The library takes the system's key codes; a key without one is refused here.
    std::vector<kelvo::HotKeyFailure> unmapped;
    std::vector<kelvo::HotKeyBinding> mapped;
    // Each binding is copied because its key is overwritten with the system's code before it is
    // passed on.
    for (auto decl : decls) {
      const auto code = platform::hotKeyPlatformCode(decl.key);
      if (!code) {
        unmapped.push_back({decl.id, QStringLiteral("the key has no code on this system")});
        continue;
      }
      decl.key = *code;
      mapped.push_back(std::move(decl));
    }
    // Called even when nothing is left to register, since an empty set is what clears the earlier
    // hot keys. With three bindings of which one has no code, two go to the library and the result
    // starts with the refused one.
    auto failures = co_await kelvo::setHotKeys(std::move(mapped));
    failures.insert(failures.begin(), unmapped.begin(), unmapped.end());
    co_return failures;
  }

  Subscription subscribe(std::function<void(quint32)> onPress, std::function<void(const QString&)> onError) override {
    if (!available_) throw AppException(unavailableText());
    auto stream = kelvo::hotKeyEvents();
    stream->listen(std::move(onPress), std::move(onError), [] {});
    return Subscription([stream] { stream->cancel(); });
  }

 private:
  static QString unavailableText() { return QStringLiteral("global hot keys are unavailable in a Wayland session"); }
  bool available_;
};

}  // namespace

// The key is still the binding's own number here; the native backend swaps it for the system's
// code. A modifier without a native counterpart is left out of the result.
std::optional<kelvo::HotKeyBinding> toHotKeyBinding(const HotKeyAction& binding) {
  if (!binding.key || binding.modifiers.empty()) return std::nullopt;
  kelvo::HotKeyBinding decl;
  decl.id = quint32(binding.action);
  decl.key = quint32(*binding.key);
  for (const auto modifier : binding.modifiers) {
    if (const auto native = nativeModifier(modifier)) decl.modifiers.push_back(*native);
  }
  return decl;
}

// The prefix test covers variants such as "wayland-egl" as well as "wayland"; "xcb" and "windows"
// pass.
bool hotKeysAvailableOn(const QString& qtPlatformName) {
  return !qtPlatformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

std::shared_ptr<HotKeyBackend> nativeHotKeyBackend(QString qtPlatformName) {
  return std::make_shared<NativeHotKeyBackend>(hotKeysAvailableOn(qtPlatformName));
}

HotKeyManager::HotKeyManager(state::Container& container, DesktopActionHooks hooks,
                             std::shared_ptr<HotKeyBackend> backend)
    : container_(container), hooks_(std::move(hooks)), backend_(std::move(backend)) {
  if (!backend_) backend_ = nativeHotKeyBackend(QGuiApplication::platformName());
  if (container_.read(state::safeModeProvider)) return;  // no global hot key in this run
  // The press callback holds this watch so that a press arriving after the manager's lifetime has
  // ended does not touch it.
  const auto watch = lifetime_.watch();
  try {
    events_ = backend_->subscribe(
        [this, watch](quint32 index) {
          if (watch) handleHotKeyEvent(index);
        },
        [](const QString& error) { logWarning(QStringLiteral("hotkey events unavailable: ") + error); });
  } catch (const std::exception& e) {
    // A failed subscription is only logged: the listeners below are still set up and registrations
    // are still attempted.
    logWarning(QStringLiteral("hotkey events unavailable: ") + compactError(e));
  }
  lifetime_ += container_.listen(
      state::hotKeyActionsProvider,
      [this](const std::optional<std::vector<HotKeyAction>>& previous, const std::vector<HotKeyAction>& next) {
        // An empty previous value counts as a change, so the first call queues the initial
        // registration.
        if (!previous || *previous != next) scheduleUpdate();
      },
      true);
  // Both edges matter: the start of a recording releases the hot keys, so that the pressed
  // combination can be captured, and its end registers them again.
  lifetime_ += container_.listen(hotKeyRecordingProvider, [this](const auto&, const auto&) { scheduleUpdate(); });
  lifetime_ += container_.listen(state::unifiedProxyControlProvider, [this](const auto&, const auto&) { scheduleUpdate(); });
}

HotKeyManager::~HotKeyManager() = default;

// Each run gets the completion of the run before it. With changes A, B and C in quick succession,
// B waits for A and C waits for B, so two registrations never overlap. tail_ is set before the run
// starts, because a run that finishes at once looks for its own completion there.
void HotKeyManager::scheduleUpdate() {
  const std::optional<Completion<>> previous = tail_;
  Completion<> done;
  tail_ = done;
  (void)Completion<>::from(runQueued(previous, done));
}

QCoro::Task<void> HotKeyManager::runQueued(std::optional<Completion<>> previous, Completion<> done) {
  const auto watch = lifetime_.watch();
  if (previous) co_await previous->wait();
  // The manager may have gone during the wait, so members are used only while the watch holds.
  if (watch) {
    try {
      co_await updateHotKeys();
    } catch (const std::exception& e) {
      logWarning(QStringLiteral("update hotkeys failed: ") + compactError(e));
    }
  }
  // Completed after a logged failure or a vanished manager too; otherwise the next run in the
  // chain would wait forever.
  done.complete();
  // Cleared only when no later run has taken the tail in the meantime.
  if (watch && tail_ && tail_->sameAs(done)) tail_.reset();
}

// Loops because another run may be queued during a wait. The copy keeps the awaited completion
// valid while tail_ is replaced or reset; the manager itself must outlive this task.
QCoro::Task<void> HotKeyManager::settled() {
  while (tail_ && !tail_->isDone()) {
    Completion<> last = *tail_;
    co_await last.wait();
  }
}

// Reads the providers when the run starts, not when it was queued, so the last run in a chain
// registers the latest state.
QCoro::Task<void> HotKeyManager::updateHotKeys() {
  const auto watch = lifetime_.watch();
  const bool recording = container_.read(hotKeyRecordingProvider);
  const bool unified = container_.read(state::unifiedProxyControlProvider);
  std::vector<kelvo::HotKeyBinding> decls;
  if (!recording) {
    for (const auto& binding : container_.read(state::hotKeyActionsProvider)) {
      if (unified && binding.action == HotAction::proxy) continue;
      if (auto decl = toHotKeyBinding(binding)) decls.push_back(std::move(*decl));
    }
  }
  const HotKeyFailureMap failures = co_await registerShapes(std::move(decls));
  // A recording run registers nothing, and publishing its empty map would wipe the failures shown
  // for the real bindings.
  if (!recording && watch) container_.notifier(hotKeyFailuresProvider).setState(failures);
}

QCoro::Task<HotKeyFailureMap> HotKeyManager::registerShapes(std::vector<kelvo::HotKeyBinding> decls) {
  HotKeyFailureMap out;
  std::vector<kelvo::HotKeyFailure> failures;
  try {
    auto backend = backend_;  // kept for the call even if the manager goes
    // Passed as a copy: the handler below still needs the list to mark each binding with the error
    // when the whole call fails.
    failures = co_await backend->setHotKeys(decls);
  } catch (const std::exception& e) {
    const QString error = compactError(e);
    logWarning(QStringLiteral("update hotkeys failed: ") + error);
    for (const auto& decl : decls) out.insert(HotAction(decl.id), error);
    co_return out;
  }
  for (const auto& failure : failures) {
    // An id outside the actions cannot name a binding and is skipped before the cast.
    if (failure.id >= kHotActionCount) continue;
    out.insert(HotAction(failure.id), failure.message);
  }
  for (auto it = out.constBegin(); it != out.constEnd(); ++it) {
    logWarning(QStringLiteral("hotkey ") + wireNameQ(it.key()) +
               QStringLiteral(" not registered: ") + it.value());
  }
  co_return out;
}

void HotKeyManager::handleHotKeyEvent(quint32 index) {
  if (index >= kHotActionCount) return;
  switch (HotAction(index)) {
    case HotAction::start: DesktopActionHooks::run(hooks_.toggleRunning); break;
    case HotAction::view: DesktopActionHooks::run(hooks_.toggleVisible); break;
    case HotAction::mode: DesktopActionHooks::run(hooks_.nextMode); break;
    case HotAction::proxy: DesktopActionHooks::run(hooks_.toggleSystemProxy); break;
    case HotAction::tun: DesktopActionHooks::run(hooks_.toggleTun); break;
    // The mode hook takes an argument, so it is called directly and needs its own check for being
    // empty.
    case HotAction::ruleMode: if (hooks_.changeMode) hooks_.changeMode(Mode::rule); break;
    case HotAction::globalMode: if (hooks_.changeMode) hooks_.changeMode(Mode::global); break;
    case HotAction::directMode: if (hooks_.changeMode) hooks_.changeMode(Mode::direct); break;
    case HotAction::delayTest: DesktopActionHooks::run(hooks_.delayTestGroups); break;
    case HotAction::updateProfiles: DesktopActionHooks::run(hooks_.updateProfiles); break;
    case HotAction::copyEnv: DesktopActionHooks::run(hooks_.copyProxyEnv); break;
    case HotAction::exit: DesktopActionHooks::run(hooks_.exit); break;
  }
}

// The shortcuts are children of the window and hold copies of the hooks, so they work without the
// manager and go away with the window.
void HotKeyManager::installWindowShortcuts(QWidget* window) {
  auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
  close->setContext(Qt::WindowShortcut);
  close->setAutoRepeat(false);
  QObject::connect(close, &QShortcut::activated, window, [hook = hooks_.closeWindow] { DesktopActionHooks::run(hook); });
  auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  back->setContext(Qt::WindowShortcut);
  back->setAutoRepeat(true);
  QObject::connect(back, &QShortcut::activated, window, [hook = hooks_.back] { DesktopActionHooks::run(hook); });
}

const state::NotifierProvider<HotKeyFailures> hotKeyFailuresProvider("hotKeyFailuresProvider",
                                                                     state::Lifespan::keepAlive);
const state::NotifierProvider<HotKeyRecording> hotKeyRecordingProvider("hotKeyRecordingProvider",
                                                                       state::Lifespan::keepAlive);

}  // namespace veldra::manager
