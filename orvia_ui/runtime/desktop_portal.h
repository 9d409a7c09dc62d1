#pragma once
// Settings of the XDG desktop portal's Settings interface, asked once and followed while the
// program runs: the colour scheme (org.freedesktop.appearance "color-scheme") and GNOME's text
// scaling factor (org.gnome.desktop.interface "text-scaling-factor").
// Platform unit: desktop_portal_linux.cpp talks D-Bus; desktop_portal_win.cpp has no portal.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvia::platform {

// Dropping it stops following.
class PortalSetting {
 public:
  virtual ~PortalSetting() = default;
  // Whether the portal has answered at least once.
  virtual bool answered() const = 0;
};

// Asks the portal on the bus at `busAddress` (empty: the session bus). `onScheme` gets true for
// dark, false for light and none for "no preference"; it runs before this returns when the
// portal is already running (answers within 250 ms), later otherwise (a portal started on
// demand), and again on every change. Null when there is no bus.
std::unique_ptr<PortalSetting> followPortalColorScheme(const std::string& busAddress,
                                                           std::function<void(std::optional<bool>)> onScheme);

// The same for the desktop's text scaling factor: `onFactor` gets the factor, or none where the
// desktop publishes none (or a value that is no positive number).
std::unique_ptr<PortalSetting> followPortalTextScale(const std::string& busAddress,
                                                     std::function<void(std::optional<double>)> onFactor);

}  // namespace orvia::platform
