#pragma once
// Where the desktop's text scaling factor already reaches the program without the kit. Platform
// unit: text_scale_platform_linux.cpp reads the X resources, text_scale_platform_win.cpp has none.
#include <optional>

namespace orvia::platform {

// The Xft.dpi of the X resources when the program runs under X11 and the desktop publishes one.
// Qt 6 turns it into the device pixel ratio (120 gives 1.25 for everything), so a text factor
// the desktop folds into it must not be applied a second time.
std::optional<double> x11ResourceDpi();

}  // namespace orvia::platform
