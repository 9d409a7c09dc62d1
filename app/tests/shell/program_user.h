#pragma once
// One user's folders for a started VELDRA: every program started with its environment sees
// only them (data, cache, configuration and an owner-only runtime folder), offscreen.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include "base/json.h"
#include "models/config.h"

namespace veldra::test {

struct ProgramUser {
  QTemporaryDir root;
  QString folder(const QString& name) const { return root.filePath(name); }
  QString dataFolder() const { return folder("data/com.veldra/client"); }
  // The owner-only runtime folder (the instance socket lives there).
  QString runtimeFolder = folder("run");

  ProgramUser() {
    for (const char* name : {"data", "cache", "config", "run"}) QDir().mkpath(folder(name));
    QFile::setPermissions(folder("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // `dialogs` ("confirm" or "cancel") answers the program's confirmations.
  QProcessEnvironment environment(const QString& dialogs = {}) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", folder("data"));
    env.insert("XDG_CACHE_HOME", folder("cache"));
    env.insert("XDG_CONFIG_HOME", folder("config"));
    env.insert("XDG_RUNTIME_DIR", runtimeFolder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    if (!dialogs.isEmpty()) env.insert("VELDRA_TEST_DIALOG_ANSWER", dialogs);
    return env;
  }
};

// Writes the user's stored settings with the theme `mode` and the window kept on exit (a fresh
// document when there is none); `onConfig` and `onJson` may change the configuration and its JSON
// before it is stored.
inline void writeStoredConfig(const ProgramUser& user, ThemeMode mode, const std::function<void(Config&)>& onConfig = {},
                              const std::function<void(Json&)>& onJson = {}) {
  QDir().mkpath(user.dataFolder());
  QFile prefs(user.dataFolder() + "/preferences.json");
  Json file = Json::object();
  if (prefs.open(QIODevice::ReadOnly)) {
    file = Json::parse(prefs.readAll().toStdString(), nullptr, false);
    prefs.close();
  }
  Config config;
  if (file.is_object() && file.contains("corvane.config")) {
    const Json stored = Json::parse(file["corvane.config"].get<std::string>(), nullptr, false);
    if (stored.is_object()) config = Config::fromJson(stored);
  } else {
    file = Json::object();
    file["corvane.version"] = 1;
    file["corvane.upgradeVersion"] = 4;
  }
  config.themeProps.themeMode = mode;
  config.appSettingProps.minimizeOnExit = false;
  if (onConfig) onConfig(config);
  Json json = config.toJson();
  if (onJson) onJson(json);
  file["corvane.config"] = dumpJson(json).toStdString();
  if (prefs.open(QIODevice::WriteOnly | QIODevice::Truncate)) prefs.write(dumpJson(file));
}

}  // namespace veldra::test
