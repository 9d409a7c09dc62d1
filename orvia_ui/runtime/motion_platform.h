#pragma once
// The platform's "reduce motion" / "animations off" setting. Qt-free platform unit, one
// implementation per OS (motion_platform_linux.cpp, motion_platform_win.cpp).
//
// Linux: the desktop's setting where present, checked in this order: KDE's
// AnimationDurationFactor=0 in kdeglobals, gtk-enable-animations=false in GTK 3/4
// settings.ini, then GNOME's org.gnome.desktop.interface enable-animations through one
// `gsettings get` run (only when gsettings is installed; at most one second). Called once per
// process by AnimationSwitch.
// Windows: SPI_GETCLIENTAREAANIMATION ("Show animations in Windows").

namespace orvia::platform {

bool readAnimationsDisabled();

}  // namespace orvia::platform
