#pragma once
// The application-state manager: the foreground flag from the application's lifecycle, the
// location permission and route state refreshed on each return to the foreground, platform
// brightness changes, the settings saved 600 ms after they change, icon warming for groups
// and icon sets, and the debounced group refresh and suspension sync.
//
// The root creates it once, inside the proxy manager and outside the core manager, with the
// process container and itself as parent:
//   new AppStateManager(GlobalState::instance().container(), rootObject);

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "base/timing.h"
#include "models/app_state.h"
#include "models/config.h"
#include "state/container/provider.h"

namespace veldra::state {
class SettingsWriteBack;
}

namespace veldra::manager {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// The foreground flag of a lifecycle state; none known yet counts as the foreground.
bool isForeground(std::optional<AppLifecycleState> state);

// The desktop's light/dark preference (the kit's `PlatformBrightness`: the desktop portal, then
// the desktop's settings).
Brightness platformBrightness();

// Where lifecycle and brightness changes come from.
class AppLifecycleSource {
 public:
  virtual ~AppLifecycleSource() = default;
  virtual std::optional<AppLifecycleState> current() const = 0;
  virtual Subscription subscribe(std::function<void(AppLifecycleState)> onState, std::function<void()> onBrightness) = 0;
};

// Qt's view of the application: hidden while no top-level window is shown and not
// minimised, else resumed while a window of ours is active, else inactive.
class QtAppLifecycleSource : public QObject, public AppLifecycleSource {
 public:
  explicit QtAppLifecycleSource(QObject* parent = nullptr);
  std::optional<AppLifecycleState> current() const override;
  Subscription subscribe(std::function<void(AppLifecycleState)> onState, std::function<void()> onBrightness) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void recheck();

  std::optional<AppLifecycleState> last_;
  std::function<void(AppLifecycleState)> onState_;
  std::function<void()> onBrightness_;
  bool recheckQueued_ = false;
  Subscription desktopBrightness_;
  Subscription exposure_;
  Lifetime lifetime_;
};

// An empty member is filled with the application's own.
struct AppStateManagerHooks {
  std::function<void()> refreshLocationPermission;
  std::function<void()> markResumed;
  std::function<void()> updateGroupsDebounce;
  std::function<void()> syncSuspend;
  // Loads the distinct remote icons into the icon cache; none installed: nothing is warmed.
  std::function<void(const QStringList& urls)> precacheIcons;
  std::function<Brightness()> platformBrightness;
  std::function<void(std::function<void()>)> afterFrame;
  std::function<void(std::function<void()>)> microtask;
};
struct AppStateManagerOptions {
  AppStateManagerHooks hooks;
  AppLifecycleSource* lifecycle = nullptr;  // null: Qt's, owned by the manager
  // The settings save; defaults to the preferences' saveConfig on the shared debouncer.
  std::function<QCoro::Task<bool>(Config)> saveConfig;
  Debouncer* debouncer = nullptr;
};

class AppStateManager : public QObject {
 public:
  using Hooks = AppStateManagerHooks;
  using Options = AppStateManagerOptions;

  AppStateManager(state::Container& container, QObject* parent = nullptr, Options options = {});
  ~AppStateManager() override;

  void didChangeAppLifecycleState(AppLifecycleState state);
  void didChangePlatformBrightness();

 private:
  void updateVisible(std::optional<AppLifecycleState> state);

  state::Container& container_;
  Hooks hooks_;
  std::unique_ptr<QtAppLifecycleSource> ownLifecycle_;
  AppLifecycleSource* lifecycle_;
  std::unique_ptr<state::SettingsWriteBack> writeBack_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::manager
