/*
 * Supplies a shared spring, converts a screen's refresh rate into a frame duration, and names
 * target platforms, with the host's own chosen at compile time.
 */
#include "orvia_ui/runtime/motion.h"

#include <QScreen>
#include <QWidget>

#include "orvia_ui/runtime/target_platform.h"

namespace orvia {

const SpringDescription& dropletSpring() {
  // Allocated on first use and never deleted, so the reference stays valid even during static
  // destruction. The damping is 2 × 0.8 × √165 ≈ 20.552.
  static const auto* spring = new SpringDescription{1.0, 165.0, 20.55237212586421};
  return *spring;
}

Duration frameIntervalForRate(double refreshRate) {
  // The negated comparison also catches NaN, which `refreshRate <= 0` would let through to the
  // division.
  if (!(refreshRate > 0)) return Duration(0);
  return Duration(static_cast<Duration::rep>(1'000'000.0 / refreshRate));
}

Duration frameIntervalOf(const QWidget* widget) {
  if (!widget) return Duration(0);
  const QScreen* screen = widget->screen();
  if (!screen) return Duration(0);
  return frameIntervalForRate(screen->refreshRate());
}

const char* toString(TargetPlatform platform) {
  switch (platform) {
    case TargetPlatform::android: return "TargetPlatform.android";
    case TargetPlatform::fuchsia: return "TargetPlatform.fuchsia";
    case TargetPlatform::iOS: return "TargetPlatform.iOS";
    case TargetPlatform::linux: return "TargetPlatform.linux";
    case TargetPlatform::macOS: return "TargetPlatform.macOS";
    case TargetPlatform::windows: return "TargetPlatform.windows";
  }
  return "";
}

TargetPlatform hostTargetPlatform() {
#if defined(Q_OS_WIN)
  return TargetPlatform::windows;
#elif defined(Q_OS_MACOS)
  return TargetPlatform::macOS;
#elif defined(Q_OS_ANDROID)
  return TargetPlatform::android;
#elif defined(Q_OS_IOS)
  return TargetPlatform::iOS;
#else
  // Any system not matched above is reported as linux.
  return TargetPlatform::linux;
#endif
}

}  // namespace orvia
