#pragma once
// Reading the Linux desktop's own settings (Qt-free): the user's configuration folder, values of
// INI-style files (KDE's kdeglobals, GTK's settings.ini) and one bounded `gsettings get`.
// Shared by the platform units that follow the desktop (animations, colour scheme).
#include <optional>
#include <string>

namespace orvia::platform::desktop {

// $XDG_CONFIG_HOME, else ~/.config; empty when neither is known.
std::string configHome();
// The value of `key` in `[section]` of an INI-style file (trimmed), none when absent.
std::optional<std::string> iniValue(const std::string& path, const std::string& section, const std::string& key);
// The output of `gsettings get schema key`, trimmed; none when gsettings is missing, fails or
// takes longer than a second.
std::optional<std::string> gsettingsGet(const char* schema, const char* key);
std::string lower(std::string s);

}  // namespace orvia::platform::desktop
