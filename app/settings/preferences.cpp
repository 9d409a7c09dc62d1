#include "settings/preferences.h"

#include "base/common_print.h"
#include "models/config.h"
#include "models/config_secrets.h"

namespace veldra {

namespace {
const QString kConfig = QStringLiteral("config");
const QString kClashConfig = QStringLiteral("clash_config");
const QString kVersion = QStringLiteral("version");
const QString kUpgradeVersion = QStringLiteral("upgradeVersion");
const QString kAppliedConfigMd5 = QStringLiteral("applied_config_md5");
const QString kTunAuthorizationExplained = QStringLiteral("tunAuthorizationExplained");

// Any failure while opening makes the layer absent for the rest of the process.
Preferences::LayerOpener guarded(Preferences::LayerOpener opener) {
  return [opener = std::move(opener)]() -> QCoro::Task<std::shared_ptr<PreferencesLayer>> {
    try {
      co_return co_await opener();
    } catch (...) {
      logWarning("Preferences are unavailable: " + compactError(std::current_exception()));
    }
    co_return std::shared_ptr<PreferencesLayer>();
  };
}
}  // namespace

Preferences& Preferences::instance() {
  static Preferences preferences(
      []() -> QCoro::Task<std::shared_ptr<PreferencesLayer>> {
        PreferencesLayer* layer = co_await PreferencesLayer::getInstance();
        co_return std::shared_ptr<PreferencesLayer>(layer, [](PreferencesLayer*) {});
      },
      LocalConfigEncryption::instance());
  return preferences;
}

Preferences::Preferences(LayerOpener opener, LocalConfigEncryption& encryption)
    : layer_(guarded(std::move(opener))), encryption_(encryption) {}

QCoro::Task<std::shared_ptr<PreferencesLayer>> Preferences::layer() { co_return co_await layer_.value(); }

QCoro::Task<bool> Preferences::isInit() { co_return (co_await layer()) != nullptr; }

QCoro::Task<bool> Preferences::saveConfig(Config config) {
  // Sealing runs in workers that may finish in any order: seal and write inside one chain so
  // that documents reach the file in call order.
  co_return co_await saves_.run<bool>([this, config = std::move(config)]() { return sealAndStore(config); });
}

QCoro::Task<bool> Preferences::sealAndStore(Config config) {
  auto prefs = co_await layer();
  if (!prefs) co_return false;
  const Json sealed = co_await sealConfigSecrets(config.toJson(), encryption_);
  co_return co_await prefs->setString(kConfig, dumpJsonText(sealed));
}

QCoro::Task<std::optional<Json>> Preferences::readObject(QString key, QString warning) {
  auto prefs = co_await layer();
  if (!prefs) co_return std::nullopt;
  try {
    const std::optional<QString> text = prefs->getString(key);
    if (!text) co_return std::nullopt;
    Json value = parseJson(*text);
    if (!value.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(value));
    co_return value;
  } catch (...) {
    logWarning(warning + compactError(std::current_exception()));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> Preferences::getConfigMap() {
  std::optional<Json> stored = co_await readObject(kConfig, QStringLiteral("getConfigMap error "));
  if (!stored) co_return std::nullopt;
  OpenedConfig opened = co_await openConfigSecrets(std::move(*stored), encryption_);
  hadClearSecrets_ = opened.hadClearSecrets;
  co_return std::move(opened.document);
}

QCoro::Task<std::optional<Json>> Preferences::getClashConfigMap() {
  co_return co_await readObject(kClashConfig, QStringLiteral("getClashConfigMap error "));
}

QCoro::Task<void> Preferences::clearClashConfig() {
  auto prefs = co_await layer();
  if (!prefs) co_return;
  try {
    co_await prefs->remove(kClashConfig);
  } catch (...) {
    logWarning("clearClashConfig error " + compactError(std::current_exception()));
  }
}

QCoro::Task<qint64> Preferences::getVersion() {
  auto prefs = co_await layer();
  co_return prefs ? prefs->getInt(kVersion).value_or(0) : 0;
}

QCoro::Task<void> Preferences::setVersion(qint64 version) {
  if (auto prefs = co_await layer()) co_await prefs->setInt(kVersion, version);
}

QCoro::Task<qint64> Preferences::getUpgradeVersion() {
  auto prefs = co_await layer();
  co_return prefs ? prefs->getInt(kUpgradeVersion).value_or(0) : 0;
}

QCoro::Task<void> Preferences::setUpgradeVersion(qint64 version) {
  if (auto prefs = co_await layer()) co_await prefs->setInt(kUpgradeVersion, version);
}

QCoro::Task<std::optional<QString>> Preferences::getAppliedConfigMd5() {
  auto prefs = co_await layer();
  if (!prefs) co_return std::nullopt;
  co_return prefs->getString(kAppliedConfigMd5);
}

QCoro::Task<void> Preferences::confirmTunAuthorization() {
  auto prefs = co_await layer();
  if (!prefs) co_return;
  try {
    co_await prefs->setBool(kTunAuthorizationExplained, true);
  } catch (...) {
    logWarning("Could not save the TUN authorization explanation: " + compactError(std::current_exception()));
  }
}

QCoro::Task<bool> Preferences::hasConfirmedTunAuthorization() {
  auto prefs = co_await layer();
  co_return prefs ? prefs->getBool(kTunAuthorizationExplained).value_or(false) : false;
}

QCoro::Task<void> Preferences::clearPreferences() {
  if (auto prefs = co_await layer()) co_await prefs->clear();
}

}  // namespace veldra
