/*
 * Supplies the parts a bootstrap run needs and records what that run does with them. A test may
 * first put files in the rig's folder, then passes parts() to the bootstrap, whose callbacks write
 * back into the rig's fields. The test reads the order of steps, the exit code, the container and
 * the restored window from there. A second, smaller fixture skips the bootstrap and gives a
 * container whose database provider is overridden.
 */
#pragma once
// A bootstrap over a temporary data folder: its own preferences file, database, lock file
// and key, so nothing touches the user's folders or the process-wide holders.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "base/json.h"
#include "base/local_config_encryption.h"
#include "database/database.h"
#include "settings/preferences.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "shell/app_entry.h"
#include "state/collections/profiles.h"
#include "support/test_support.h"
#include "system/single_instance_lock.h"

namespace veldra::test {

// Gives the same 32 bytes on every call, so values encrypted in one rig can be read in another.
class ShellFixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, 'k'); }
};

// The callbacks from parts() capture this rig's address, so it must stay in place and outlive the
// bootstrap that uses them.
struct ShellBootRig {
  // Declared first so that the folder is removed last, after the database and the lock are gone.
  QTemporaryDir dir;
  LocalConfigEncryption encryption{std::make_shared<ShellFixedKey>()};
  std::unique_ptr<Preferences> preferences;
  std::unique_ptr<Database> database;
  std::unique_ptr<SingleInstanceLock> lock = std::make_unique<SingleInstanceLock>();
  QStringList calls;
  std::optional<int> exitCode;
  std::shared_ptr<state::Container> container;
  std::optional<WindowProps> restored;

  ShellBootRig() {
    const QString prefs = path("preferences.json");
    preferences = std::make_unique<Preferences>(
        [prefs]() -> QCoro::Task<std::shared_ptr<PreferencesLayer>> {
          auto store = std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(prefs));
          co_return std::shared_ptr<PreferencesLayer>(co_await PreferencesLayer::open(store));
        },
        encryption);
    const QString lockFile = path("Corvane.lock");
    // Set before any acquire(), so the claim is made on the lock file in the temporary folder.
    lock->resolvePath = [lockFile]() -> QCoro::Task<QString> { co_return lockFile; };
  }

  QString path(const QString& name) const { return dir.filePath(name); }

  void writeFile(const QString& name, const QByteArray& bytes) const {
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  }

  shell::BootstrapParts parts() {
    shell::BootstrapParts p;
    p.preferences = preferences.get();
    // The database is created on the first call and reused after that, while "database" is logged
    // each time.
    p.database = [this]() -> QCoro::Task<Database*> {
      calls << "database";
      if (!database) database = std::make_unique<Database>(path("database.sqlite"), &encryption);
      co_return database.get();
    };
    p.claimDataDirectory = [this]() -> QCoro::Task<bool> {
      // Logged before the lock is tried, so a refused claim shows in the list too.
      calls << "claim";
      co_return co_await lock->acquire();
    };
    // Only stores the code, so the test process goes on and exitCode stays empty if no exit was
    // asked for.
    p.exitProcess = [this](int code) { exitCode = code; };
    p.packageInfo = {"VELDRA", "0.1.0"};
    p.publishContainer = [this](std::shared_ptr<state::Container> c) { container = std::move(c); };
    p.platformLocale = [] { return Locale{QStringLiteral("en")}; };
    p.restoreWindow = [this](WindowProps saved) -> QCoro::Task<void> {
      calls << "window";
      restored = saved;
      co_return;
    };
    return p;
  }
};

// A container over a fresh database in a temporary folder: the home page's dashboard reads
// the profile list from it.
struct DatabaseContainer {
  QTemporaryDir dir;
  std::unique_ptr<Database> database = std::make_unique<Database>(dir.filePath(QStringLiteral("database.sqlite")));
  // Holds a plain pointer to the database, so it is declared after it and destroyed before it.
  state::Container container{{state::databaseProvider.overrideWithValue(database.get())}};
};

}  // namespace veldra::test
