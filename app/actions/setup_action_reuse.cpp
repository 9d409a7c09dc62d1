// A start's first setup of a custom profile reads every rule and proxy from the database and
// compiles them again, only to hand the core what the last run already wrote. When nothing
// the build reads has changed since, the sealed file is handed over as it is. What it was
// built from is named by one digest, kept sealed beside the file with the configuration's
// md5: the database pages it reads, the profile's setup fields, and the settings, paths and
// program the build reads. Any difference, or a file that no longer opens to that md5,
// builds as before.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>

#include "actions/setup_action.h"
#include "base/app_path.h"
#include "base/async.h"
#include "base/common_print.h"
#include "base/file_utils.h"
#include "base/json.h"
#include "base/local_config_encryption.h"
#include "database/database.h"
#include "state/collections/profiles.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "state/providers/setup_inputs.h"

namespace veldra::actions {

namespace {

constexpr int kRecordFormat = 1;

QString recordPathOf(const QString& configFile) {
  return configFile + QStringLiteral(".inputs");
}

// A rebuilt program (or Qt's own number and text forms) may compile differently under the
// same version.
QByteArray programIdentity() {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  return (QCoreApplication::applicationVersion() + QLatin1Char('|') + QString::fromLatin1(qVersion()) +
          QLatin1Char('|') + exe.absoluteFilePath() + QLatin1Char('|') + QString::number(exe.size()) +
          QLatin1Char('|') + QString::number(exe.lastModified().toMSecsSinceEpoch()))
      .toUtf8();
}

class DigestParts {
 public:
  void add(const QByteArray& part) {
    hash_.addData(QByteArray::number(part.size()) + ':');
    hash_.addData(part);
  }
  void add(const QString& part) { add(part.toUtf8()); }
  void add(const Json& part) { add(QByteArray::fromStdString(part.dump())); }
  void add(qint64 part) { add(QByteArray::number(part)); }
  QByteArray result() const { return hash_.result(); }

 private:
  QCryptographicHash hash_{QCryptographicHash::Sha256};
};

}  // namespace

QCoro::Task<QByteArray> SetupAction::outsideInputs(Profile profile, PatchClashConfig effective, NetworkProps network) {
  Container& c = container();
  ActionEnv& e = env();
  DigestParts parts;
  parts.add(kRecordFormat);
  parts.add(programIdentity());
  parts.add(state::GlobalState::instance().ua());
  // The profile's fields that its setup state is read with; selections and folds are not.
  parts.add(profile.id);
  parts.add(static_cast<qint64>(profile.type));
  parts.add(static_cast<qint64>(profile.extendType));
  // In whole seconds, as the database keeps it: the next start reads it from there.
  parts.add(profile.lastUpdateDate ? profile.lastUpdateDate->toSecsSinceEpoch() : -1);
  parts.add(state::setupOverridesOf(profile, c.read(state::patchClashConfigProvider)).toJson());
  for (const auto& [label, id] : c.read(state::profileProvidersProvider)) {
    parts.add(label);
    parts.add(id);
  }
  parts.add(effective.toJson());
  parts.add(network.toJson());
  parts.add(appliedParams().toJson());
  parts.add(static_cast<qint64>(c.read(state::safeModeProvider)));
  parts.add(co_await e.paths->profilesPath());
  parts.add(co_await e.paths->configFilePath());
  Database* db = c.read(state::databaseProvider);
  parts.add(db ? db->path() : QString());
  co_return parts.result();
}

QCoro::Task<std::optional<QByteArray>> SetupAction::inputsDigest(QByteArray outside,
                                                                 std::optional<quint64> writesSeen) {
  Database* db = container().read(state::databaseProvider);
  if (!db) co_return std::nullopt;
  // The tables a custom profile's setup state is read from; the profile's own row is among
  // the outside inputs, so a change of selections or of other tables keeps the reuse.
  const QStringList tables{QStringLiteral("rules"),          QStringLiteral("disabled_rules"),
                           QStringLiteral("proxy_groups"),   QStringLiteral("clash_providers"),
                           QStringLiteral("custom_proxies"), QStringLiteral("proxy_dialers")};
  const std::optional<QByteArray> content = co_await db->pagesDigest(tables, writesSeen);
  if (!content) co_return std::nullopt;
  DigestParts parts;
  parts.add(outside);
  parts.add(*content);
  co_return parts.result();
}

QCoro::Task<bool> SetupAction::reusedInputsStillHold(Profile profile, PatchClashConfig effective,
                                                     NetworkProps network) {
  if (!reusedInputs_ || profile.type != ProfileType::custom) co_return false;
  const QByteArray remembered = *reusedInputs_;
  const std::optional<QByteArray> now = co_await inputsDigest(
      co_await outsideInputs(std::move(profile), std::move(effective), std::move(network)), std::nullopt);
  co_return now == remembered;
}

QCoro::Task<std::optional<ReusedConfig>> SetupAction::reusableConfig(Profile profile, PatchClashConfig effective,
                                                                     NetworkProps network) {
  try {
    ActionEnv& e = env();
    const QString configFile = co_await e.paths->configFilePath();
    const QByteArray stored = co_await readAsBytesOrEmpty(recordPathOf(configFile));
    if (!LocalConfigEncryption::isEncrypted(stored)) co_return std::nullopt;
    const Json record = Json::parse((co_await e.encryption->open(stored)).toStdString());
    if (record.value("format", 0) != kRecordFormat) co_return std::nullopt;
    const std::optional<QByteArray> inputs = co_await inputsDigest(
        co_await outsideInputs(std::move(profile), std::move(effective), std::move(network)), std::nullopt);
    if (!inputs || inputs->toHex().toStdString() != record.value("inputs", std::string())) co_return std::nullopt;
    // The file must still open, and to the very bytes the record names.
    const QByteArray sealed = co_await readAsBytesOrEmpty(configFile);
    if (!LocalConfigEncryption::isEncrypted(sealed)) co_return std::nullopt;
    const QByteArray yaml = co_await e.encryption->open(sealed);
    const QString md5 = co_await runInWorker(
        [yaml] { return QString::fromLatin1(QCryptographicHash::hash(yaml, QCryptographicHash::Md5).toHex()); });
    if (md5.toStdString() != record.value("md5", std::string())) co_return std::nullopt;
    const Json& counts = record.at("counts");
    ReusedConfig out{*inputs, md5,
                     ConfigCounts{counts.at("groups").get<qint64>(), counts.at("proxies").get<qint64>(),
                                  counts.at("rules").get<qint64>()}};
    co_return out;
  } catch (...) {
    logWarning("the last configuration is built again: " + compactError(std::current_exception()));
  }
  co_return std::nullopt;
}

QCoro::Task<void> SetupAction::recordBuiltInputs(QByteArray outside, quint64 writesSeen, QString md5,
                                                 ConfigCounts counts) {
  // The record written last still names this build: no write and no other input since.
  const RecordedBuild build{outside, writesSeen, md5};
  if (lastRecorded_ == build) co_return;
  try {
    if (co_await writeInputsRecord(outside, writesSeen, md5, counts)) lastRecorded_ = build;
  } catch (...) {
    // The next start then builds: no worse than before.
    logWarning("the configuration's inputs were not recorded: " + compactError(std::current_exception()));
  }
}

QCoro::Task<bool> SetupAction::writeInputsRecord(QByteArray outside, quint64 writesSeen, QString md5,
                                                 ConfigCounts counts) {
  Container& c = container();
  ActionEnv& e = env();
  const QString configFile = co_await e.paths->configFilePath();
  const QString recordFile = recordPathOf(configFile);
  // Settings that changed while the build ran may or may not be in it: the record is made only
  // when they are as they were before it.
  const std::optional<Profile> profile = c.read(state::currentProfileProvider);
  bool settled = false;
  if (profile) {
    settled = co_await outsideInputs(*profile, effectivePatchConfig(c.read(state::patchClashConfigProvider)),
                                     c.read(state::networkSettingProvider)) == outside;
  }
  const std::optional<QByteArray> inputs = settled ? co_await inputsDigest(outside, writesSeen) : std::nullopt;
  if (!inputs) {
    co_await safeDelete(recordFile);
    co_return false;
  }
  Json record = Json::object();
  record["format"] = kRecordFormat;
  record["inputs"] = inputs->toHex().toStdString();
  record["md5"] = md5.toStdString();
  record["counts"] = Json{{"groups", counts.groups}, {"proxies", counts.proxies}, {"rules", counts.rules}};
  const QByteArray sealed = co_await e.encryption->seal(QByteArray::fromStdString(record.dump()));
  co_await writeAsBytesAtomically(recordFile, sealed);
  co_return true;
}

}  // namespace veldra::actions
