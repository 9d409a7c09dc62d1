#pragma once
// The desktop's text scaling factor, read when the program starts and followed while it runs:
// on Linux GNOME's "text-scaling-factor" through the XDG desktop portal's settings (no child
// process), 1.0 where the desktop publishes none. The frame's "follow system" text scale takes
// `factor()`; the settings show `desktopFactor()`.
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

class PlatformTextScale : public QObject {
 public:
  struct Options {
    // Ask and follow the desktop portal on this bus ("" is the session bus).
    bool followPortal = true;
    std::string busAddress;
    // The X resources' Xft.dpi (default: `platform::x11ResourceDpi`).
    std::function<std::optional<double>()> resourceDpi;
  };
  PlatformTextScale();
  explicit PlatformTextScale(Options options);
  ~PlatformTextScale() override;

  // The process-wide source, made on first use.
  static PlatformTextScale& instance();

  // What the desktop asks for: the size its text has next to text at 1.0.
  double desktopFactor() const { return desktop_; }
  // What is left for the kit to apply. Under X11 with an Xft.dpi, Qt has scaled everything by
  // it already, and the desktop's factor is part of that dpi: 1.0.
  double factor() const { return factor_; }
  // Called after every change of `factor()` or `desktopFactor()`.
  Subscription listen(std::function<void()> onChange) { return listeners_.listen(std::move(onChange)); }

 private:
  void recompute();

  Options options_;
  std::unique_ptr<platform::PortalSetting> portal_;
  std::optional<double> portalFactor_;
  double desktop_ = 1.0;
  double factor_ = 1.0;
  ChangeNotifier listeners_;
};

}  // namespace orvia
