#pragma once
// The application's own keys in the preferences file: the settings document, the data
// layout counters of the start-up migration, the legacy core settings, the digest of the
// last applied configuration and the TUN explanation flag. The layer is opened once; a
// failed opening leaves the preferences unavailable for the whole process.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/local_config_encryption.h"
#include "settings/preferences_layer.h"
#include "base/async.h"
#include "base/completion.h"

namespace veldra {

struct Config;

class Preferences {
 public:
  using LayerOpener = std::function<QCoro::Task<std::shared_ptr<PreferencesLayer>>()>;

  // The process-wide instance over the installed store and the local configuration key.
  static Preferences& instance();
  Preferences(LayerOpener opener, LocalConfigEncryption& encryption);

  QCoro::Task<bool> isInit();
  // Stores the document's JSON text under "config", its secrets sealed; false when unavailable.
  QCoro::Task<bool> saveConfig(Config config);
  // The stored document with its secrets opened; absent when unavailable, missing or damaged.
  QCoro::Task<std::optional<Json>> getConfigMap();
  // True when the last document read still held a secret in an older clear form.
  bool storedConfigHadClearSecrets() const { return hadClearSecrets_; }
  QCoro::Task<std::optional<Json>> getClashConfigMap();
  QCoro::Task<void> clearClashConfig();
  QCoro::Task<qint64> getVersion();
  QCoro::Task<void> setVersion(qint64 version);
  QCoro::Task<qint64> getUpgradeVersion();
  QCoro::Task<void> setUpgradeVersion(qint64 version);
  QCoro::Task<std::optional<QString>> getAppliedConfigMd5();
  QCoro::Task<void> confirmTunAuthorization();
  QCoro::Task<bool> hasConfirmedTunAuthorization();
  QCoro::Task<void> clearPreferences();

 private:
  QCoro::Task<std::shared_ptr<PreferencesLayer>> layer();
  QCoro::Task<std::optional<Json>> readObject(QString key, QString warning);
  QCoro::Task<bool> sealAndStore(Config config);

  ResolveOnce<std::shared_ptr<PreferencesLayer>> layer_;
  LocalConfigEncryption& encryption_;
  SerialQueue saves_;
  bool hadClearSecrets_ = false;
};

}  // namespace veldra
