#pragma once
// The tray state (every input of the tray icon and menu) and the manager that rebuilds the
// tray when it or the loaded language changes, one pass at a time with at most one more.

#include <functional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "manager/tray_channel.h"
#include "models/selector_state.h"
#include "state/container/provider.h"

namespace veldra::manager {

extern const state::Provider<TrayState> trayStateProvider;

class TrayManager {
 public:
  struct Hooks {
    std::function<QCoro::Task<void>()> updateTray;  // the system action's tray rebuild
    std::function<void()> showWindow;               // the window glue's show
  };
  TrayManager(state::Container& container, Hooks hooks, Tray& tray = manager::tray());
  ~TrayManager();
  TrayManager(const TrayManager&) = delete;
  TrayManager& operator=(const TrayManager&) = delete;

  void requestUpdate();
  bool updating() const { return running_; }

 private:
  QCoro::Task<void> drain();
  void handleTrayEvent(TrayEvent event);

  Hooks hooks_;
  Tray& tray_;
  bool running_ = false;
  bool pending_ = false;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::manager
