/*
 * Checks the one-time import of panel data left by an earlier installation. MigrationRig builds
 * old and new folder trees under one temporary directory, seals the old files and runs
 * migrateZAvedoLegacyData() with its own protector or one a test passes in. Progress is read from
 * the marker file: one byte 0x01 after a finished run, an empty file after a failed one, and a
 * finished run is not repeated. The two protector subclasses reach into the run, one to make
 * sealing fail, the other to test the marker's lock while data is being opened.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/app_path.h"
#include "panel/zavedo_failure.h"
#include "panel/zavedo_migration.h"
#include "panel/zavedo_store.h"
#include "support/test_support.h"

namespace veldra {
namespace {

class MigrationKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x0d'); }
};

// Only protect() fails; unprotect() is inherited, so the old secrets can be opened and the error
// comes when they are sealed again.
class MigrationFailingProtector : public ZAvedoSealingProtector {
 public:
  using ZAvedoSealingProtector::ZAvedoSealingProtector;
  QCoro::Task<QByteArray> protect(QByteArray) override {
    throw AppException(QStringLiteral("Could not secure migrated Windows credentials"));
    // Not reached, but the co_return makes this a coroutine, so the exception arrives through the
    // awaited task and not from the call itself.
    co_return QByteArray();
  }
};

struct MigrationRig {
  MigrationRig() {
    // run() passes only home and local, so the migration has to find the old folders from them;
    // the trees must keep this layout, two levels below roaming and local.
    home = root.filePath(QStringLiteral("roaming/com.veldra/client"));
    local = root.filePath(QStringLiteral("local/com.veldra/client"));
    legacyRoaming = root.filePath(QStringLiteral("roaming/com.tindle/clash"));
    legacyLocal = root.filePath(QStringLiteral("local/com.tindle/clash"));
    for (const QString& d : {home, local, legacyRoaming, legacyLocal}) QDir().mkpath(d);
  }
  static void put(const QString& dir, const char* name, const QByteArray& bytes) {
    QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  static std::optional<QByteArray> get(const QString& dir, const char* name) {
    QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
  }
  QByteArray seal(const QByteArray& b) { return test::runSync(enc.seal(b)); }
  void run(ZAvedoLegacyProtector* p = nullptr) { test::runSync(migrateZAvedoLegacyData(home, local, p ? *p : protector)); }
  // The marker lies one level above the client folder. The word "missing" tells an absent file
  // from an empty one, which a started but failed run leaves.
  QByteArray marker() const { return get(root.filePath(QStringLiteral("local/com.veldra")), kZAvedoMigrationMarker).value_or("missing"); }
  void fillLegacy() {
    // The panel's own text and text list are to be taken over. The list holding a number and the
    // key outside the panel's prefix are there to be left behind.
    put(legacyRoaming, kPreferencesFileName,
        R"({"corvane.zavedo.server":"x","corvane.zavedo.list":["a","b"],"corvane.zavedo.bad":[1],"corvane.theme":"dark"})");
    put(legacyLocal, kZAvedoLegacyKeyFile, seal(QByteArray(32, 'k')));
    put(legacyRoaming, ZAvedoSealedFileSecretStore::kFileName,
        seal(R"({"corvane.zavedo.session.v1":"s","corvane.zavedo.support-tokens.v1":"t","corvane.other":"o"})"));
  }

  QTemporaryDir root;
  QString home, local, legacyRoaming, legacyLocal;
  LocalConfigEncryption enc{std::make_shared<MigrationKey>()};
  ZAvedoSealingProtector protector{enc};
};

TEST(ZAvedoMigrationTest, ImportsPanelDataOnceAndProtected) {
  MigrationRig rig;
  rig.fillLegacy();
  rig.run();
  EXPECT_EQ(parseJson(*rig.get(rig.home, kPreferencesFileName)),
            parseJson(QByteArray(R"({"corvane.zavedo.server":"x","corvane.zavedo.list":["a","b"]})")));
  // The key file is copied as it stands, still sealed, while the secrets are opened, filtered and
  // sealed again; "corvane.other" is dropped on the way.
  EXPECT_EQ(rig.get(rig.local, kZAvedoLegacyKeyFile), rig.get(rig.legacyLocal, kZAvedoLegacyKeyFile));
  const QByteArray secrets = *rig.get(rig.home, ZAvedoSealedFileSecretStore::kFileName);
  ASSERT_TRUE(LocalConfigEncryption::isEncrypted(secrets));
  EXPECT_EQ(parseJson(test::runSync(rig.enc.open(secrets))),
            parseJson(QByteArray(R"({"corvane.zavedo.session.v1":"s","corvane.zavedo.support-tokens.v1":"t"})")));
  EXPECT_EQ(rig.marker(), QByteArray("\x01", 1));

  // A completed migration reads nothing again.
  QFile::remove(QDir(rig.home).filePath(QString::fromLatin1(kPreferencesFileName)));
  // With the preferences file deleted, a second import would bring it back; it stays away because
  // the marker is complete.
  rig.run();
  EXPECT_FALSE(rig.get(rig.home, kPreferencesFileName).has_value());
}

TEST(ZAvedoMigrationTest, SkippedLegacyFilesStillComplete) {
  struct Case {
    const char* name;
    std::function<void(MigrationRig&)> setup;
    const char* absentTarget;  // in home unless it is the key file
  };
  // Each row provides one unsuitable old file and nothing else. The unsealed key has the right 32
  // bytes and is refused all the same, the sealed one has only 16, and 8388609 bytes is one over 8
  // MiB.
  const Case cases[] = {
      {"no panel preferences", [](MigrationRig& r) { r.put(r.legacyRoaming, kPreferencesFileName, R"({"corvane.theme":"dark"})"); },
       kPreferencesFileName},
      {"preferences not JSON", [](MigrationRig& r) { r.put(r.legacyRoaming, kPreferencesFileName, "not json"); }, kPreferencesFileName},
      {"short key", [](MigrationRig& r) { r.put(r.legacyLocal, kZAvedoLegacyKeyFile, r.seal(QByteArray(16, 'k'))); }, kZAvedoLegacyKeyFile},
      {"key not sealed", [](MigrationRig& r) { r.put(r.legacyLocal, kZAvedoLegacyKeyFile, QByteArray(32, 'k')); }, kZAvedoLegacyKeyFile},
      {"secrets too large",
       [](MigrationRig& r) { r.put(r.legacyRoaming, ZAvedoSealedFileSecretStore::kFileName, QByteArray(8388609, 'x')); },
       ZAvedoSealedFileSecretStore::kFileName},
      {"no panel secrets",
       [](MigrationRig& r) { r.put(r.legacyRoaming, ZAvedoSealedFileSecretStore::kFileName, r.seal(R"({"corvane.other":"o"})")); },
       ZAvedoSealedFileSecretStore::kFileName},
  };
  for (const Case& c : cases) {
    // A fresh rig for every row: the marker of the row before would end the run at once.
    MigrationRig rig;
    c.setup(rig);
    rig.run();
    const bool key = std::string(c.absentTarget) == kZAvedoLegacyKeyFile;
    EXPECT_FALSE(rig.get(key ? rig.local : rig.home, c.absentTarget).has_value()) << c.name;
    EXPECT_EQ(rig.marker(), QByteArray("\x01", 1)) << c.name;
  }
}

TEST(ZAvedoMigrationTest, CurrentDataWinsAndProtectionFailureRetriesLater) {
  MigrationRig rig;
  rig.fillLegacy();
  rig.put(rig.home, ZAvedoSealedFileSecretStore::kFileName, "current");
  MigrationFailingProtector failing(rig.enc);
  rig.run(&failing);  // the current secure file exists: nothing to protect
  EXPECT_EQ(rig.get(rig.home, ZAvedoSealedFileSecretStore::kFileName), QByteArray("current"));

  MigrationRig second;
  second.fillLegacy();
  MigrationFailingProtector failing2(second.enc);
  EXPECT_THROW(second.run(&failing2), AppException);
  // Empty and not "missing": the marker file was created but the finishing byte was not written,
  // which is what lets the next run try again.
  EXPECT_TRUE(second.marker().isEmpty());
  EXPECT_FALSE(second.get(second.home, ZAvedoSealedFileSecretStore::kFileName).has_value());
  second.run();
  EXPECT_TRUE(second.get(second.home, ZAvedoSealedFileSecretStore::kFileName).has_value());
  EXPECT_EQ(second.marker(), QByteArray("\x01", 1));
}

// Another process's view of the marker: whether it could take the lock on the marker file
// itself right now.
bool markerLockFree(const QString& path) {
  // flock() belongs to the open file description, so this second open conflicts with the
  // migration's lock even within one process. A marker that cannot be opened counts as free.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

class WatchingProtector : public ZAvedoSealingProtector {
 public:
  WatchingProtector(LocalConfigEncryption& enc, QString marker) : ZAvedoSealingProtector(enc), marker_(std::move(marker)) {}
  QCoro::Task<QByteArray> unprotect(QByteArray bytes) override {
    lockedDuringImport.push_back(!markerLockFree(marker_));
    co_return co_await ZAvedoSealingProtector::unprotect(std::move(bytes));
  }
  std::vector<bool> lockedDuringImport;

 private:
  QString marker_;
};

// The migration holds its lock on the marker itself (no lock file beside it) while it
// imports, and lets go of it once it has ended, also after a failure.
TEST(ZAvedoMigrationTest, TheMarkerItselfIsLockedWhileImporting) {
  MigrationRig rig;
  rig.fillLegacy();
  const QString markerDir = rig.root.filePath(QStringLiteral("local/com.veldra"));
  const QString marker = QDir(markerDir).filePath(QString::fromLatin1(kZAvedoMigrationMarker));
  WatchingProtector watching(rig.enc, marker);
  rig.run(&watching);
  // Two entries, for the two sealed files fillLegacy() writes: the key and the secrets.
  EXPECT_EQ(watching.lockedDuringImport, (std::vector<bool>{true, true}));
  EXPECT_TRUE(markerLockFree(marker));
  EXPECT_EQ(QDir(markerDir).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(kZAvedoMigrationMarker)});

  MigrationRig second;
  second.fillLegacy();
  MigrationFailingProtector failing(second.enc);
  EXPECT_THROW(second.run(&failing), AppException);
  EXPECT_TRUE(markerLockFree(QDir(second.root.filePath(QStringLiteral("local/com.veldra"))).filePath(QString::fromLatin1(kZAvedoMigrationMarker))));
}

}  // namespace
}  // namespace veldra
