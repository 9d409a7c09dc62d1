/*
 * Probes the desktop's settings sources in a fixed order and returns the first definite answer.
 * Each probe gives none when its source is silent, which passes the question to the next one. The
 * two file probes come first, so the gsettings process is started only when neither of them
 * decides.
 */
#include "orvia_ui/runtime/appearance_platform.h"

#include <cstdio>
#include <string>

#include "orvia_ui/runtime/desktop_settings_linux.h"

namespace orvia::platform {

namespace {

using desktop::iniValue;
using desktop::lower;

std::optional<bool> fromKde(const std::string& config) {
  const std::string file = config + "/kdeglobals";
  // A name without "dark" does not count as light; the background colour below decides then.
  if (const auto scheme = iniValue(file, "General", "ColorScheme"); scheme && !scheme->empty()) {
    if (lower(*scheme).find("dark") != std::string::npos) return true;
  }
  // The scheme's window background, "r,g,b": a dark one is a dark desktop.
  if (const auto background = iniValue(file, "Colors:Window", "BackgroundNormal")) {
    int r = 0, g = 0, b = 0;
    // Weighted brightness on a 0..255 scale: "35,38,41" gives about 37.4, below 128, so dark. Text
    // with fewer than three leading numbers gives none.
    if (std::sscanf(background->c_str(), "%d,%d,%d", &r, &g, &b) == 3) return (0.299 * r + 0.587 * g + 0.114 * b) < 128;
  }
  return std::nullopt;
}

std::optional<bool> fromGtk(const std::string& config) {
  for (const char* folder : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
    const std::string file = config + folder;
    if (const auto prefer = iniValue(file, "Settings", "gtk-application-prefer-dark-theme")) {
      const std::string v = lower(*prefer);
      if (v == "true" || v == "1") return true;
      if (v == "false" || v == "0") {
        // An explicit false still yields to the theme name: false with "Foo-dark" answers dark,
        // false with no theme name answers light.
        const auto theme = iniValue(file, "Settings", "gtk-theme-name");
        return theme && lower(*theme).ends_with("-dark");
      }
    }
    if (const auto theme = iniValue(file, "Settings", "gtk-theme-name"); theme && !theme->empty()) {
      return lower(*theme).ends_with("-dark");
    }
  }
  return std::nullopt;
}

// GNOME's color-scheme: 'prefer-dark', 'prefer-light' or 'default' (no preference).
std::optional<bool> fromGnome() {
  const auto out = desktop::gsettingsGet("org.gnome.desktop.interface", "color-scheme");
  if (!out) return std::nullopt;
  const std::string v = lower(*out);
  // gsettings prints a string with its single quotes, so they are part of the comparison.
  if (v == "'prefer-dark'") return true;
  if (v == "'prefer-light'") return false;
  return std::nullopt;
}

}  // namespace

std::optional<bool> readDesktopPrefersDark() {
  const std::string config = desktop::configHome();
  if (!config.empty()) {
    if (const auto kde = fromKde(config)) return kde;
    if (const auto gtk = fromGtk(config)) return gtk;
  }
  return fromGnome();
}

}  // namespace orvia::platform
