#include "panel/zavedo_migration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

#include "base/app_path.h"
#include "base/file_utils.h"
#include "base/json.h"
#include "panel/zavedo_failure.h"
#include "panel/zavedo_store.h"
#include "settings/preferences_store.h"
#include "system/single_instance_lock_platform.h"

namespace veldra {
namespace {

constexpr qint64 kMaxLegacyPreferences = 16777216;
constexpr qint64 kMaxLegacyKey = 65536;
constexpr qint64 kMaxLegacySecrets = 8388608;

using Transform = std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray)>;

QString legacyFolder(const QString& dir) {
  return QDir::cleanPath(dir + QStringLiteral("/../../com.tindle/clash"));
}

void wipe(QByteArray& bytes) {
  if (!bytes.isEmpty()) bytes.fill('\0');
}

// The object's entries that pass `keep`, as JSON bytes; none when nothing is left or the
// bytes are not an object.
std::optional<QByteArray> selectEntries(const QByteArray& bytes, const std::function<bool(const std::string&, const Json&)>& keep) {
  Json doc;
  try {
    doc = parseJson(bytes);
  } catch (const std::exception&) {
    throw ZAvedoFormatError(QStringLiteral("Invalid legacy data"));
  }
  if (!doc.is_object()) return std::nullopt;
  Json kept = Json::object();
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (keep(it.key(), it.value())) kept[it.key()] = it.value();
  }
  if (kept.empty()) return std::nullopt;
  return dumpJson(kept);
}

bool panelPreference(const std::string& key, const Json& value) {
  if (key.rfind(std::string(kPreferencesKeyPrefix) + "zavedo.", 0) != 0) return false;
  if (value.is_string() || value.is_boolean() || value.is_number()) return true;
  if (!value.is_array()) return false;
  return std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_string(); });
}

bool panelSecureEntry(const std::string& key, const Json& value) {
  return value.is_string() && (key == kZAvedoSessionKey || key == "corvane.zavedo.remembered-login.v1" ||
                               key == "corvane.zavedo.support-tokens.v1");
}

QCoro::Task<void> importFile(QString sourceDir, QString targetDir, QString name, qint64 maxBytes, Transform transform) {
  const QString target = QDir(targetDir).filePath(name);
  const QString source = QDir(sourceDir).filePath(name);
  if (QFileInfo::exists(target)) co_return;
  const QFileInfo info(source);
  if (!info.exists() || info.size() <= 0 || info.size() > maxBytes) co_return;
  try {
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read legacy file"), source);
    QByteArray bytes = f.readAll();
    std::optional<QByteArray> result = co_await transform(bytes);
    wipe(bytes);
    if (!result) co_return;
    QDir().mkpath(targetDir);
    co_await writeAsBytesAtomically(target, *result);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  } catch (const ZAvedoFormatError&) {
    // Legacy data that is not JSON or does not open is skipped.
  } catch (const FormatError&) {
  }
}

QCoro::Task<std::optional<QByteArray>> keyFileTransform(ZAvedoLegacyProtector* protector, QByteArray bytes) {
  QByteArray plain = co_await protector->unprotect(bytes);
  const bool whole = plain.size() == LocalKey::kSize;
  wipe(plain);
  if (!whole) co_return std::nullopt;
  co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> secretsTransform(ZAvedoLegacyProtector* protector, QByteArray bytes) {
  QByteArray plain = co_await protector->unprotect(bytes);
  std::optional<QByteArray> selected;
  try {
    selected = selectEntries(plain, panelSecureEntry);
  } catch (...) {
    wipe(plain);
    throw;
  }
  wipe(plain);
  if (!selected) co_return std::nullopt;
  std::optional<QByteArray> sealed;
  std::exception_ptr failure;
  try {
    sealed = co_await protector->protect(*selected);
  } catch (...) {
    failure = std::current_exception();
  }
  wipe(*selected);
  if (failure) std::rethrow_exception(failure);
  co_return sealed;
}

QCoro::Task<std::optional<QByteArray>> preferencesTransform(QByteArray bytes) { co_return selectEntries(bytes, panelPreference); }

}  // namespace

QCoro::Task<QByteArray> ZAvedoSealingProtector::unprotect(QByteArray bytes) {
  if (!LocalConfigEncryption::isEncrypted(bytes)) throw ZAvedoFormatError(QStringLiteral("Invalid legacy encrypted data"));
  try {
    co_return co_await encryption_.open(bytes);
  } catch (const std::exception&) {
    throw ZAvedoFormatError(QStringLiteral("Invalid legacy encrypted data"));
  }
}

QCoro::Task<QByteArray> ZAvedoSealingProtector::protect(QByteArray bytes) {
  QByteArray sealed;
  try {
    sealed = co_await encryption_.seal(bytes);
  } catch (const std::exception&) {
  }
  if (!LocalConfigEncryption::isEncrypted(sealed)) throw AppException(QStringLiteral("Could not secure migrated Windows credentials"));
  co_return sealed;
}

QCoro::Task<void> migrateZAvedoLegacyData(QString homeDir, QString localDir, ZAvedoLegacyProtector& protector) {
  const QString markerDir = QDir::cleanPath(localDir + QStringLiteral("/.."));
  if (!QDir().mkpath(markerDir)) throw FileSystemException(QStringLiteral("Cannot create the marker folder"), markerDir);
  const QString markerPath = QDir(markerDir).filePath(QString::fromLatin1(kZAvedoMigrationMarker));
  // The lock is on the marker itself: two processes of one user, the second waits here and
  // then finds the marker written. It goes when the marker is closed, on every way out.
  const platform::FileLockResult opened = platform::lockFileForAppend(QFile::encodeName(markerPath).toStdString());
  if (!opened.ok()) throw FileSystemException(QStringLiteral("Cannot lock the migration marker"), markerPath);
  struct Marker {
    std::intptr_t handle;
    ~Marker() { platform::releaseFileLock(handle); }
  } marker{opened.handle};
  const std::int64_t length = platform::lockedFileSize(marker.handle);
  if (length < 0) throw FileSystemException(QStringLiteral("Cannot open the migration marker"), markerPath);
  if (length != 0) co_return;

  const QString roaming = legacyFolder(homeDir);
  const QString local = legacyFolder(localDir);
  ZAvedoLegacyProtector* p = &protector;
  co_await importFile(roaming, homeDir, QString::fromLatin1(kPreferencesFileName), kMaxLegacyPreferences,
                      [](QByteArray b) { return preferencesTransform(std::move(b)); });
  co_await importFile(local, localDir, QString::fromLatin1(kZAvedoLegacyKeyFile), kMaxLegacyKey,
                      [p](QByteArray b) { return keyFileTransform(p, std::move(b)); });
  co_await importFile(roaming, homeDir, QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName), kMaxLegacySecrets,
                      [p](QByteArray b) { return secretsTransform(p, std::move(b)); });
  if (!platform::appendToLockedFile(marker.handle, "\x01", 1)) {
    throw FileSystemException(QStringLiteral("Cannot write the migration marker"), markerPath);
  }
}

}  // namespace veldra
