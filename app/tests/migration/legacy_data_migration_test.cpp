// The start-up migration over real preferences, database and data folder, starting from a
// data folder of the first layout (tests/fixtures/legacy_data).

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "base/file_utils.h"
#include "settings/preferences.h"
#include "migration/migration.h"
#include "database/database.h"
#include "database/restore.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// Runs the start-up migration over a temporary copy of an old data folder, with real preferences,
// database and files, and checks what ends up on disk. Each Start stands for one launch and wires
// the stores and the migration to the same folder; a second Start on that folder is the next
// launch. The results are read through a separate read-only database connection and as raw file
// bytes, so the checks do not depend on what the run holds in memory. The last two tests write
// their own preferences to cover a clear secret with and without a key.
class FixedKey : public ConfigKeyLoader {
 public:
  explicit FixedKey(bool available = true) : available_(available) {}
  // Returns the same 32 bytes at every start, so a second start can open what the first one
  // sealed; no value means that the key cannot be had.
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override {
    if (!available_) co_return std::nullopt;
    co_return QByteArray(32, 'k');
  }

 private:
  bool available_;
};

// A file that cannot be opened gives a marker instead of empty bytes, so it cannot be mistaken for
// an empty file.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One start of the application over the data folder: its preferences, database and paths.
// While `failWrites` is set, every preferences write fails as on a full disk.
struct Start {
  // Members are initialised in the order of their declaration, and `failWrites` comes last. The
  // writer reads it through `this` on each write, so no write may happen while the constructor is
  // still running.
  explicit Start(const QString& home, bool failWrites = false, bool keyAvailable = true)
      : encryption(std::make_shared<FixedKey>(keyAvailable)),
        preferences(
            [home, this]() -> QCoro::Task<std::shared_ptr<PreferencesLayer>> {
              AtomicFilePreferencesStore::Writer writer = [this](QString path, QString text) -> QCoro::Task<void> {
                // Thrown before the path is touched, so the file keeps its former content whole,
                // as the failed save test expects.
                if (this->failWrites) throw FileSystemException(QStringLiteral("No space left on device"), path);
                co_await writeAsStringAtomically(path, text);
              };
              auto store = std::make_shared<AtomicFilePreferencesStore>(
                  Completion<QString>::ready(home + "/preferences.json"), kPreferencesKeyPrefix, writer);
              co_return std::shared_ptr<PreferencesLayer>(co_await PreferencesLayer::open(store));
            },
            encryption),
        database(home + "/database.sqlite", &encryption),
        paths(sources(home)),
        store(preferences, database),
        migration(store,
                  [this](Json configMap, LegacyIds known) {
                    // Called later, from within run(), and uses this Start's `paths`, so converted
                    // files land in the same data folder.
                    return convertLegacyData(std::move(configMap), std::move(known), paths);
                  }),
        failWrites(failWrites) {}

  // The temporary, cache and executable folders lie beside the data folder, still inside the
  // test's temporary directory, so nothing put there shows up in dataFiles().
  static AppFolderSources sources(const QString& home) {
    AppFolderSources s;
    s.data = [home]() -> QCoro::Task<QString> { co_return home; };
    s.download = []() -> QCoro::Task<QString> { co_return QString(); };
    s.temporary = [home]() -> QCoro::Task<QString> { co_return home + "/../tmp"; };
    s.cache = [home]() -> QCoro::Task<QString> { co_return home + "/../cache"; };
    s.executableDir = [home] { return home + "/../bin"; };
    return s;
  }

  // Stands before the database, which keeps a pointer to it, and is therefore destroyed after it.
  LocalConfigEncryption encryption;
  Preferences preferences;
  Database database;
  AppPath paths;
  AppMigrationStore store;
  Migration migration;
  bool failWrites;
};

class LegacyDataMigration : public ::testing::Test {
 protected:
  // Works on a copy, so the migration can change the folder freely and each test starts from the
  // same state.
  void SetUp() override {
    const QString fixture = QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/fixtures/legacy_data");
    QDirIterator it(fixture, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString from = it.next();
      // Keeps the relative path: what follows the fixture folder, such as /profiles/home.yaml, is
      // appended to home().
      const QString to = home() + from.mid(fixture.size());
      // QFile::copy does not create missing folders, so the parent has to exist first.
      QDir().mkpath(QFileInfo(to).path());
      ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    }
  }
  QString home() const { return dir.filePath("data"); }

  // Every row of every table, one per line.
  std::string databaseRows() const {
    // Opened read-only, so taking a snapshot cannot change the rows, and a missing database throws
    // instead of being created empty.
    SQLite::Database db((home() + "/database.sqlite").toStdString(), SQLite::OPEN_READONLY);
    QStringList rows;
    SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (tables.executeStep()) {
      const std::string table = tables.getColumn(0).getString();
      // Sorting by the first two columns makes two snapshots comparable as text. It also requires
      // every table to have at least two columns, since SQLite rejects a column number out of
      // range.
      SQLite::Statement st(db, "SELECT * FROM \"" + table + "\" ORDER BY 1, 2");
      while (st.executeStep()) {
        QStringList cells;
        for (int i = 0; i < st.getColumnCount(); ++i) {
          // NULL is spelled out so that it differs from an empty string, which would otherwise
          // give the same line.
          cells << (st.getColumn(i).isNull() ? QStringLiteral("NULL") : QString::fromStdString(st.getColumn(i).getString()));
        }
        rows << QString::fromStdString(table) + ": " + cells.join('|');
      }
    }
    return rows.join('\n').toStdString();
  }
  // The files of the data folder with their leading bytes, one per line.
  std::string dataFiles() const {
    QStringList files;
    QDirIterator it(home(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // The database and the preferences are left out because the tests compare them separately,
      // by rows and by bytes.
      if (path.endsWith(".sqlite") || path.endsWith("preferences.json")) continue;
      // 16 hex digits are the first 8 bytes: a script beginning with "function" shows as
      // 66756e6374696f6e. A change further into a file does not appear here.
      files << path.mid(home().size()) + " = " + QString::fromUtf8(readFile(path).toHex().left(16));
    }
    // QDirIterator promises no order, so without sorting two equal folders could give different
    // text.
    files.sort();
    return files.join('\n').toStdString();
  }
  QByteArray preferencesFile() const { return readFile(home() + "/preferences.json"); }
  Json storedPreferences() const { return Json::parse(preferencesFile().toStdString()); }

  QTemporaryDir dir;
};

// Gives the first column of the first row as text. No row gives an empty string, which
// toLongLong() turns into 0.
QString one(SQLite::Database& db, const std::string& sql) {
  SQLite::Statement st(db, sql);
  return st.executeStep() ? QString::fromStdString(st.getColumn(0).getString()) : QString();
}

TEST_F(LegacyDataMigration, MigratesOnceAndASecondRunChangesNothing) {
  Config config;
  {
    // The block ends this start, and with it its database connection, before the results are read
    // and before the next start.
    Start start(home());
    config = test::runSync(start.migration.run());
  }
  SQLite::Database db((home() + "/database.sqlite").toStdString(), SQLite::OPEN_READONLY);
  // The rows have new ids, so they are looked up by label and then used to build the expected
  // values and file names below.
  const qint64 homeId = one(db, "SELECT id FROM profiles WHERE label = 'Home'").toLongLong();
  const qint64 workId = one(db, "SELECT id FROM profiles WHERE label = 'Work'").toLongLong();
  const QString scriptId = one(db, "SELECT id FROM scripts");

  // Rows: two profiles, one script, the global rules and the added rule, the disabled pair.
  EXPECT_EQ(one(db, "SELECT count(*) FROM profiles"), "2");
  EXPECT_EQ(one(db, "SELECT group_concat(label) FROM scripts"), "Rename");
  EXPECT_EQ(one(db, "SELECT type || ':' || extend_type || ':' || script_id FROM profiles WHERE label = 'Work'"),
            "url:script:" + scriptId);
  EXPECT_EQ(one(db, "SELECT type || ':' || selected_map FROM profiles WHERE label = 'Home'"), "file:{\"Proxy\":\"Node A\"}");
  // ifnull matters here: joining text with NULL gives NULL, and group_concat skips NULLs, so the
  // global rules would vanish from the list. The subquery sorts first, so the two global rules
  // come before the one added for Home.
  EXPECT_EQ(one(db, "SELECT group_concat(rule_action || ',' || ifnull(profile_id, '-'), ' ') FROM "
                    "(SELECT * FROM rules ORDER BY \"order\")"),
            QStringLiteral("DOMAIN_SUFFIX,- MATCH,- IP_CIDR,%1").arg(homeId));
  // The pair is checked through the joined rule rather than its id: Home has the global MATCH rule
  // switched off.
  EXPECT_EQ(one(db, "SELECT d.profile_id || ':' || r.rule_action FROM disabled_rules d JOIN rules r ON r.id = d.rule_id"),
            QStringLiteral("%1:MATCH").arg(homeId));

  // Files under the new ids; the old ones stay.
  EXPECT_EQ(readFile(home() + QStringLiteral("/profiles/%1.yaml").arg(homeId)), readFile(home() + "/profiles/home.yaml"));
  EXPECT_EQ(readFile(home() + QStringLiteral("/profiles/%1.yaml").arg(workId)), readFile(home() + "/profiles/work.yaml"));
  EXPECT_EQ(readFile(home() + "/scripts/" + scriptId + ".js"), "function main(config) { return config; }\n");

  // Settings: converted, the legacy core settings folded in, every upgrade step applied.
  EXPECT_EQ(config.currentProfileId, workId);
  EXPECT_EQ(config.patchClashConfig.mixedPort, 7891);
  EXPECT_TRUE(config.patchClashConfig.allowLan);
  EXPECT_EQ(config.patchClashConfig.secret, "legacy-controller-secret");
  ASSERT_TRUE(config.davProps);
  // Readable in the returned config, while the stored bytes must not contain it, as checked
  // further down.
  EXPECT_EQ(config.davProps->password, "dav-secret-1");
  EXPECT_EQ(config.appSettingProps.locale, "en");
  EXPECT_EQ(config.proxiesStyleProps.cardType, ProxyCardType::compact);
  EXPECT_EQ(config.themeProps.primaryColor, 0xFF007AFF);
  EXPECT_EQ(config.themeProps.primaryColors, defaultPrimaryColors());
  EXPECT_EQ(config.themeProps.liquidGlass, LiquidGlassMode::ultra);
  EXPECT_FALSE(config.themeProps.sidebarBlur);

  const Json stored = storedPreferences();
  // value() with a null default turns a missing key into a failed comparison instead of an
  // exception.
  EXPECT_EQ(stored.value("corvane.version", Json()), 1);
  EXPECT_EQ(stored.value("corvane.upgradeVersion", Json()), 4);
  EXPECT_FALSE(stored.contains("corvane.clash_config"));
  // Searches the raw bytes of the whole file, so a secret left under any key would be found.
  for (const char* secret : {"legacy-controller-secret", "dav-secret-1"})
    EXPECT_FALSE(preferencesFile().contains(secret)) << secret;

  // The next start finds version 1 and changes nothing: same rows, files and preferences.
  const std::string rows = databaseRows();
  const std::string files = dataFiles();
  const QByteArray preferences = preferencesFile();
  Config again;
  {
    Start start(home());
    again = test::runSync(start.migration.run());
  }
  EXPECT_EQ(again, config);
  EXPECT_EQ(databaseRows(), rows);
  EXPECT_EQ(dataFiles(), files);
  // Compared byte by byte, so even a rewrite with the same meaning but other bytes would fail.
  EXPECT_EQ(preferencesFile(), preferences);
}

TEST_F(LegacyDataMigration, AFailedSaveAfterTheRestoreDuplicatesNothingAtTheNextStart) {
  {
    // Only preferences writes fail; the database and the data files are written as usual, which
    // leaves the migration half done.
    Start start(home(), /*failWrites=*/true);
    try {
      test::runSync(start.migration.run());
      FAIL() << "expected the save to fail";
    } catch (const StateError& e) {
      EXPECT_EQ(e.message(), "Failed to save migrated preferences");
    }
  }
  // The rows are in; the preferences still hold the legacy document at version 0.
  const std::string rowsAfterFailure = databaseRows();
  const std::string filesAfterFailure = dataFiles();
  // In multiline mode ^ matches at the start of each line, so this counts the rows of the table
  // profiles and not other mentions of the word.
  EXPECT_EQ(QString::fromStdString(rowsAfterFailure).count(QRegularExpression("^profiles: ", QRegularExpression::MultilineOption)), 2);
  // The failed save left the old document in place, and this is what makes the next start migrate
  // again.
  EXPECT_TRUE(storedPreferences().contains("corvane.clash_config"));
  EXPECT_FALSE(storedPreferences().contains("corvane.version"));

  Config config;
  {
    Start start(home());
    config = test::runSync(start.migration.run());
  }
  // The second attempt meets the rows of the first. Equal snapshots mean it kept their ids as well
  // as their number, since new ids would change both the rows and the file names.
  EXPECT_EQ(databaseRows(), rowsAfterFailure);
  EXPECT_EQ(dataFiles(), filesAfterFailure);
  SQLite::Database db((home() + "/database.sqlite").toStdString(), SQLite::OPEN_READONLY);
  // The retried run returns the id of the row that the failed attempt had stored.
  EXPECT_EQ(config.currentProfileId, one(db, "SELECT id FROM profiles WHERE label = 'Work'").toLongLong());
  EXPECT_EQ(storedPreferences().value("corvane.version", Json()), 1);
  EXPECT_FALSE(storedPreferences().contains("corvane.clash_config"));
}

TEST_F(LegacyDataMigration, ASecretStoredInTheClearIsSealedAtTheFirstStart) {
  Json prefs = Json::object();
  // Versions 1 and 4 are those a finished migration leaves behind, so this start has no conversion
  // or upgrade step to run, only the secret to seal.
  prefs["corvane.version"] = 1;
  prefs["corvane.upgradeVersion"] = 4;
  // The config is stored as a string that holds JSON, not as a nested object.
  prefs["corvane.config"] = R"({"patchClashConfig": {"external-controller": "127.0.0.1:9090", "secret": "clear-secret-123"}})";
  QFile file(home() + "/preferences.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(dumpJson(prefs));
  // Closing flushes the text to disk before a Start opens the same path.
  file.close();

  Config config;
  {
    Start start(home());
    config = test::runSync(start.migration.run());
  }
  EXPECT_EQ(config.patchClashConfig.secret, "clear-secret-123");
  EXPECT_FALSE(preferencesFile().contains("clear-secret-123"));

  const QByteArray sealed = preferencesFile();
  {
    Start start(home());
    // The secret, sealed by now, comes back as the same config, and the check below shows that it
    // is not sealed a second time.
    EXPECT_EQ(test::runSync(start.migration.run()), config);
  }
  EXPECT_EQ(preferencesFile(), sealed);
}

TEST_F(LegacyDataMigration, AClearSecretWithoutALocalKeyIsLoggedAndTheStartGoesOn) {
  Json prefs = Json::object();
  prefs["corvane.version"] = 1;
  prefs["corvane.upgradeVersion"] = 4;
  prefs["corvane.config"] = R"({"patchClashConfig": {"external-controller": "127.0.0.1:9090", "secret": "clear-secret-456"}})";
  QFile file(home() + "/preferences.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(dumpJson(prefs));
  file.close();
  const QByteArray before = preferencesFile();

  // The third argument takes the key away, while writes would still succeed, so an unchanged file
  // is not due to a failing disk.
  Start start(home(), false, false);
  test::LogCapture log;
  const Config config = test::runSync(start.migration.run());
  EXPECT_EQ(config.patchClashConfig.secret, "clear-secret-456");
  // Exactly one warning is expected, and the run still returns the secret in its config.
  ASSERT_EQ(log.lines(LogLevel::warning).size(), 1);
  EXPECT_TRUE(log.lines(LogLevel::warning)[0].contains("they stay as they were: Local configuration key unavailable"));
  // Without a key nothing is rewritten: the file keeps its bytes, with the secret as it was.
  EXPECT_EQ(preferencesFile(), before);
}

}  // namespace
}  // namespace veldra
