#include "orvia_ui/runtime/platform_brightness.h"

#include <QCoreApplication>
#include <QEvent>

#include "orvia_ui/runtime/appearance_platform.h"
#include "orvia_ui/runtime/desktop_portal.h"

namespace orvia {

PlatformBrightness::PlatformBrightness() : PlatformBrightness(Options{}) {}

PlatformBrightness::PlatformBrightness(Options options) : options_(std::move(options)) {
  if (!options_.readSettings) options_.readSettings = [] { return platform::readDesktopPrefersDark(); };
  if (options_.followPortal) {
    portal_ = platform::followPortalColorScheme(options_.busAddress, [this](std::optional<bool> scheme) {
      portalSays_ = scheme.has_value();
      portalScheme_ = scheme;
      recompute();
    });
  }
  recompute();
  // Windows reports its setting through Qt's theme change; the settings are read again then.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

PlatformBrightness::~PlatformBrightness() = default;

PlatformBrightness& PlatformBrightness::instance() {
  static PlatformBrightness* source = [] {
    auto* s = new PlatformBrightness();
    // Goes with the application object, whose event loop it listens on.
    if (QCoreApplication* app = QCoreApplication::instance()) s->setParent(app);
    return s;
  }();
  return *source;
}

bool PlatformBrightness::portalAnswered() const { return portal_ && portal_->answered(); }

void PlatformBrightness::setDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  listeners_.notify();
}

void PlatformBrightness::recompute() {
  bool dark = false;
  if (portalSays_) {
    dark = *portalScheme_;
  } else {
    // Files and one settings query, only while the portal has no preference.
    if (!settingsRead_) {
      settingsScheme_ = options_.readSettings();
      settingsRead_ = true;
    }
    dark = settingsScheme_.value_or(false);
  }
  setDark(dark);
}

bool PlatformBrightness::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() &&
      (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange) && !portalSays_) {
    settingsRead_ = false;
    recompute();
  }
  return false;
}

}  // namespace orvia
