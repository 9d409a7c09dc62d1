#pragma once
// The desktop's light/dark preference as its settings store it. Qt-free platform unit, one
// implementation per OS (appearance_platform_linux.cpp, appearance_platform_win.cpp).
//
// Linux (after the desktop portal, which `PlatformBrightness` asks over D-Bus): KDE's
// kdeglobals (the colour scheme's name, else its window background's lightness), GTK 3/4
// settings.ini (gtk-application-prefer-dark-theme, else a theme name ending in "-dark"), then
// GNOME's org.gnome.desktop.interface color-scheme through one `gsettings get`.
// Windows: AppsUseLightTheme under HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize.
#include <optional>

namespace orvia::platform {

// True for dark, false for light, none when the desktop does not say.
std::optional<bool> readDesktopPrefersDark();

}  // namespace orvia::platform
