/*
 * Decides whether animations are off by asking KDE, GTK and GNOME in turn. The helpers answer in
 * the inverted sense, true for disabled, and give nullopt when their source has no usable value,
 * which passes the question on. The first definite answer wins, even "enabled"; with none,
 * animations stay on.
 */
#include "orvia_ui/runtime/motion_platform.h"

#include <optional>
#include <string>

#include "orvia_ui/runtime/desktop_settings_linux.h"

namespace orvia::platform {

namespace {

using desktop::iniValue;
using desktop::lower;

std::optional<bool> fromKde(const std::string& config) {
  const auto factor = iniValue(config + "/kdeglobals", "KDE", "AnimationDurationFactor");
  if (!factor) return std::nullopt;
  // stod throws on text that is not a number, which then counts as no setting.
  try {
    return std::stod(*factor) == 0.0;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<bool> fromGtk(const std::string& config) {
  for (const char* folder : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
    const auto value = iniValue(config + folder, "Settings", "gtk-enable-animations");
    if (!value) continue;
    const std::string v = lower(*value);
    if (v == "false" || v == "0") return true;
    // Any other text falls through to the GTK 3 file, then to nullopt.
    if (v == "true" || v == "1") return false;
  }
  return std::nullopt;
}

// GNOME's org.gnome.desktop.interface enable-animations.
std::optional<bool> fromGnome() {
  const auto out = desktop::gsettingsGet("org.gnome.desktop.interface", "enable-animations");
  if (!out) return std::nullopt;
  const std::string v = lower(*out);
  if (v == "false") return true;
  if (v == "true") return false;
  return std::nullopt;
}

}  // namespace

bool readAnimationsDisabled() {
  const std::string config = desktop::configHome();
  if (!config.empty()) {
    if (const auto kde = fromKde(config)) return *kde;
    if (const auto gtk = fromGtk(config)) return *gtk;
  }
  if (const auto gnome = fromGnome()) return *gnome;
  return false;
}

}  // namespace orvia::platform
