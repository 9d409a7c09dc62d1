#pragma once
// One user's folders for a started VELDRA: every program started with its environment sees
// only them (data, cache, configuration and an owner-only runtime folder), offscreen.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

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

}  // namespace veldra::test
