#pragma once
// What the tray menu and the global hot keys run: the runtime actions, handed in by the
// entry (each hook starts its action and returns at once; an empty hook does nothing).

#include <functional>

#include "enum/mode.h"

namespace veldra::manager {

struct DesktopActionHooks {
  std::function<void()> showWindow;         // the window glue's show
  std::function<void()> toggleVisible;      // show or hide the window
  std::function<void()> toggleRunning;      // start or stop the proxy
  std::function<void()> nextMode;           // rule → global → direct → rule
  std::function<void(Mode)> changeMode;     // set the outbound mode
  std::function<void()> toggleSystemProxy;  // flip the system-proxy setting
  std::function<void()> toggleTun;          // flip TUN
  std::function<void()> toggleAutoLaunch;   // flip start at login
  std::function<void()> delayTestGroups;    // test the delays of the current groups
  std::function<void()> updateProfiles;     // update every profile (guarded run)
  std::function<void()> copyProxyEnv;       // copy the proxy environment command
  std::function<void()> exit;               // leave the application
  std::function<void()> closeWindow;        // close handling that never exits: save, then hide
  std::function<void()> back;               // the root navigator pops its top page if it can

  static void run(const std::function<void()>& hook) {
    if (hook) hook();
  }
};

}  // namespace veldra::manager
