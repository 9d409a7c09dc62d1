#pragma once
// Every folder and file path of the application. The platform folders are resolved once
// per process (a failed resolution stays failed); everything else is joined onto them.
// Tests give their own folder sources so that nothing touches the user's folders.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include "base/completion.h"

namespace veldra {

// The preferences document in the data folder.
inline constexpr char kPreferencesFileName[] = "preferences.json";

// Where the platform keeps the application's folders.
struct AppFolderSources {
  // The data folder (roaming application data, "com.veldra", "client").
  std::function<QCoro::Task<QString>()> data;
  // The downloads folder; empty when the platform has none.
  std::function<QCoro::Task<QString>()> download;
  std::function<QCoro::Task<QString>()> temporary;
  // The cache folder (local application data, "com.veldra", "client").
  std::function<QCoro::Task<QString>()> cache;
  // The folder of the running program.
  std::function<QString()> executableDir;
  // A fresh unique text for temporary file names.
  std::function<QString()> uniqueId;

  static AppFolderSources platform();
};

// Closes the application's database (the data-clearing action needs it closed).
class DatabaseCloser {
 public:
  virtual ~DatabaseCloser() = default;
  virtual QCoro::Task<void> close() = 0;
};

// A downloaded file kept in the download cache.
struct CachedFileRecord {
  QString url;
  QString path;
  QDateTime validTill;
  bool operator==(const CachedFileRecord&) const = default;
};

// The application's cache of downloaded files, keyed by url.
class DownloadedFileCache {
 public:
  virtual ~DownloadedFileCache() = default;
  virtual QCoro::Task<std::optional<CachedFileRecord>> lookup(QString key) = 0;
  virtual QCoro::Task<CachedFileRecord> download(QString url) = 0;
};

class AppPath {
 public:
  explicit AppPath(AppFolderSources sources);

  QCoro::Task<QString> homeDirPath();
  QCoro::Task<QString> profilesPath();
  QCoro::Task<QString> getProfilePath(QString id);
  QCoro::Task<QString> getProvidersRootPath();
  QCoro::Task<QString> getProviderDirPath(qint64 profileId, QString kind);
  QCoro::Task<void> ensureProviderDirs(qint64 profileId);
  QCoro::Task<QString> providerCacheRootPath();
  QCoro::Task<QString> ruleProviderCacheDirPath();
  QCoro::Task<QString> getProviderCachePath(QString fileName);
  QCoro::Task<QString> scriptsDirPath();
  QCoro::Task<QString> getScriptPath(QString id);
  static QString scriptPathIn(const QString& folder, const QString& id);
  QCoro::Task<QString> mitmModulesDirPath();
  QCoro::Task<QString> mitmResourcesDirPath();
  QCoro::Task<QString> databasePath();
  QCoro::Task<QString> configFilePath();
  QCoro::Task<QString> preferencesFilePath();
  QCoro::Task<QString> lockFilePath();
  QCoro::Task<QString> tempFilePath();
  QCoro::Task<QString> downloadDirPath();
  QCoro::Task<QString> updateDirPath();
  // Where the runner keeps its local configuration key: the local application data folder on
  // Windows; on this platform beside the data.
  QCoro::Task<QString> configKeyDirPath();
  QCoro::Task<QString> privateUpdateDirPath();
  QString executableDirPath() const;
  static QString executableExtension();
  QString corePath() const;

  // Clears the preferences, closes the database (a failure is logged and the clearing goes
  // on), deletes the database file and the profiles folder. The settings layer's
  // Deletes what writes killed mid-way left ("<file>.<pid>.tmp" of processes that no longer
  // run) in the folders written that way: the data folder (sealed configuration, preferences,
  // panel store), profiles, scripts and MITM modules. Returns how many.
  QCoro::Task<int> removeStaleAtomicTemps();
  // `clearAppData` passes the clearing of every prefixed preferences key.
  QCoro::Task<void> clearAppData(DatabaseCloser& database, std::function<QCoro::Task<void>()> clearPreferences = {});

 private:
  AppFolderSources sources_;
  ResolveOnce<QString> data_;
  ResolveOnce<QString> download_;
  ResolveOnce<QString> temporary_;
  Completion<QString> cache_;
};

// The process-wide paths over the platform folders, created on first use.
AppPath& appPath();

// Paths are joined with the platform's separator.
QString joinPath(const QString& base, std::initializer_list<QString> parts);

// The cached records of `url`: the cached one when present (even when stale), then a fresh
// download when none was cached or it is past its validity time. Failures emit nothing.
QCoro::AsyncGenerator<CachedFileRecord> getFileStreamV2(DownloadedFileCache& cache, QString url);

// The HTTP user agent: "VELDRA/v<version> clash-verge Platform/windows".
QString packageUserAgent(const QString& version);

}  // namespace veldra
