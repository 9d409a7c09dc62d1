#include "orvia_ui/runtime/platform_text_scale.h"

#include <QCoreApplication>

#include "orvia_ui/runtime/desktop_portal.h"
#include "orvia_ui/runtime/text_scale_platform.h"

namespace orvia {

PlatformTextScale::PlatformTextScale() : PlatformTextScale(Options{}) {}

PlatformTextScale::PlatformTextScale(Options options) : options_(std::move(options)) {
  if (!options_.resourceDpi) options_.resourceDpi = [] { return platform::x11ResourceDpi(); };
  if (options_.followPortal) {
    portal_ = platform::followPortalTextScale(options_.busAddress, [this](std::optional<double> factor) {
      portalFactor_ = factor;
      recompute();
    });
  }
  recompute();
}

PlatformTextScale::~PlatformTextScale() = default;

PlatformTextScale& PlatformTextScale::instance() {
  static PlatformTextScale* source = [] {
    auto* s = new PlatformTextScale();
    // Goes with the application object, whose event loop it listens on.
    if (QCoreApplication* app = QCoreApplication::instance()) s->setParent(app);
    return s;
  }();
  return *source;
}

void PlatformTextScale::recompute() {
  const double desktop = portalFactor_.value_or(1.0);
  // Asked again on each change: the desktop writes the new dpi with the new factor.
  const double factor = options_.resourceDpi() ? 1.0 : desktop;
  if (desktop == desktop_ && factor == factor_) return;
  desktop_ = desktop;
  factor_ = factor;
  listeners_.notify();
}

}  // namespace orvia
