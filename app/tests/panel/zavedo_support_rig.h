#pragma once
// A signed-in panel controller beside the support stand-in, for the live-support tests.

#include <QTemporaryDir>

#include "base/local_config_encryption.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_http.h"
#include "panel/zavedo_test_panel.h"
#include "panel/zavedo_test_support_service.h"
#include "support/test_support.h"

namespace veldra::test {

class SupportFixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x05'); }
};

class NoProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return ++lastId; }
  bool exists(qint64) const override { return false; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return false; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
  qint64 lastId = 1;
};

struct SupportRig {
  // `authority`: the stand-in's certificate authority (the web engine tests share one); none
  // makes a fresh one. `trustService`: the configuration's own authorities (`trustedCaPem`)
  // name the stand-in's beside the panel's, as for a panel that serves its support under the
  // authority of its API.
  explicit SupportRig(std::shared_ptr<TestCa> authority = nullptr, bool trustService = true)
      : panel(1), caHolder(authority ? std::move(authority) : std::make_shared<TestCa>()), ca(*caHolder), service(ca) {
    LocalConfigEncryption::installKeyLoader(std::make_shared<SupportFixedKey>());
    config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    if (trustService) config.extensions["trustedCaPem"] = (panel.caPem() + QString::fromLatin1(ca.caPem())).toStdString();
    config.extensions["liveSupport"] = Json{{"baseURL", service.origin().toStdString()},
                                            {"inboxID", TestSupportService::kInbox},
                                            {"timezone", "Europe/Berlin"}};
    secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName)));
  }
  std::unique_ptr<ZAvedoController> make(bool signIn = true) {
    auto c = std::make_unique<ZAvedoController>(config, std::make_shared<NoProfiles>(), std::make_shared<SecureZAvedoStore>(secrets, nullptr));
    runSync(c->initialize());
    c->finishInitialization();
    if (signIn) runSync(c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    return c;
  }
  std::shared_ptr<ZAvedoHttpClient> inboxClient() const {
    return std::make_shared<ZAvedoHttpClient>(
        std::make_unique<ZAvedoPlainAdapter>(TrustPolicy::general({ca.caCertificate()}), QString()), ZAvedoHttpClient::Defaults{});
  }
  // The scope key of the signed-in account at the stand-in.
  ZAvedoSupportScope scope(const ZAvedoController& c) const {
    return ZAvedoSupportScope{*c.session(), QUrl(service.origin()), QString::fromLatin1(TestSupportService::kInbox)};
  }
  QTemporaryDir dir;
  TestPanel panel;
  std::shared_ptr<TestCa> caHolder;
  const TestCa& ca;
  TestSupportService service;
  ZAvedoConfig config;
  std::shared_ptr<ZAvedoSealedFileSecretStore> secrets;
};

}  // namespace veldra::test
