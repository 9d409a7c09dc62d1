#pragma once
// The desktop's light/dark preference, read when the program starts and followed while it runs:
// on Linux the XDG desktop portal's colour scheme over D-Bus first, then the desktop's own
// settings (appearance_platform.h); on Windows the registry value, read again whenever Qt
// reports a theme or palette change. The frame's "system" theme mode follows `instance()`.
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lifetime/lifetime.h"

namespace orvia {

namespace platform {
class PortalSetting;
}

class PlatformBrightness : public QObject {
 public:
  struct Options {
    // What the desktop's settings say (default: `platform::readDesktopPrefersDark`).
    std::function<std::optional<bool>()> readSettings;
    // Ask and follow the desktop portal on this bus ("" is the session bus).
    bool followPortal = true;
    std::string busAddress;
  };
  PlatformBrightness();
  explicit PlatformBrightness(Options options);
  ~PlatformBrightness() override;

  // The process-wide source, made on first use.
  static PlatformBrightness& instance();

  bool isDark() const { return dark_; }
  // Whether the portal answered; its preference then wins over the settings files.
  bool portalAnswered() const;
  // Called after every change of `isDark()`.
  Subscription listen(std::function<void()> onChange) { return listeners_.listen(std::move(onChange)); }
  // Replaces the desktop's answer until it reports a change itself.
  void setDark(bool dark);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void recompute();

  Options options_;
  std::unique_ptr<platform::PortalSetting> portal_;
  bool portalSays_ = false;                // the portal answered with a preference
  std::optional<bool> portalScheme_;
  std::optional<bool> settingsScheme_;
  bool settingsRead_ = false;
  bool dark_ = false;
  ChangeNotifier listeners_;
};

}  // namespace orvia
