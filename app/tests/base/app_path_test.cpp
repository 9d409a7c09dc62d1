/*
 * Checks where the app keeps its files, how the data folder is cleared and how a cached download
 * is streamed. The path tests give AppPath a set of folder callbacks that point into a temporary
 * directory and count the data folder lookups, so caching can be tested as well as names. The
 * stream tests run getFileStreamV2 against a fake cache under a fixed clock, because expiry
 * decides what is emitted. The last test uses the platform's real folders and looks only at how
 * they end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/app_path.h"
#include "base/clock.h"
#include "base/exceptions.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// Expected paths are written with forward slashes and converted here, so that the comparisons hold
// on platforms with another separator.
QString native(const QString& p) { return QDir::toNativeSeparators(p); }

class AppPathTest : public ::testing::Test {
 protected:
  // The callbacks capture the fixture and read its fields when they are called. A test can
  // therefore change failData or downloads after this returns, and the change counts for lookups
  // not yet made.
  AppFolderSources sources() {
    AppFolderSources s;
    s.data = [this]() -> QCoro::Task<QString> {
      // Counted before the possible failure, so failed lookups are included.
      ++dataCalls;
      if (failData) throw AppException("no roaming folder");
      co_return native(dir.filePath("data"));
    };
    s.download = [this]() -> QCoro::Task<QString> { co_return QString(downloads); };  // a copy: co_return moves lvalues
    s.temporary = [this]() -> QCoro::Task<QString> { co_return native(dir.filePath("tmp")); };
    s.cache = [this]() -> QCoro::Task<QString> { co_return native(dir.filePath("cache")); };
    s.executableDir = [this] { return native(dir.filePath("bin")); };
    return s;
  }
  QString data(const QString& rest) const { return native(dir.filePath("data/" + rest)); }

  QTemporaryDir dir;
  int dataCalls = 0;
  bool failData = false;
  // Empty unless a test sets it, which stands for a system that reports no download folder.
  QString downloads;
};

TEST_F(AppPathTest, NamesEveryPathUnderItsFolderAndResolvesTheDataFolderOnce) {
  AppPath paths(sources());
  const std::pair<QString, QString> cases[] = {
      {test::runSync(paths.homeDirPath()), native(dir.filePath("data"))},
      {test::runSync(paths.profilesPath()), data("profiles")},
      {test::runSync(paths.getProfilePath("17")), data("profiles/17.yaml")},
      {test::runSync(paths.getProvidersRootPath()), data("profiles/providers")},
      {test::runSync(paths.getProviderDirPath(42, "rules")), data("profiles/providers/42/rules")},
      {test::runSync(paths.providerCacheRootPath()), data("providers")},
      {test::runSync(paths.ruleProviderCacheDirPath()), data("providers/rules")},
      {test::runSync(paths.getProviderCachePath("geo.mrs")), data("providers/rules/geo.mrs")},
      {test::runSync(paths.scriptsDirPath()), data("scripts")},
      {test::runSync(paths.getScriptPath("9")), data("scripts/9.js")},
      {test::runSync(paths.mitmModulesDirPath()), data("mitm/modules")},
      {test::runSync(paths.mitmResourcesDirPath()), data("mitm/resources")},
      {test::runSync(paths.databasePath()), data("database.sqlite")},
      {test::runSync(paths.configFilePath()), data("config.yaml")},
      {test::runSync(paths.preferencesFilePath()), data("preferences.json")},
      {test::runSync(paths.lockFilePath()), data("Corvane.lock")},
      {test::runSync(paths.updateDirPath()), native(dir.filePath("cache/update"))},
      {test::runSync(paths.privateUpdateDirPath()), native(dir.filePath("cache/update"))},
      {paths.corePath(), native(dir.filePath("bin/VELDRACore" + AppPath::executableExtension()))},
      {AppPath::scriptPathIn("/x", "a"), native("/x/a.js")},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
  // All the paths above came from one AppPath, so the data folder must have been looked up once
  // and then reused.
  EXPECT_EQ(dataCalls, 1);
}

TEST_F(AppPathTest, FailedFolderResolutionStaysFailed) {
  failData = true;
  AppPath paths(sources());
  EXPECT_THROW(test::runSync(paths.databasePath()), AppException);
  // The source would succeed from now on, but the second call must still throw. The count of 1
  // shows that the first failure was kept and the source not asked again.
  failData = false;
  EXPECT_THROW(test::runSync(paths.lockFilePath()), AppException);
  EXPECT_EQ(dataCalls, 1);
}

TEST_F(AppPathTest, DownloadFolderFallsBackToTheDataFolderAndTempPathsDiffer) {
  AppPath withoutDownloads(sources());
  EXPECT_EQ(test::runSync(withoutDownloads.downloadDirPath()), native(dir.filePath("data")));
  downloads = native(dir.filePath("Downloads"));
  // A new AppPath is built after the folder is set, so nothing resolved by the first one can
  // affect the result.
  AppPath withDownloads(sources());
  EXPECT_EQ(test::runSync(withDownloads.downloadDirPath()), downloads);

  // Two calls in a row must give different names, or two temporary files would overwrite each
  // other.
  const QString a = test::runSync(withDownloads.tempFilePath());
  const QString b = test::runSync(withDownloads.tempFilePath());
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith(native(dir.filePath("tmp/temp"))));
}

TEST_F(AppPathTest, EnsureProviderDirsCreatesBothFoldersOnceAndKeepsExistingOnes) {
  AppPath paths(sources());
  test::runSync(paths.ensureProviderDirs(7));
  EXPECT_TRUE(QDir(data("profiles/providers/7/proxies")).exists());
  EXPECT_TRUE(QDir(data("profiles/providers/7/rules")).exists());
  // A file placed between the two calls shows that the second one does not recreate the folders:
  // it would be lost if they were emptied.
  QFile kept(data("profiles/providers/7/rules/r.yaml"));
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.close();
  test::runSync(paths.ensureProviderDirs(7));
  EXPECT_TRUE(QFile::exists(data("profiles/providers/7/rules/r.yaml")));
}

// Counts the attempt and then fails. The co_return that is never reached makes this a coroutine,
// so the exception appears when the task is awaited.
class FailingCloser : public DatabaseCloser {
 public:
  QCoro::Task<void> close() override {
    ++calls;
    throw AppException("database is busy");
    co_return;
  }
  int calls = 0;
};

TEST_F(AppPathTest, ClearAppDataGoesOnWhenClosingTheDatabaseFails) {
  AppPath paths(sources());
  // Covers both sides of the clearing. The database file and the profiles folder must go; the
  // provider cache, the scripts and config.yaml must stay.
  for (const QString& f : {"database.sqlite", "profiles/1.yaml", "providers/rules/r.mrs", "scripts/s.js", "config.yaml"}) {
    QDir().mkpath(QFileInfo(data(f)).absolutePath());
    QFile file(data(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  FailingCloser closer;
  int preferencesCleared = 0;
  test::LogCapture log;
  test::runSync(paths.clearAppData(closer, [&]() -> QCoro::Task<void> {
    ++preferencesCleared;
    co_return;
  }));
  EXPECT_EQ(preferencesCleared, 1);
  EXPECT_EQ(closer.calls, 1);
  // The failed close is reported as exactly one warning, and the deletion goes on after it.
  EXPECT_EQ(log.lines(LogLevel::warning), QStringList({"[APP] close database failed: database is busy"}));
  EXPECT_FALSE(QFile::exists(data("database.sqlite")));
  EXPECT_FALSE(QFileInfo::exists(data("profiles")));
  EXPECT_TRUE(QFile::exists(data("providers/rules/r.mrs")));
  EXPECT_TRUE(QFile::exists(data("scripts/s.js")));
  EXPECT_TRUE(QFile::exists(data("config.yaml")));
}

// The two failure flags are independent, so a damaged index can be combined with a working
// download and the other way round.
class FakeFileCache : public DownloadedFileCache {
 public:
  QCoro::Task<std::optional<CachedFileRecord>> lookup(QString) override {
    if (lookupFails) throw AppException("cache index damaged");
    std::optional<CachedFileRecord> copy = cached;  // co_return moves from members
    co_return copy;
  }
  QCoro::Task<CachedFileRecord> download(QString url) override {
    ++downloads;
    if (downloadFails) throw AppException("offline");
    // The expiry is taken from the app clock. The test holds that clock still, so this record
    // equals the one it expects.
    co_return CachedFileRecord{url, "/cache/fresh", appClock().now().addDays(1)};
  }
  std::optional<CachedFileRecord> cached;
  bool lookupFails = false;
  bool downloadFails = false;
  int downloads = 0;
};

// Gathers the whole stream into a vector. Both begin and the increment are awaited, because the
// next record may have to be downloaded first, so a plain range loop cannot be used.
QCoro::Task<std::vector<CachedFileRecord>> collect(DownloadedFileCache& cache, QString url) {
  std::vector<CachedFileRecord> out;
  auto stream = getFileStreamV2(cache, url);
  auto it = co_await stream.begin();
  while (it != stream.end()) {
    out.push_back(*it);
    co_await ++it;
  }
  co_return out;
}

TEST(FileStream, EmitsTheCachedRecordAndAFreshOneWhenStaleOrMissing) {
  FakeClock clock;
  ScopedClock scoped(clock);
  const QString url = "https://icons.example/a.png";
  // Both cached records have the same path and differ in expiry alone, 60 seconds ahead or behind,
  // so that is what decides about the download.
  const CachedFileRecord fresh{url, "/cache/old", clock.now().addSecs(60)};
  const CachedFileRecord stale{url, "/cache/old", clock.now().addSecs(-60)};
  const CachedFileRecord downloaded{url, "/cache/fresh", clock.now().addDays(1)};

  FakeFileCache cache;
  cache.cached = fresh;
  EXPECT_EQ(test::runSync(collect(cache, url)), std::vector<CachedFileRecord>({fresh}));
  cache.cached = stale;
  // The stale record comes first, so there is something to show at once, and the fresh one
  // follows.
  EXPECT_EQ(test::runSync(collect(cache, url)), std::vector<CachedFileRecord>({stale, downloaded}));
  cache.cached.reset();
  cache.downloadFails = true;
  // With nothing cached and the download failing, the stream ends empty and raises no exception.
  EXPECT_TRUE(test::runSync(collect(cache, url)).empty());
  // A failing lookup counts as nothing cached: the download is still made and its record emitted.
  cache.lookupFails = true;
  cache.downloadFails = false;
  EXPECT_EQ(test::runSync(collect(cache, url)), std::vector<CachedFileRecord>({downloaded}));
}

TEST(AppPathPlatform, DataAndCacheFoldersEndInTheCompanyAndProductFolders) {
  const auto sources = AppFolderSources::platform();
  const QString suffix = native("/com.veldra/client");
  EXPECT_TRUE(test::runSync(sources.data()).endsWith(suffix));
  EXPECT_TRUE(test::runSync(sources.cache()).endsWith(suffix));
  // The version is given bare and gets its v here.
  EXPECT_EQ(packageUserAgent("1.4.2"), "VELDRA/v1.4.2 clash-verge Platform/windows");
}

}  // namespace
}  // namespace veldra
