#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/local_config_encryption.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::TestPanel;

class AccountOpsKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x0e'); }
};

class AccountOpsProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return 12; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
};

struct AccountOpsRig {
  explicit AccountOpsRig(TestPanel& panel) {
    LocalConfigEncryption::installKeyLoader(std::make_shared<AccountOpsKey>());
    ZAvedoConfig config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    auto secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    controller = std::make_unique<ZAvedoController>(config, std::make_shared<AccountOpsProfiles>(),
                                                    std::make_shared<SecureZAvedoStore>(secrets, nullptr));
  }
  std::optional<ZAvedoFailure> failureOf(QCoro::Task<void> task) {
    try {
      test::runSync(std::move(task));
    } catch (const ZAvedoException& e) {
      return e.failure();
    }
    return std::nullopt;
  }
  QTemporaryDir dir;
  std::unique_ptr<ZAvedoController> controller;
};

TEST(ZAvedoAccountOpsTest, GuestRequestsRefusedWhileInitializing) {
  TestPanel panel(1);
  AccountOpsRig rig(panel);
  test::runSync(rig.controller->initialize());
  EXPECT_EQ(rig.failureOf(rig.controller->sendEmailCode(QStringLiteral("a@example.com"))), ZAvedoFailure::response);
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/comm/sendEmailVerify"), 0);
  rig.controller->finishInitialization();
  EXPECT_EQ(rig.failureOf(rig.controller->sendEmailCode(QStringLiteral("a@example.com"))), std::nullopt);
  const ZAvedoAuthSettings settings = test::runSync(rig.controller->authSettings());
  EXPECT_EQ(settings.termsUrl, std::optional<QString>("https://t.example/tos"));
  EXPECT_EQ(rig.failureOf(rig.controller->resetPassword(QStringLiteral("a@example.com"), QStringLiteral("000000"), QStringLiteral("x"))),
            ZAvedoFailure::credentials);
  EXPECT_EQ(rig.failureOf(rig.controller->resetPassword(QStringLiteral("a@example.com"), QStringLiteral(" 123456 "), QStringLiteral("x"))),
            std::nullopt);
}

TEST(ZAvedoAccountOpsTest, RegistrationSignsInAndSendsNoEmptyInvite) {
  TestPanel panel(1);
  AccountOpsRig rig(panel);
  test::runSync(rig.controller->initialize());
  rig.controller->finishInitialization();
  test::runSync(rig.controller->registerAccount(QStringLiteral("taken@example.com"), QString(), QString(), QStringLiteral("password1")));
  EXPECT_FALSE(rig.controller->session());
  EXPECT_EQ(rig.controller->failure(), ZAvedoFailure::credentials);
  EXPECT_EQ(rig.controller->failureMessage(), std::optional<QString>("Email already registered"));

  test::runSync(rig.controller->registerAccount(QStringLiteral(" new@example.com "), QStringLiteral(" 123456 "), QStringLiteral("  "),
                                                QStringLiteral("password1")));
  ASSERT_TRUE(rig.controller->session());
  EXPECT_EQ(rig.controller->session()->email, "new@example.com");
  const Json body = Json::parse(panel.lastBody());
  EXPECT_FALSE(body.contains("invite_code"));
  EXPECT_EQ(body["email_code"], "123456");
  EXPECT_FALSE(test::runSync(rig.controller->readRememberedLogin()).has_value());
}

TEST(ZAvedoAccountOpsTest, ChangePasswordUpdatesTheRememberedLogin) {
  TestPanel panel(1);
  AccountOpsRig rig(panel);
  test::runSync(rig.controller->initialize());
  rig.controller->finishInitialization();
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), true));
  ASSERT_TRUE(rig.controller->session());
  EXPECT_EQ(rig.failureOf(rig.controller->changePassword(QStringLiteral("new-secret"), QStringLiteral("wrong"))), ZAvedoFailure::response);
  EXPECT_EQ(test::runSync(rig.controller->readRememberedLogin())->password, "secret");
  EXPECT_EQ(rig.failureOf(rig.controller->changePassword(QStringLiteral("new-secret"), QStringLiteral("secret"))), std::nullopt);
  EXPECT_EQ(test::runSync(rig.controller->readRememberedLogin())->password, "new-secret");
  test::runSync(rig.controller->forgetRememberedLogin());
  EXPECT_FALSE(test::runSync(rig.controller->readRememberedLogin()).has_value());
}

}  // namespace
}  // namespace veldra
