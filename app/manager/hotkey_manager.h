#pragma once
// Global hot keys: the registrations follow the user's bindings (one serial chain of
// registration runs), the refused bindings are published, and presses run the actions.

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "lifetime/lifetime.h"
#include "kelvo_api/kelvo_services.h"
#include "manager/tray_hooks.h"
#include "models/hot_key_action.h"
#include "state/container/provider.h"
#include "state/providers/runtime_providers.h"

namespace veldra::manager {

using HotKeyFailureMap = QMap<HotAction, QString>;

struct HotKeyFailures : state::SimpleNotifier<HotKeyFailureMap> {};
struct HotKeyRecording : state::SimpleNotifier<bool> {};
extern const state::NotifierProvider<HotKeyFailures> hotKeyFailuresProvider;
extern const state::NotifierProvider<HotKeyRecording> hotKeyRecordingProvider;

// None without a key or without modifiers.
std::optional<kelvo::HotKeyBinding> toHotKeyBinding(const HotKeyAction& binding);

// Where the registrations go: the native library by default.
class HotKeyBackend {
 public:
  virtual ~HotKeyBackend() = default;
  // Replaces every global hot key of the process; throws when the whole call fails.
  virtual QCoro::Task<std::vector<kelvo::HotKeyFailure>> setHotKeys(std::vector<kelvo::HotKeyBinding> decls) = 0;
  // Presses as action indexes; `onError` hears a failing event stream. Throws when
  // presses cannot be delivered at all.
  virtual Subscription subscribe(std::function<void(quint32)> onPress, std::function<void(const QString&)> onError) = 0;
};

// Whether a Qt platform can have global hot keys: not in a Wayland session.
bool hotKeysAvailableOn(const QString& qtPlatformName);
// The native library's hot keys; keys go to it as the system's key codes. In a Wayland
// session every call fails with "global hot keys are unavailable in a Wayland session".
std::shared_ptr<HotKeyBackend> nativeHotKeyBackend(QString qtPlatformName);

class HotKeyManager {
 public:
  // `backend` defaults to the native library for the running Qt platform.
  HotKeyManager(state::Container& container, DesktopActionHooks hooks, std::shared_ptr<HotKeyBackend> backend = {});
  ~HotKeyManager();
  HotKeyManager(const HotKeyManager&) = delete;
  HotKeyManager& operator=(const HotKeyManager&) = delete;

  // Completes when every registration run queued so far has finished.
  QCoro::Task<void> settled();
  // Runs the action of an index from 0 to 11; other indexes are ignored.
  void handleHotKeyEvent(quint32 index);
  // The in-window shortcuts while `window` has the keyboard focus, in safe mode too:
  // Ctrl+W closes without exiting, Escape (repeats included) goes back one page.
  void installWindowShortcuts(QWidget* window);

 private:
  void scheduleUpdate();
  QCoro::Task<void> runQueued(std::optional<Completion<>> previous, Completion<> done);
  QCoro::Task<void> updateHotKeys();
  QCoro::Task<HotKeyFailureMap> registerShapes(std::vector<kelvo::HotKeyBinding> decls);

  state::Container& container_;
  DesktopActionHooks hooks_;
  std::shared_ptr<HotKeyBackend> backend_;
  std::optional<Completion<>> tail_;
  Subscription events_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::manager
