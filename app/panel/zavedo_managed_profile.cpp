#include "panel/zavedo_managed_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <random>

#include "base/async.h"
#include "base/clock.h"
#include "base/common_print.h"
#include "base/file_utils.h"
#include "base/file_write_queue.h"
#include "base/ids.h"
#include "base/plain_yaml.h"
#include "net/request.h"
#include "panel/zavedo_failure.h"

namespace veldra {
namespace {

// Picks the built-in proxy node a subscription download starts with; shared by every instance.
std::mt19937& subscriptionProxyRandom() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}

QString jsonText(const Json& j) { return fromStd(j.get<std::string>()); }

struct BodyCheck {
  bool original = false;
  bool encryptOriginal = false;
  QString mode;
  QString key;
};

// Opens and inspects one candidate body; the result lands in `out`.
QCoro::Task<void> checkSubscriptionBody(BodyCheck check, QByteArray body, std::optional<CorvaneZAvedoProfiles::Download>* out) {
  auto result = co_await runInWorker([check, body] {
    QByteArray bytes = decompressUnlabeled(body);
    if (!check.original || check.encryptOriginal) {
      bytes = decryptZAvedoPayload(QString::fromUtf8(bytes), check.mode, check.key).toUtf8();
    }
    ZAvedoSubscriptionInspection inspection = inspectZAvedoSubscription(bytes);
    return CorvaneZAvedoProfiles::Download{bytes, inspection.groups};
  });
  *out = std::move(result);
}

std::optional<QByteArray> readFileBytes(const QString& path) {
  QFile f(path);
  if (!f.exists()) return std::nullopt;
  if (!f.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read file"), path);
  return f.readAll();
}

void removeQuietly(const QString& path) { QFile::remove(path); }

// On the profile files' write queue: an update of the same profile writes the same file, and
// two writes at once of one file would share its temporary name.
QCoro::Task<void> replaceManagedProfileFile(QString file, QByteArray bytes) {
  std::function<QCoro::Task<void>()> job = [file, bytes]() -> QCoro::Task<void> {
    co_await writeAsBytesAtomically(file, bytes, true);
  };
  co_await fileWriteQueue(file).run<void>(std::move(job));
}

}  // namespace

QString zavedoRedactedUrl(const QUrl& url, const QString& secret) {
  QUrl out = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
  QUrlQuery q(out);
  if (q.hasQueryItem(QStringLiteral("token"))) {
    q.removeAllQueryItems(QStringLiteral("token"));
    q.addQueryItem(QStringLiteral("token"), QStringLiteral("REDACTED"));
    out.setQuery(q);
  }
  QString text = out.toString(QUrl::FullyEncoded);
  if (!secret.isEmpty()) {
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QStringLiteral("REDACTED"));
    text.replace(secret, QStringLiteral("REDACTED"));
  }
  return text;
}

ZAvedoSubscriptionInspection inspectZAvedoSubscription(const QByteArray& bytes) {
  Json root;
  try {
    root = loadPlainYaml(bytes);
  } catch (const std::exception&) {
    throw ZAvedoFormatError(QStringLiteral("Expected Clash YAML"));
  }
  if (!root.is_object()) throw ZAvedoFormatError(QStringLiteral("Expected Clash YAML"));
  ZAvedoSubscriptionInspection out;
  if (root.contains("proxies") && root["proxies"].is_array()) out.nodes = qint64(root["proxies"].size());
  if (out.nodes == 0) {
    const bool providers = root.contains("proxy-providers") && root["proxy-providers"].is_object() && !root["proxy-providers"].empty();
    if (!providers) throw ZAvedoFormatError(QStringLiteral("Subscription contains no nodes"));
  }
  if (root.contains("proxy-groups") && root["proxy-groups"].is_array()) {
    for (const Json& g : root["proxy-groups"]) {
      if (g.is_object() && g.contains("name") && g["name"].is_string()) out.groups.push_back(jsonText(g["name"]));
    }
  }
  return out;
}

QCoro::Task<void> updateZAvedoProfileFile(std::function<QCoro::Task<void>()> apply, QByteArray bytes, bool keepPrevious,
                                          QString file, std::function<QCoro::Task<void>()> restore,
                                          std::function<QCoro::Task<void>(QString pendingPath)> validate) {
  const QString pending = file + QStringLiteral(".pending");
  std::optional<QByteArray> previous;
  bool replaced = false;
  std::optional<QString> failure;
  try {
    previous = readFileBytes(file);
    // The profiles folder and the data folder above it are the owner's alone, as the files are.
    const QString folder = QFileInfo(pending).absolutePath();
    blocking::makeOwnerOnlyFolder(folder, QFileInfo(folder).absolutePath());
    const auto written =
        platform::writeFileFlushed(QDir::toNativeSeparators(pending).toStdString(), bytes.constData(), std::size_t(bytes.size()), true);
    if (!written.ok()) throw FileSystemException(QStringLiteral("Cannot write file"), pending, written.errorCode);
    co_await validate(pending);
    co_await replaceManagedProfileFile(file, bytes);
    replaced = true;
    co_await apply();
    removeQuietly(pending);
    co_return;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  bool usable = keepPrevious && previous.has_value();
  if (replaced) {
    try {
      if (previous) co_await replaceManagedProfileFile(file, *previous);
      else if (QFile::exists(file) && !QFile::remove(file)) throw FileSystemException(QStringLiteral("Cannot delete file"), file);
      co_await restore();
    } catch (const std::exception& e) {
      logWarning(QStringLiteral("Could not restore the managed profile: %1").arg(QString::fromUtf8(e.what())));
      usable = false;
    }
  }
  removeQuietly(pending);
  throw ZAvedoProfileSyncException(*failure, usable);
}

CorvaneZAvedoProfiles::CorvaneZAvedoProfiles(std::shared_ptr<ZAvedoProfileHost> host, std::function<ZAvedoConfig()> config,
                                             LocalConfigEncryption& encryption, ClientFactory client)
    : host_(std::move(host)), config_(std::move(config)), encryption_(encryption), client_(std::move(client)) {
  if (!client_) {
    client_ = [](const ZAvedoConfig& c) {
      return createZAvedoClient(c, [](int nodes) {
        return nodes <= 0 ? 0 : std::uniform_int_distribution<int>(0, nodes - 1)(subscriptionProxyRandom());
      });
    };
  }
}

qint64 CorvaneZAvedoProfiles::reserveId() { return snowflake().id(); }

bool CorvaneZAvedoProfiles::exists(qint64 profileId) const { return host_->profile(profileId).has_value(); }

QCoro::Task<bool> CorvaneZAvedoProfiles::canUseCached(qint64 profileId) {
  try {
    if (!exists(profileId)) co_return false;
    const QString path = co_await host_->profilePath(profileId);
    const QFileInfo info(path);
    if (!info.exists() || info.size() > kZAvedoMaxSavedProfileBytes) co_return false;
    const std::optional<QByteArray> stored = readFileBytes(path);
    if (!stored) co_return false;
    const QByteArray plain = co_await encryption_.open(*stored);
    const ZAvedoSubscriptionInspection inspection = co_await runInWorker([plain] { return inspectZAvedoSubscription(plain); });
    if (inspection.groups.isEmpty()) co_return false;
    if (!LocalConfigEncryption::isEncrypted(*stored)) {
      try {
        co_await encryption_.migratePlaintext(path, *stored);
      } catch (const std::exception&) {
        logWarning(QStringLiteral("Could not migrate cached subscription encryption"));
      }
    }
    co_return true;
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<CorvaneZAvedoProfiles::Download> CorvaneZAvedoProfiles::download(QUrl uri) {
  const ZAvedoConfig config = config_();
  std::unique_ptr<ZAvedoHttpClient> client = client_(config);
  const Json settings = config.extension("subscription").is_object() ? config.extension("subscription") : Json::object();
  BodyCheck base;
  base.mode = settings.contains("encryption") && settings["encryption"].is_string() ? jsonText(settings["encryption"])
                                                                                   : QStringLiteral("plain");
  base.key = settings.contains("key") && settings["key"].is_string() ? jsonText(settings["key"]) : QString();
  base.encryptOriginal = settings.contains("encryptOriginal") && settings["encryptOriginal"] == true;

  QList<QUrl> candidates;
  const QUrlQuery query(uri);
  const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
  try {
    if (query.hasQueryItem(QStringLiteral("token")) && settings.contains("urls") && settings["urls"].is_array()) {
      const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(token));
      for (const Json& t : settings["urls"]) {
        if (!t.is_string()) throw ZAvedoFormatError(QStringLiteral("HTTPS address required"));
        QUrl mirror = ZAvedoConfig::secureUri(jsonText(t).replace(QStringLiteral("{token}"), encoded));
        if (!config.subscriptionFlag.isEmpty()) {
          QUrlQuery q(mirror);
          q.removeAllQueryItems(QStringLiteral("flag"));
          q.addQueryItem(QStringLiteral("flag"), config.subscriptionFlag);
          mirror.setQuery(q);
        }
        candidates.push_back(mirror);
      }
    }
  } catch (...) {
    client->close();
    throw;
  }
  candidates.push_back(uri);

  std::optional<Download> result;
  for (qsizetype i = 0; i < candidates.size() && !result; ++i) {
    BodyCheck check = base;
    check.original = i == candidates.size() - 1;
    std::optional<Download> found;
    ZAvedoDownloadOptions options;
    options.headers = {{"Accept", "*/*"}};
    options.validateBody = [check, &found](QByteArray body) { return checkSubscriptionBody(check, std::move(body), &found); };
    try {
      co_await downloadZAvedoPublic(*client, candidates[i], options);
      result = std::move(found);
    } catch (const std::exception& e) {
      QString why = QString::fromUtf8(e.what());
      if (!token.isEmpty()) {
        why.replace(QString::fromLatin1(QUrl::toPercentEncoding(token)), QStringLiteral("REDACTED"));
        why.replace(token, QStringLiteral("REDACTED"));
      }
      logWarning(QStringLiteral("Subscription source %1 failed: %2").arg(zavedoRedactedUrl(candidates[i], token), why));
    }
  }
  client->close();
  if (!result) throw ZAvedoException(ZAvedoFailure::profile);
  Download out = std::move(*result);
  co_return out;
}

QCoro::Task<void> CorvaneZAvedoProfiles::reapply() {
  if (!co_await host_->applyProfile()) throw ZAvedoException(ZAvedoFailure::profile);
  co_await host_->updateGroups();
  if (!host_->hasGroups()) throw ZAvedoException(ZAvedoFailure::profile);
}

QCoro::Task<void> CorvaneZAvedoProfiles::sync(qint64 profileId, QUrl uri, QString name) {
  const bool cachedUsable = co_await canUseCached(profileId);
  try {
    const Download downloaded = co_await download(uri);
    if (!host_->coreConnected()) {
      co_await host_->startCore();
      if (!host_->coreConnected()) throw ZAvedoException(ZAvedoFailure::storage);
    }
    const std::optional<Profile> existing = host_->profile(profileId);
    const std::optional<qint64> previousCurrent = host_->currentProfileId();
    Profile next = existing ? *existing : Profile::normal(name);
    next.id = profileId;
    next.type = ProfileType::url;
    next.url = uri.toString(QUrl::FullyEncoded);
    next.lastUpdateDate = appClock().now().toLocalTime();
    next.autoUpdate = false;
    if (!(existing && existing->currentGroupName && downloaded.groups.contains(*existing->currentGroupName))) {
      next.currentGroupName = downloaded.groups.isEmpty() ? std::nullopt : std::optional<QString>(downloaded.groups.first());
    }
    const QByteArray sealed = co_await encryption_.seal(downloaded.bytes);
    const bool keepPrevious = cachedUsable && previousCurrent == profileId;
    ZAvedoProfileHost* host = host_.get();
    auto validate = [host](QString pending) -> QCoro::Task<void> {
      if (co_await host->validateConfig(pending)) throw ZAvedoException(ZAvedoFailure::profile);
    };
    auto apply = [this, next, profileId]() -> QCoro::Task<void> {
      co_await host_->putProfile(next);
      host_->setCurrentProfileId(profileId);
      co_await reapply();
    };
    auto restore = [this, existing, previousCurrent, profileId]() -> QCoro::Task<void> {
      if (existing) co_await host_->putProfile(*existing);
      else co_await host_->deleteRecord(profileId);
      host_->setCurrentProfileId(previousCurrent);
      if (!previousCurrent) {
        co_await host_->setRunning(false);
        co_await host_->clearInactiveRuntimeConfig();
      } else {
        co_await reapply();
      }
    };
    const QString file = co_await host_->profilePath(profileId);
    co_await updateZAvedoProfileFile(apply, sealed, keepPrevious, file, restore, validate);
  } catch (const ZAvedoProfileSyncException&) {
    throw;
  } catch (const std::exception& e) {
    throw ZAvedoProfileSyncException(QString::fromUtf8(e.what()), cachedUsable);
  }
}

QCoro::Task<void> CorvaneZAvedoProfiles::remove(qint64 profileId) {
  const bool current = host_->currentProfileId() == profileId;
  std::exception_ptr stopFailure;
  if (current) {
    try {
      co_await host_->setRunning(false);
    } catch (...) {
      stopFailure = std::current_exception();
    }
  }
  if (exists(profileId)) co_await host_->deleteProfile(profileId);
  if (current) co_await host_->clearInactiveRuntimeConfig();
  if (stopFailure) std::rethrow_exception(stopFailure);
}

}  // namespace veldra
