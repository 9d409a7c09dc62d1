#pragma once
// The tray glue: the icon, tool tip and menu for the current tray inputs, handed to the tray
// client; after shut-down nothing reaches the client again.

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "manager/tray_channel.h"
#include "manager/tray_hooks.h"
#include "models/selector_state.h"
#include "models/traffic.h"

namespace veldra::manager {

inline constexpr const char* kTrayIconFolder = "assets/images/tray/windows";

class AppTray {
 public:
  static AppTray& instance();
  explicit AppTray(Tray& tray = manager::tray()) : tray_(tray) {}

  // The actions the menu entries run (filled by the entry).
  DesktopActionHooks hooks;

  QCoro::Task<void> update(TrayState state, bool unifiedProxyControl, std::optional<Traffic> traffic = std::nullopt);
  QCoro::Task<void> shutdown();
  bool isShutDown() const { return shutDown_; }

  static QString getTrayIcon(bool running, bool monochrome, bool safeMode, bool tunEnable);
  // No title text on this platform: completes at once.
  QCoro::Task<void> updateTitle(bool showTitle, std::optional<Traffic> traffic);
  std::vector<TrayMenuItem> buildMenu(const TrayState& state, bool unifiedProxyControl) const;
  static std::optional<QString> shortcut(const TrayState& state, HotAction action);

 private:
  Tray& tray_;
  bool shutDown_ = false;
};

}  // namespace veldra::manager
