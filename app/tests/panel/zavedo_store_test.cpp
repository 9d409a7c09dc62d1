/*
 * Checks SecureZAvedoStore on top of ZAvedoSealedFileSecretStore, which keeps its values encrypted
 * in a file. Support tokens depend on the stored session: they are filed under a digest of
 * sign-in, service and inbox, are read and written only while that sign-in is the stored one, and
 * are dropped when a different one is written. SupportStoreRig gives the support tests a store
 * already signed in with "token-one". The tests also use the secret store directly, to see what
 * was written or to put damaged text in its place.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "base/local_config_encryption.h"
#include "panel/zavedo_store.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// A constant key, so every secret store made in these tests can open what was sealed before.
class StoreFixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x05'); }
};

// Everything but the authorization is fixed, so two different tokens stand for two sign-ins of the
// same e-mail at the same panel.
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
  // Written past the store, without a scope. Only the presence of this key matters below, so an
  // empty object will do.
  test::runSync(secrets->write(QString::fromLatin1(kZAvedoSupportTokensKey), QStringLiteral("{}")));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray raw = f.readAll();
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(raw));
  EXPECT_FALSE(raw.contains("token-one"));
  // Masks out the owner's bits and expects nothing to be left: neither group nor others may read
  // or write the file.
  EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());

  // A snapshot rewrite of the same sign-in keeps the support tokens; a new sign-in drops them.
  test::runSync(store.writeSession(storeSessionText("token-one")));
  EXPECT_TRUE(test::runSync(secrets->read(QString::fromLatin1(kZAvedoSupportTokensKey))).has_value());
  // Session text that cannot be parsed throws and must leave the support tokens alone, so it may
  // not be treated as a new sign-in.
  EXPECT_ANY_THROW(test::runSync(store.writeSession(QStringLiteral("{not json"))));
  EXPECT_TRUE(test::runSync(secrets->read(QString::fromLatin1(kZAvedoSupportTokensKey))).has_value());
  // Same panel and e-mail, but another authorization: this counts as a new sign-in.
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
  // Looks for the password with its JSON quotes, because two bare letters could turn up in sealed
  // bytes by chance.
  EXPECT_FALSE(again.readAll().contains("\"pw\""));

  test::runSync(store.deleteSession());
  EXPECT_FALSE(test::runSync(store.readSession()).has_value());
}

// Goes through encode() and decode(), so the scopes hold a session in the form in which it is read
// back from the store.
ZAvedoSession storeSession(const char* authorization) {
  return ZAvedoSession::decode(storeSessionText(authorization), QDateTime::currentDateTimeUtc());
}

// Runs the task to its end and returns the failure it threw, or nullopt if it succeeded; the
// task's value is discarded. Exceptions of other types pass through and fail the test.
template <typename T>
std::optional<ZAvedoFailure> supportFailure(QCoro::Task<T> task) {
  try {
    test::runSync(std::move(task));
  } catch (const ZAvedoException& e) {
    return e.failure();
  }
  return std::nullopt;
}

// The member order matters: `secrets` takes its path from `dir`, and `store` is built on
// `secrets`. The constructor body runs after all of them, but still installs the key before the
// first write.
struct SupportStoreRig {
  SupportStoreRig() {
    LocalConfigEncryption::installKeyLoader(std::make_shared<StoreFixedKey>());
    test::runSync(store.writeSession(storeSessionText("token-one")));
  }
  // Reads the stored text without the store's account check, so it also shows whether the key
  // exists at all.
  std::optional<QString> rawTokens() { return test::runSync(secrets->read(QString::fromLatin1(kZAvedoSupportTokensKey))); }
  void setRawTokens(const QString& text) { test::runSync(secrets->write(QString::fromLatin1(kZAvedoSupportTokensKey), text)); }
  QTemporaryDir dir;
  std::shared_ptr<ZAvedoSealedFileSecretStore> secrets =
      std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName)));
  SecureZAvedoStore store{secrets, nullptr};
  // Both scopes share sign-in and service and differ only in the inbox, so mixing up their entries
  // would show at once.
  ZAvedoSupportScope inboxOne{storeSession("token-one"), QUrl(QStringLiteral("https://support.example")), QStringLiteral("inbox-1")};
  ZAvedoSupportScope inboxTwo{storeSession("token-one"), QUrl(QStringLiteral("https://support.example")), QStringLiteral("inbox-2")};
};

TEST(ZAvedoStoreTest, SupportTokensBelongToOneScopeOfTheStoredAccount) {
  SupportStoreRig rig;
  const ZAvedoSupportTokens one(QStringLiteral("v-1"), QStringLiteral("s-1"), true);
  const ZAvedoSupportTokens two(QStringLiteral("v-2"), QStringLiteral("s-2"));
  test::runSync(rig.store.writeSupportTokens(rig.inboxOne, one));
  test::runSync(rig.store.writeSupportTokens(rig.inboxTwo, two));
  EXPECT_EQ(test::runSync(rig.store.readSupportTokens(rig.inboxOne)), one);
  EXPECT_EQ(test::runSync(rig.store.readSupportTokens(rig.inboxTwo)), two);
  const Json stored = parseJson(*rig.rawTokens());
  // "signed" is stored only when true; the entry of the second inbox has no such field.
  EXPECT_EQ(stored[toStd(rig.inboxOne.key())], (Json{{"visitorToken", "v-1"}, {"sessionToken", "s-1"}, {"signed", true}}));
  EXPECT_EQ(stored[toStd(rig.inboxTwo.key())], (Json{{"visitorToken", "v-2"}, {"sessionToken", "s-2"}}));

  // Empty unsigned tokens remove the scope; the last one takes the key with it.
  const ZAvedoSupportTokens none{QString(), QString()};
  test::runSync(rig.store.writeSupportTokens(rig.inboxOne, none));
  EXPECT_EQ(test::runSync(rig.store.readSupportTokens(rig.inboxOne)), std::nullopt);
  EXPECT_EQ(test::runSync(rig.store.readSupportTokens(rig.inboxTwo)), two);
  test::runSync(rig.store.writeSupportTokens(rig.inboxTwo, none));
  EXPECT_FALSE(rig.rawTokens().has_value());
  // Signed empty tokens are still an entry.
  test::runSync(rig.store.writeSupportTokens(rig.inboxTwo, ZAvedoSupportTokens(QString(), QString(), true)));
  EXPECT_TRUE(test::runSync(rig.store.readSupportTokens(rig.inboxTwo))->isSigned());

  // Another account stored as signed in: neither read nor write, and nothing changes.
  const QString before = *rig.rawTokens();
  auto other = std::make_shared<ZAvedoSealedFileSecretStore>(rig.dir.filePath(QStringLiteral("other.bin")));
  test::runSync(other->write(QString::fromLatin1(kZAvedoSessionKey), storeSessionText("token-two")));
  SecureZAvedoStore otherStore(other, nullptr);
  // Written directly and after the session, so this store does hold an entry for `inboxTwo`. The
  // refusals below thus come from the account check and not from a missing entry.
  test::runSync(other->write(QString::fromLatin1(kZAvedoSupportTokensKey), before));
  EXPECT_EQ(supportFailure(otherStore.readSupportTokens(rig.inboxTwo)), ZAvedoFailure::unauthorized);
  EXPECT_EQ(supportFailure(otherStore.writeSupportTokens(rig.inboxTwo, one)), ZAvedoFailure::unauthorized);
  EXPECT_EQ(test::runSync(other->read(QString::fromLatin1(kZAvedoSupportTokensKey))), before);
  // With no session stored there is no owner either, and reading fails as unauthorized instead of
  // returning nothing.
  test::runSync(rig.store.deleteSession());
  EXPECT_EQ(supportFailure(rig.store.readSupportTokens(rig.inboxTwo)), ZAvedoFailure::unauthorized);
}

TEST(ZAvedoStoreTest, SupportScopeKeysAreDigestsOfSignInServiceAndInbox) {
  SupportStoreRig rig;
  // The digest is taken over this exact compact JSON list. A change in order, spacing or origin
  // form would give new keys, and tokens stored before would no longer be found.
  const QByteArray list = R"(["https://p.example/api/v1","user@example.com","token-one","https://support.example","inbox-1"])";
  EXPECT_EQ(rig.inboxOne.key(), QString::fromLatin1(QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex()));
  auto keyOf = [&](const char* base, const char* authorization, const char* inbox) {
    return ZAvedoSupportScope{storeSession(authorization), QUrl(QString::fromLatin1(base)), QString::fromLatin1(inbox)}.key();
  };
  const QString key = rig.inboxOne.key();
  // 443 is the default port of https and the path is dropped, so this address has the same origin
  // as the rig's. Port 8443 below is a different origin.
  EXPECT_EQ(keyOf("https://support.example:443/chat/", "token-one", "inbox-1"), key) << "only the origin counts";
  EXPECT_NE(keyOf("https://support.example:8443", "token-one", "inbox-1"), key);
  EXPECT_NE(keyOf("https://help.example", "token-one", "inbox-1"), key);
  EXPECT_NE(keyOf("https://support.example", "token-two", "inbox-1"), key);
  EXPECT_NE(keyOf("https://support.example", "token-one", "inbox-2"), key);
  EXPECT_TRUE(rig.inboxOne.owns(storeSession("token-one")));
  EXPECT_FALSE(rig.inboxOne.owns(storeSession("token-two")));
  EXPECT_FALSE(rig.inboxOne.owns(std::nullopt));
}

TEST(ZAvedoStoreTest, SupportTokenRulesAndDamagedStoredTokens) {
  // The rules are checked in the constructor of ZAvedoSupportTokens, so building the object is the
  // whole test.
  auto made = [](const QString& visitor) -> std::optional<ZAvedoFailure> {
    try {
      (void)ZAvedoSupportTokens(visitor, QStringLiteral("s"));
    } catch (const ZAvedoException& e) {
      return e.failure();
    }
    return std::nullopt;
  };
  EXPECT_EQ(made(QString(4096, u'a')), std::nullopt);
  // The two ends of the accepted range: '!' is the first printable ASCII character after the
  // blank, '~' the last before DEL.
  EXPECT_EQ(made(QStringLiteral("!~")), std::nullopt);
  // One character over the 4096 limit, then a blank, a tab, a letter outside ASCII, and DEL.
  for (const QString& bad : {QString(4097, u'a'), QStringLiteral("a b"), QStringLiteral("a\tb"), QStringLiteral("caf\u00e9"),
                             QStringLiteral("a\x7f")}) {
    EXPECT_EQ(made(bad), ZAvedoFailure::response) << bad.left(8).toStdString();
  }

  SupportStoreRig rig;
  const std::string key = toStd(rig.inboxOne.key());
  struct Case {
    const char* name;
    Json stored;  // null: the text below
    const char* text;
    std::optional<ZAvedoFailure> failure;
  };
  // The kind of damage decides the failure. Text that is no JSON, and a token that is missing or
  // not a string, give `storage`. A list or an entry of the wrong shape, and a token that breaks
  // the character rules, give `response`. A "signed" that is not a boolean is no failure.
  const Case cases[] = {
      {"a list", Json::array({1}), "", ZAvedoFailure::response},
      {"not JSON", Json(), "{not json", ZAvedoFailure::storage},
      {"an entry that is text", Json{{key, "v"}}, "", ZAvedoFailure::response},
      {"a token that is a number", Json{{key, {{"visitorToken", 1}, {"sessionToken", "s"}}}}, "", ZAvedoFailure::storage},
      {"no session token", Json{{key, {{"visitorToken", "v"}}}}, "", ZAvedoFailure::storage},
      {"a token with a blank", Json{{key, {{"visitorToken", "v 1"}, {"sessionToken", "s"}}}}, "", ZAvedoFailure::response},
      {"signed as text", Json{{key, {{"visitorToken", "v"}, {"sessionToken", "s"}, {"signed", "yes"}}}}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.setRawTokens(c.stored.is_null() ? QString::fromLatin1(c.text) : dumpJsonText(c.stored));
    EXPECT_EQ(supportFailure(rig.store.readSupportTokens(rig.inboxOne)), c.failure);
  }
  // Writing reads the existing map first, so a stored list is reported here too and not silently
  // replaced.
  rig.setRawTokens(QStringLiteral("[1]"));
  EXPECT_EQ(supportFailure(rig.store.writeSupportTokens(rig.inboxOne, ZAvedoSupportTokens(QStringLiteral("v"), QString()))),
            ZAvedoFailure::response);
  // The text "yes" does not count as true: the tokens are readable but unsigned.
  rig.setRawTokens(dumpJsonText(Json{{key, {{"visitorToken", "v"}, {"sessionToken", "s"}, {"signed", "yes"}}}}));
  EXPECT_FALSE(test::runSync(rig.store.readSupportTokens(rig.inboxOne))->isSigned());
}

}  // namespace
}  // namespace veldra
