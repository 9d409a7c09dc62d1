#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "base/local_config_encryption.h"
#include "panel/zavedo_store.h"
#include "support/test_support.h"

namespace veldra {
namespace {

class StoreFixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x05'); }
};

QString storeSessionText(const char* authorization) {
  ZAvedoSession s;
  s.panel = QStringLiteral("https://p.example/api/v1");
  s.email = QStringLiteral("user@example.com");
  s.authorization = QString::fromLatin1(authorization);
  s.profileId = 42;
  return s.encode();
}

TEST(ZAvedoStoreTest, SessionIsSealedOwnerOnlyAndKeepsTokensOnlyForTheSameSignIn) {
  LocalConfigEncryption::installKeyLoader(std::make_shared<StoreFixedKey>());
  QTemporaryDir dir;
  const QString path = dir.filePath(QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName));
  auto secrets = std::make_shared<ZAvedoSealedFileSecretStore>(path);
  SecureZAvedoStore store(secrets, nullptr);

  test::runSync(store.writeSession(storeSessionText("token-one")));
  test::runSync(secrets->write(QString::fromLatin1(kZAvedoSupportTokensKey), QStringLiteral("{}")));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray raw = f.readAll();
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(raw));
  EXPECT_FALSE(raw.contains("token-one"));
  EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());

  // A snapshot rewrite of the same sign-in keeps the support tokens; a new sign-in drops them.
  test::runSync(store.writeSession(storeSessionText("token-one")));
  EXPECT_TRUE(test::runSync(secrets->read(QString::fromLatin1(kZAvedoSupportTokensKey))).has_value());
  EXPECT_ANY_THROW(test::runSync(store.writeSession(QStringLiteral("{not json"))));
  EXPECT_TRUE(test::runSync(secrets->read(QString::fromLatin1(kZAvedoSupportTokensKey))).has_value());
  test::runSync(store.writeSession(storeSessionText("token-two")));
  EXPECT_FALSE(test::runSync(secrets->read(QString::fromLatin1(kZAvedoSupportTokensKey))).has_value());
  EXPECT_EQ(test::runSync(store.readSession()), storeSessionText("token-two"));

  // The remembered sign-in belongs to one panel.
  test::runSync(store.writeRememberedLogin(QStringLiteral("https://p.example/api/v1"), QStringLiteral("user@example.com"),
                                           QStringLiteral("pw")));
  EXPECT_EQ(test::runSync(store.readRememberedLogin(QStringLiteral("https://p.example/api/v1")))->password, "pw");
  EXPECT_FALSE(test::runSync(store.readRememberedLogin(QStringLiteral("https://other.example/api/v1"))).has_value());
  QFile again(path);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_FALSE(again.readAll().contains("\"pw\""));

  test::runSync(store.deleteSession());
  EXPECT_FALSE(test::runSync(store.readSession()).has_value());
}

}  // namespace
}  // namespace veldra
