#pragma once
// The managed subscription profile: the panel's subscription kept as one ordinary URL profile.
// A sync downloads the subscription (mirrors first, then the panel's own address), checks it
// is Clash YAML with nodes, writes it sealed to a ".pending" sibling, lets the core validate
// it, replaces the profile file atomically and applies it; any failure puts back the previous
// file byte for byte and the previous records.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/local_config_encryption.h"
#include "models/profile.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_http.h"
#include "panel/zavedo_profiles.h"

namespace veldra {

// A saved subscription file larger than a 16 MiB body in sealed form is never used.
inline constexpr qint64 kZAvedoMaxSavedProfileBytes = 16LL * 1024 * 1024 + LocalConfigEncryption::overhead;

struct ZAvedoSubscriptionInspection {
  QStringList groups;
  qint64 nodes = 0;
};
// Fails with "Expected Clash YAML" or "Subscription contains no nodes".
ZAvedoSubscriptionInspection inspectZAvedoSubscription(const QByteArray& bytes);

// The staged replacement; `apply` runs once the profile file holds the new bytes and `restore`
// after a failed apply, once the previous bytes are back. Fails with ZAvedoProfileSyncException.
QCoro::Task<void> updateZAvedoProfileFile(std::function<QCoro::Task<void>()> apply, QByteArray bytes, bool keepPrevious,
                                          QString file, std::function<QCoro::Task<void>()> restore,
                                          std::function<QCoro::Task<void>(QString pendingPath)> validate);

// What the managed profile needs of the application: the stored profiles, the current
// profile, the core and the runtime actions.
class ZAvedoProfileHost {
 public:
  virtual ~ZAvedoProfileHost() = default;
  virtual std::optional<Profile> profile(qint64 id) const = 0;
  virtual std::optional<qint64> currentProfileId() const = 0;
  virtual QCoro::Task<QString> profilePath(qint64 id) = 0;
  virtual bool coreConnected() const = 0;
  virtual QCoro::Task<void> startCore() = 0;
  // The core's complaint about a configuration file, none when valid.
  virtual QCoro::Task<std::optional<QString>> validateConfig(QString path) = 0;
  virtual QCoro::Task<void> putProfile(Profile profile) = 0;
  // Drops the record only (the file is handled by the caller).
  virtual QCoro::Task<void> deleteRecord(qint64 id) = 0;
  // Deletes the profile with its file.
  virtual QCoro::Task<void> deleteProfile(qint64 id) = 0;
  virtual void setCurrentProfileId(std::optional<qint64> id) = 0;
  // Applies the current profile with force; true when the core took it.
  virtual QCoro::Task<bool> applyProfile() = 0;
  virtual QCoro::Task<void> updateGroups() = 0;
  virtual bool hasGroups() const = 0;
  virtual QCoro::Task<void> setRunning(bool running) = 0;
  virtual QCoro::Task<void> clearInactiveRuntimeConfig() = 0;
};

class CorvaneZAvedoProfiles : public ZAvedoManagedProfiles {
 public:
  using ClientFactory = std::function<std::unique_ptr<ZAvedoHttpClient>(const ZAvedoConfig&)>;
  // `client` defaults to createZAvedoClient with a random first built-in proxy node.
  CorvaneZAvedoProfiles(std::shared_ptr<ZAvedoProfileHost> host, std::function<ZAvedoConfig()> config,
                        LocalConfigEncryption& encryption, ClientFactory client = {});

  qint64 reserveId() override;
  bool exists(qint64 profileId) const override;
  QCoro::Task<bool> canUseCached(qint64 profileId) override;
  QCoro::Task<void> sync(qint64 profileId, QUrl uri, QString name) override;
  QCoro::Task<void> remove(qint64 profileId) override;

  struct Download {
    QByteArray bytes;
    QStringList groups;
  };
  // Fails with ZAvedoException(profile) when no source gave a usable body.
  QCoro::Task<Download> download(QUrl uri);

 private:
  QCoro::Task<void> reapply();

  std::shared_ptr<ZAvedoProfileHost> host_;
  std::function<ZAvedoConfig()> config_;
  LocalConfigEncryption& encryption_;
  ClientFactory client_;
};

// The address for logs: the "token" query value and every occurrence of `secret` hidden.
QString zavedoRedactedUrl(const QUrl& url, const QString& secret = {});

}  // namespace veldra
