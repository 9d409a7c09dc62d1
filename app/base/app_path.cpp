#include "base/app_path.h"

#include "base/ids.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "base/async.h"
#include "base/clock.h"
#include "base/file_utils.h"
#include "base/common_print.h"

#ifdef Q_OS_WIN
#include "base/known_folders.h"
#endif

namespace veldra {
namespace {

const QString kCompany = "com.veldra";
const QString kProduct = "client";

QCoro::Task<QString> ready(QString value) { co_return value; }


}  // namespace

QString joinPath(const QString& base, std::initializer_list<QString> parts) {
  QString out = base;
  for (const auto& p : parts) out += QDir::separator() + p;
  return QDir::toNativeSeparators(out);
}

AppFolderSources AppFolderSources::platform() {
  AppFolderSources s;
#ifdef Q_OS_WIN
  const QString roaming = QString::fromStdString(platform::roamingAppDataFolder());
  const QString local = QString::fromStdString(platform::localAppDataFolder());
#else
  const QString roaming = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
#endif
  s.data = [roaming]() -> QCoro::Task<QString> {
    if (roaming.isEmpty()) throw AppException("The application data folder is not available");
    co_return joinPath(roaming, {kCompany, kProduct});
  };
  s.cache = [local]() -> QCoro::Task<QString> {
    if (local.isEmpty()) throw AppException("The application cache folder is not available");
    co_return joinPath(local, {kCompany, kProduct});
  };
  s.download = [] { return ready(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)); };
  s.temporary = [] { return ready(QDir::toNativeSeparators(QDir::tempPath())); };
  s.executableDir = [] { return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()); };
  return s;
}

AppPath::AppPath(AppFolderSources sources)
    : sources_(std::move(sources)),
      data_(sources_.data),
      download_(sources_.download),
      temporary_(sources_.temporary),
      cache_(Completion<QString>::from(sources_.cache())) {
  if (!sources_.uniqueId) sources_.uniqueId = [] { return uniqueId(); };
}

AppPath& appPath() {
  static AppPath paths(AppFolderSources::platform());
  return paths;
}

QCoro::Task<QString> AppPath::homeDirPath() { co_return co_await data_.value(); }
QCoro::Task<QString> AppPath::profilesPath() { const QString base = co_await homeDirPath();
  co_return joinPath(base, {"profiles"}); }
QCoro::Task<QString> AppPath::getProfilePath(QString id) { const QString base = co_await profilesPath();
  co_return joinPath(base, {id + ".yaml"}); }
QCoro::Task<QString> AppPath::getProvidersRootPath() { const QString base = co_await profilesPath();
  co_return joinPath(base, {"providers"}); }
QCoro::Task<QString> AppPath::getProviderDirPath(qint64 profileId, QString kind) {
  const QString base = co_await getProvidersRootPath();
  co_return joinPath(base, {QString::number(profileId), kind});
}
QCoro::Task<void> AppPath::ensureProviderDirs(qint64 profileId) {
  for (const QString& kind : {QString("proxies"), QString("rules")}) {
    const QString dir = co_await getProviderDirPath(profileId, kind);
    auto job = [dir] {
      if (!QDir(dir).exists() && !QDir().mkpath(dir)) throw FileSystemException("cannot create folder " + dir, dir);
    };
    co_await runInWorker(std::move(job));
  }
}
QCoro::Task<QString> AppPath::providerCacheRootPath() { const QString base = co_await homeDirPath();
  co_return joinPath(base, {"providers"}); }
QCoro::Task<QString> AppPath::ruleProviderCacheDirPath() {
  const QString base = co_await homeDirPath();
  co_return joinPath(base, {"providers", "rules"});
}
QCoro::Task<QString> AppPath::getProviderCachePath(QString fileName) {
  const QString base = co_await ruleProviderCacheDirPath();
  co_return joinPath(base, {fileName});
}
QCoro::Task<QString> AppPath::scriptsDirPath() { const QString base = co_await homeDirPath();
  co_return joinPath(base, {"scripts"}); }
QCoro::Task<QString> AppPath::getScriptPath(QString id) { const QString base = co_await scriptsDirPath();
  co_return scriptPathIn(base, id); }
QString AppPath::scriptPathIn(const QString& folder, const QString& id) { return joinPath(folder, {id + ".js"}); }
QCoro::Task<QString> AppPath::mitmModulesDirPath() { const QString base = co_await homeDirPath();
  co_return joinPath(base, {"mitm", "modules"}); }
QCoro::Task<QString> AppPath::mitmResourcesDirPath() {
  const QString base = co_await homeDirPath();
  co_return joinPath(base, {"mitm", "resources"});
}
QCoro::Task<QString> AppPath::databasePath() { const QString base = co_await homeDirPath();
  co_return joinPath(base, {"database.sqlite"}); }
QCoro::Task<QString> AppPath::configFilePath() { const QString base = co_await homeDirPath();
  co_return joinPath(base, {"config.yaml"}); }
QCoro::Task<QString> AppPath::preferencesFilePath() {
  const QString base = co_await homeDirPath();
  co_return joinPath(base, {QString(kPreferencesFileName)});
}
QCoro::Task<QString> AppPath::lockFilePath() { const QString base = co_await homeDirPath();
  co_return joinPath(base, {"Corvane.lock"}); }
QCoro::Task<QString> AppPath::tempFilePath() {
  const QString base = co_await temporary_.value();
  co_return joinPath(base, {"temp" + sources_.uniqueId()});
}
QCoro::Task<QString> AppPath::downloadDirPath() {
  const QString downloads = co_await download_.value();
  if (!downloads.isEmpty()) co_return downloads;
  co_return co_await homeDirPath();
}
QCoro::Task<QString> AppPath::updateDirPath() { co_return co_await privateUpdateDirPath(); }
QCoro::Task<QString> AppPath::configKeyDirPath() {
#ifdef Q_OS_WIN
  co_return co_await cache_.wait();
#else
  co_return co_await homeDirPath();
#endif
}
QCoro::Task<QString> AppPath::privateUpdateDirPath() {
  const QString base = co_await cache_.wait();
  co_return joinPath(base, {"update"});
}
QString AppPath::executableDirPath() const { return sources_.executableDir(); }

QString AppPath::executableExtension() {
#ifdef Q_OS_WIN
  return ".exe";
#else
  return "";
#endif
}

QString AppPath::corePath() const { return joinPath(executableDirPath(), {"VELDRACore" + executableExtension()}); }

QCoro::Task<void> AppPath::clearAppData(DatabaseCloser& database, std::function<QCoro::Task<void>()> clearPreferences) {
  if (clearPreferences) co_await clearPreferences();
  QString closeFailure;
  try {
    co_await database.close();
  } catch (...) {
    closeFailure = compactError(std::current_exception());
  }
  if (!closeFailure.isNull()) logWarning("close database failed: " + closeFailure);
  co_await safeDelete(co_await databasePath());
  co_await safeDelete(co_await profilesPath(), true);
}

QCoro::Task<int> AppPath::removeStaleAtomicTemps() {
  const QStringList folders{co_await homeDirPath(), co_await profilesPath(), co_await scriptsDirPath(),
                            co_await mitmModulesDirPath()};
  auto sweep = [folders] {
    int removed = 0;
    for (const QString& folder : folders) removed += blocking::removeStaleAtomicTempsIn(folder);
    return removed;
  };
  co_return co_await runInWorker(std::move(sweep));
}

QCoro::AsyncGenerator<CachedFileRecord> getFileStreamV2(DownloadedFileCache& cache, QString url) {
  std::optional<CachedFileRecord> cached;
  try {
    cached = co_await cache.lookup(url);
  } catch (...) {
    cached.reset();
  }
  if (cached) co_yield *cached;
  if (!cached || cached->validTill < appClock().now()) {
    std::optional<CachedFileRecord> fresh;
    try {
      fresh = co_await cache.download(url);
    } catch (...) {
      fresh.reset();
    }
    if (fresh) co_yield *fresh;
  }
}

QString packageUserAgent(const QString& version) { return "VELDRA/v" + version + " clash-verge Platform/windows"; }

}  // namespace veldra
