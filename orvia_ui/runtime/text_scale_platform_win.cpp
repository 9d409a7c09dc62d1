/*
 * Reports no X resource DPI: Windows has no X11 display.
 */
#include "orvia_ui/runtime/text_scale_platform.h"

namespace orvia::platform {

std::optional<double> x11ResourceDpi() { return std::nullopt; }

}  // namespace orvia::platform
