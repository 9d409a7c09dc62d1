/*
 * Orders calls to the core and prepares the files they work on, so callers deal in profile ids and
 * finished results. Start-up goes folder, geo files, key, then the core's own init, and a failure
 * in an earlier step ends it before the core is called. Profile reads turn the id into a path
 * first, while validation takes a path and may rewrite that file. Collaborators arrive through
 * Parts; coreController() wires the process-wide ones.
 */
#include "core/core_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/async.h"
#include "base/common_print.h"
#include "base/file_utils.h"
#include "base/local_config_encryption.h"
#include "base/yaml_writer.h"
#include "compile/background_tasks.h"
#include "core/core_service.h"

namespace veldra {

const QStringList& CoreController::geoFileNames() {
  static const QStringList names{"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"};
  return names;
}

CoreController::CoreController(CoreHandlerInterface& core, Parts parts) : core_(core), parts_(std::move(parts)) {}

QCoro::Task<void> CoreController::ensureHomeDir() {
  const QString home = co_await parts_.paths->homeDirPath();
  // mkpath creates missing parent folders too and succeeds when the folder already exists, so
  // repeated starts pass.
  if (!QDir().mkpath(home)) throw FileSystemException("Cannot create the data folder", home);
}

QCoro::Task<void> CoreController::initGeo() {
  try {
    const QString home = co_await parts_.paths->homeDirPath();
    for (const QString& name : geoFileNames()) {
      const QString target = QDir(home).filePath(name);
      if (QFileInfo::exists(target)) continue;  // never overwritten
      const QByteArray bytes = parts_.loadAsset(name);
      // Through a temporary file: one cut short (a full disk) must not stay as if present.
      co_await writeAsBytesAtomically(target, bytes);
    }
  } catch (...) {
    // Rethrown after logging, so init stops before the core is called. Files copied before the
    // failure stay and are skipped on the next run.
    logError("Failed to initialize geo data: " + compactError(std::current_exception()));
    throw;
  }
}

QCoro::Task<void> CoreController::init(qint64 version) {
  co_await ensureHomeDir();
  co_await initGeo();
  const QString home = co_await parts_.paths->homeDirPath();
  const std::optional<QByteArray> key = co_await parts_.localKey();
  std::optional<QString> keyText;
  // Base64 is plain ASCII, so Latin-1 loses nothing: 32 key bytes become 44 characters. Without a
  // key the optional stays unset, which the core can tell from an empty text.
  if (key) keyText = QString::fromLatin1(key->toBase64());
  co_await core_.init(InitParams{home, version}, keyText);
}

QCoro::Task<void> CoreController::setupConfig(SetupParams params, std::function<QCoro::Task<void>()> preload) {
  if (!preload) {
    co_await core_.setupConfig(std::move(params));
    co_return;
  }
  // Both tasks are under way before either is awaited. Each wait has its own catch, so a failed
  // setup still waits for the preload instead of returning while it runs.
  const Completion<> setup = Completion<>::from(core_.setupConfig(std::move(params)));
  const Completion<> loading = Completion<>::from(preload());
  std::exception_ptr setupError;
  std::exception_ptr preloadError;
  try {
    co_await setup.wait();
  } catch (...) {
    setupError = std::current_exception();
  }
  try {
    co_await loading.wait();
  } catch (...) {
    preloadError = std::current_exception();
  }
  // A rejected configuration stays the plain core failure its callers recognise.
  if (setupError) std::rethrow_exception(setupError);
  // Reached only when the setup succeeded; if both failed, the preload's error is dropped.
  if (preloadError) std::rethrow_exception(preloadError);
}

QCoro::Task<QString> CoreController::profilePath(qint64 profileId) {
  co_return co_await parts_.paths->getProfilePath(QString::number(profileId));
}

QCoro::Task<Json> CoreController::readConfig(qint64 profileId) {
  const QString path = co_await profilePath(profileId);
  Json config = co_await core_.readConfig(path);
  // Moves the core's "rule" entry to "rules". The value is copied out before the erase, and a
  // missing entry still yields the key: {"rule": ["a"]} becomes {"rules": ["a"]}, and {} becomes
  // {"rules": null}.
  Json rules = config.contains("rule") ? config["rule"] : Json(nullptr);
  config.erase("rule");
  config["rules"] = std::move(rules);
  co_return config;
}

QCoro::Task<std::pair<ProfileBase, QString>> CoreController::getProfileBase(qint64 profileId) {
  const QString path = co_await profilePath(profileId);
  ProfileBase base = co_await core_.getProfileBase(path);
  // Unlike readConfig, the rules are dropped here, not renamed.
  base.config.erase("rule");
  co_return std::pair{base, path};
}

QCoro::Task<Json> CoreController::getProfileOutbounds(qint64 profileId) {
  const QString path = co_await profilePath(profileId);
  co_return co_await core_.getProfileOutbounds(path);
}

QCoro::Task<std::optional<QString>> CoreController::validateProfile(QString path, QString ageSecretKey) {
  if (co_await isAgeEncrypted(path)) {
    // Thrown before the file is touched, so the caller can ask for a key and try again.
    if (ageSecretKey.isEmpty()) throw AgeSecretKeyRequiredException();
    const QString decrypted = co_await core_.decryptConfig(path, ageSecretKey);
    // The plain text replaces the encrypted file because the checks below read by path. It stays
    // even if they end in a complaint.
    co_await safeWriteAsString(path, decrypted);
  }
  const std::optional<QString> complaint = co_await core_.validateConfig(path);
  if (!complaint) co_return std::nullopt;
  QList<Json> converted;
  try {
    converted = co_await core_.convertProxies(path);
  } catch (const std::exception&) {
    // The file is no share-link list either: the first complaint stands.
    co_return complaint;
  }
  // An empty conversion must not overwrite the profile with an empty proxy list.
  if (converted.isEmpty()) co_return complaint;
  // The list is captured by value, so the worker has its own copy. Two proxies give a document
  // whose only key, "proxies", holds both in order.
  const QString yaml = co_await runInWorker([converted] {
    Json doc = Json::object();
    Json list = Json::array();
    for (const Json& proxy : converted) list.push_back(proxy);
    doc["proxies"] = std::move(list);
    return writeYamlText(doc);
  });
  co_await safeWriteAsString(path, yaml);
  // The second check covers the converted file, so a complaint from here is about the new content,
  // not the original.
  co_return co_await core_.validateConfig(path);
}

QCoro::Task<std::optional<QString>> CoreController::validateConfigWithData(QByteArray bytes) {
  const QString path = co_await parts_.paths->tempFilePath();
  std::exception_ptr failure;
  std::optional<QString> complaint;
  try {
    co_await safeWriteAsBytes(path, bytes);
    complaint = co_await core_.validateConfig(path);
  } catch (...) {
    // The error is kept for later because co_await is not allowed inside a catch block, and the
    // temporary file must be deleted on both paths.
    failure = std::current_exception();
  }
  try {
    // A failed delete is ignored so that it cannot hide the verdict or the stored error.
    co_await safeDelete(path);
  } catch (...) {
  }
  if (failure) std::rethrow_exception(failure);
  co_return complaint;
}

QCoro::Task<QString> CoreController::buildProfile(SetupBase base) {
  const QString spilled = co_await core_.buildProfile(std::move(base));
  co_return co_await parts_.spill->readSpilledText(spilled);
}

QCoro::Task<Groups> CoreController::getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                     SelectedMap selectedMap, ProxiesSortType sortType) {
  ComputeGroupsState state;
  state.proxiesData = co_await core_.getProxies();
  state.sortType = sortType;
  state.delayMap = std::move(delayMap);
  state.selectedMap = std::move(selectedMap);
  state.defaultTestUrl = std::move(defaultTestUrl);
  co_return co_await toGroupsTask(std::move(state));
}

QCoro::Task<QList<QList<Json>>> CoreController::decodeShareLinks(QStringList lines) {
  // Nothing to decode, so the core is not called; validateFilters does the same.
  if (lines.isEmpty()) co_return QList<QList<Json>>{};
  co_return co_await core_.decodeShareLinks(std::move(lines));
}

QCoro::Task<QMap<int, QString>> CoreController::validateFilters(QStringList filters) {
  if (filters.isEmpty()) co_return QMap<int, QString>{};
  co_return co_await core_.validateFilters(std::move(filters));
}

CoreController& coreController() {
  // Built once, on the first call. The controller keeps a reference to the core service and a
  // pointer to the paths, so both must outlive it.
  static CoreController controller(coreService(), [] {
    CoreController::Parts parts;
    parts.paths = &appPath();
    parts.localKey = []() -> QCoro::Task<std::optional<QByteArray>> {
      std::optional<QByteArray> key;
      try {
        key = co_await LocalConfigEncryption::instance().key();
      } catch (const std::exception& e) {
        logWarning(QStringLiteral("Local configuration key unavailable: ") + compactError(e));
      }
      // Called for an absent key too, so what is remembered matches what init passes on.
      rememberCoreKey(key);
      co_return key;
    };
    parts.loadAsset = [](const QString& name) {
      QFile asset(QDir(appPath().executableDirPath()).filePath("data/assets/data/" + name));
      if (!asset.open(QIODevice::ReadOnly)) throw FileSystemException("Missing asset", name);
      return asset.readAll();
    };
    parts.spill = coreService().spill();
    return parts;
  }());
  return controller;
}

}  // namespace veldra
