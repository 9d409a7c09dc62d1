/*
 * Tests the sealed configuration format and the key handling around it. The fixture joins a
 * LocalConfigEncryption to a FakeKeyLoader that can answer, fail or delay, and its call count
 * shows when the key was really fetched. The layout is compared with AES-256-GCM computed directly
 * through OpenSSL, while damaged, short and foreign input must fail with the right kind of error.
 * File tests cover writing, detection and migration of plain text, and the last test checks that
 * key bytes are wiped.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <new>

#include "base/clock.h"
#include "base/file_utils.h"
#include "base/local_config_encryption.h"
#include "support/test_support.h"

namespace veldra {
namespace {

QByteArray testKey() {
  QByteArray k;
  // Gives 1, 8, 15 and so on up to 218: 32 distinct bytes, so a shifted or reordered key would not
  // go unnoticed.
  for (int i = 0; i < 32; ++i) k.append(static_cast<char>(i * 7 + 1));
  return k;
}

// Answers what it is told to, counting the calls.
class FakeKeyLoader : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override {
    // Counted before the delay and the failure, so unsuccessful fetches show up in calls too.
    ++calls;
    // Sleeps on the application clock, which lets a FakeClock hold the fetch open until the test
    // advances it.
    if (delay.count() > 0) co_await appClock().sleep(delay);
    if (failWith) {
      auto error = failWith;
      // Cleared before the throw, so a failure happens once and the next call answers normally.
      failWith = nullptr;
      std::rethrow_exception(error);
    }
    std::optional<QByteArray> copy = answer;  // co_return moves from members
    co_return copy;
  }
  int calls = 0;
  std::optional<QByteArray> answer = testKey();
  std::exception_ptr failWith;
  Millis delay{0};
};

// AES-256-GCM straight from OpenSSL, the reference for the layout.
QByteArray referenceCipherAndTag(const QByteArray& plain, const QByteArray& key, const QByteArray& nonce,
                                 const QByteArray& aad) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Leaves 16 bytes after the ciphertext for the tag; GCM ciphertext is as long as its plaintext.
  QByteArray out(plain.size() + 16, '\0');
  int len = 0;
  // Selects the cipher alone first, because the nonce length has to be set before the key and
  // nonce are loaded.
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
  EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                     reinterpret_cast<const unsigned char*>(nonce.constData()));
  // A null output buffer marks this input as associated data: it is authenticated but produces no
  // ciphertext. It must come before the plaintext.
  EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()), aad.size());
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                    reinterpret_cast<const unsigned char*>(plain.constData()), plain.size());
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &len);
  // The tag exists only once EVP_EncryptFinal_ex has run.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plain.size());
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

class Sealing : public ::testing::Test {
 protected:
  // Declared before encryption because members are initialised in order and encryption is built
  // from it. Each test gets a new fixture, so calls starts at zero and no key is cached.
  std::shared_ptr<FakeKeyLoader> loader = std::make_shared<FakeKeyLoader>();
  LocalConfigEncryption encryption{loader};
  QTemporaryDir dir;
};

TEST_F(Sealing, SealedBytesFollowTheFileFormatByteForByte) {
  const QByteArray header = QByteArray("VELDRA-CONFIG") + char(0x01);
  for (const QByteArray& plain : {QByteArray(), QByteArray("mixed-port: 7890\n"), QByteArray(70000, 'y')}) {
    const QByteArray sealed = test::runSync(encryption.seal(plain));
    // The 42 extra bytes are 13 of magic, 1 of version, 12 of nonce and 16 of tag. An empty text
    // therefore seals to 42 bytes and a 70000-byte one to 70042.
    ASSERT_EQ(sealed.size(), plain.size() + 42);
    EXPECT_EQ(sealed.left(14), header);
    const QByteArray nonce = sealed.mid(14, 12);
    // Everything from offset 26 is ciphertext followed by tag. The 14-byte header is the
    // associated data, which ties the magic and version to the tag.
    EXPECT_EQ(sealed.mid(26), referenceCipherAndTag(plain, testKey(), nonce, header)) << plain.size();
    EXPECT_EQ(test::runSync(encryption.open(sealed)), plain);
  }
  EXPECT_EQ(LocalConfigEncryption::overhead, 42);
  EXPECT_EQ(loader->calls, 1);  // the key is fetched once and kept
}

TEST_F(Sealing, EverySealingUsesAFreshNonce) {
  const QByteArray a = test::runSync(encryption.seal("same"));
  const QByteArray b = test::runSync(encryption.seal("same"));
  EXPECT_NE(a, b);
  // Offsets 14 to 25 hold the nonce. Reusing one under the same key would break GCM, so equal
  // texts must still get different nonces.
  EXPECT_NE(a.mid(14, 12), b.mid(14, 12));
  EXPECT_EQ(test::runSync(encryption.open(a)), QByteArray("same"));
  EXPECT_EQ(test::runSync(encryption.open(b)), QByteArray("same"));
}

TEST_F(Sealing, AnyFlippedByteFailsToOpen) {
  const QByteArray plain = "rules:\n  - MATCH,DIRECT\n";
  const QByteArray sealed = sealing::sealBytes(plain, LocalKey(testKey()));
  // Walks through the whole layout: bytes 0 to 12 are the magic, 13 is the version, and from 14 on
  // come nonce, ciphertext and tag, where a single changed bit must fail authentication.
  for (int i = 0; i < sealed.size(); ++i) {
    QByteArray damaged = sealed;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
    if (i < 13) {
      // Without the magic the bytes are not sealed content: they pass through unopened.
      EXPECT_EQ(test::runSync(encryption.open(damaged)), damaged) << i;
    } else if (i == 13) {
      EXPECT_THROW(test::runSync(encryption.open(damaged)), FormatError);
    } else {
      EXPECT_THROW(sealing::openLocalConfig(damaged, LocalKey(testKey())), SealAuthenticationError) << i;
    }
  }
  EXPECT_THROW(test::runSync(encryption.open(QByteArray(sealed).replace(30, 1, "\x00"))), SealAuthenticationError);
  QByteArray otherKey = testKey();
  otherKey[0] = 'x';
  EXPECT_THROW(sealing::openLocalConfig(sealed, LocalKey(otherKey)), SealAuthenticationError);
}

// One opener over many values: each opens as alone, and a value that fails (damaged,
// sealed under another key, too short) leaves the opener ready for the next.
TEST_F(Sealing, AnOpenerOpensValueAfterValueAndRecoversFromAFailure) {
  const LocalKey key(testKey());
  QByteArray otherKey = testKey();
  otherKey[5] = 'x';
  const QByteArray good = sealing::sealBytes("hunter2", key);
  QByteArray damaged = good;
  // Offset 30 is the fifth ciphertext byte, since the ciphertext begins at 26.
  damaged[30] = static_cast<char>(damaged[30] ^ 0x01);
  sealing::Opener opener(key);
  // The sizes go from empty to 70000 and back to 7 bytes, so leftovers of a long value would show
  // up in the short one after it.
  for (const QByteArray& plain : {QByteArray(), QByteArray("a"), QByteArray(70000, 'z'), QByteArray("hunter2")}) {
    EXPECT_EQ(opener.open(sealing::sealBytes(plain, key)), plain) << plain.size();
  }
  EXPECT_THROW(opener.open(damaged), SealAuthenticationError);
  EXPECT_EQ(opener.open(good), QByteArray("hunter2"));
  EXPECT_THROW(opener.open(sealing::sealBytes("other", LocalKey(otherKey))), SealAuthenticationError);
  EXPECT_EQ(opener.open(good), QByteArray("hunter2"));
  // 41 bytes is one less than the fixed overhead, too short even for an empty text, so this is a
  // format error and not a failed authentication.
  EXPECT_THROW(opener.open(good.left(41)), FormatError);
  EXPECT_EQ(opener.open(good), QByteArray("hunter2"));
}

TEST_F(Sealing, PlainContentPassesThroughWithoutAskingForTheKey) {
  const QByteArray yaml = "port: 7890\nmode: rule\n";
  EXPECT_EQ(test::runSync(encryption.open(yaml)), yaml);
  EXPECT_EQ(test::runSync(encryption.open(QByteArray())), QByteArray());
  // Plain content must stay readable without the key, so opening it may not trigger a fetch.
  EXPECT_EQ(loader->calls, 0);
}

TEST_F(Sealing, ShortOrForeignVersionInputIsAFormatError) {
  const QString magicOnly = dir.filePath("magic");
  {
    QFile f(magicOnly);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("VELDRA-CONFIG");
  }
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted("VELDRA-CONFIG"));
  EXPECT_FALSE(LocalConfigEncryption::isEncrypted("VELDRA-CONFI"));
  // The file check is stricter than isEncrypted: the 13 magic bytes alone satisfy isEncrypted but
  // do not make an encrypted file. A missing file gives false and no error.
  EXPECT_FALSE(test::runSync(encryption.hasEncryptedFile(magicOnly)));
  EXPECT_FALSE(test::runSync(encryption.hasEncryptedFile(dir.filePath("missing"))));
  try {
    test::runSync(encryption.open("VELDRA-CONFIG"));
    FAIL() << "expected a format error";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.message(), "Invalid encrypted local configuration");
  }
  QByteArray version2 = sealing::sealBytes("x", LocalKey(testKey()));
  // Offset 13 is the version byte. It is also covered by the tag, so getting FormatError shows
  // that the version is judged before authentication.
  version2[13] = 0x02;
  EXPECT_THROW(test::runSync(encryption.open(version2)), FormatError);
}

TEST_F(Sealing, FailedKeyFetchIsNotCached) {
  loader->answer = std::nullopt;
  try {
    test::runSync(encryption.seal("x"));
    FAIL() << "expected a state error";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "Local configuration key unavailable");
  }
  // One byte short of the 32 that AES-256 needs.
  loader->answer = QByteArray(31, 'k');
  try {
    test::runSync(encryption.key());
    FAIL() << "expected a format error";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.message(), "Invalid local key");
  }
  loader->answer = testKey();
  loader->failWith = std::make_exception_ptr(MessageException("config_key_unavailable"));
  EXPECT_THROW(test::runSync(encryption.key()), MessageException);  // the channel's failure, unchanged
  EXPECT_EQ(test::runSync(encryption.key()), testKey());
  EXPECT_EQ(test::runSync(encryption.key()), testKey());
  // The four calls are the missing key, the short key, the thrown failure and the first success.
  // The last key() is served from the cache.
  EXPECT_EQ(loader->calls, 4);
}

TEST_F(Sealing, ConcurrentFirstUsesShareOneKeyFetch) {
  FakeClock clock;
  ScopedClock scoped(clock);
  loader->delay = Millis(10);
  // The task starts running when seal is called and stops in the loader's 10 ms sleep, so the open
  // below arrives while the fetch is still pending. Both must wait for that one fetch. The fake
  // clock has to be in place before this.
  auto first = encryption.seal("a");
  auto second = encryption.open(sealing::sealBytes("b", LocalKey(testKey())));
  clock.advance(Millis(10));
  EXPECT_EQ(test::runSync(encryption.open(test::runSync(std::move(first)))), QByteArray("a"));
  EXPECT_EQ(test::runSync(std::move(second)), QByteArray("b"));
  EXPECT_EQ(loader->calls, 1);
}

TEST_F(Sealing, WriteYamlStoresTheSealedText) {
  const QString file = dir.filePath("config.yaml");
  test::runSync(encryption.writeYaml(file, QString::fromUtf8("name: \xE4\xB8\xAD")));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray stored = f.readAll();
  EXPECT_TRUE(test::runSync(encryption.hasEncryptedFile(file)));
  // The QString is stored as UTF-8, so opening returns the same bytes, including the three-byte
  // character.
  EXPECT_EQ(test::runSync(encryption.open(stored)), QByteArray("name: \xE4\xB8\xAD"));
}

TEST_F(Sealing, MigratePlaintextSealsOnlyAFileThatStillHoldsWhatWasRead) {
  const QString file = dir.filePath("profile.yaml");
  test::runSync(writeAsBytesAtomically(file, "proxies: []\n"));
  test::runSync(encryption.migratePlaintext(file, "proxies: []\n"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray sealed = f.readAll();
  // Needed before the later open calls, since QFile refuses to open a file that is already open.
  f.close();
  EXPECT_EQ(test::runSync(encryption.open(sealed)), QByteArray("proxies: []\n"));

  test::runSync(encryption.migratePlaintext(file, sealed));  // already sealed: nothing happens
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Sealing again would have drawn a new nonce, so identical bytes prove that the file was left
  // alone.
  EXPECT_EQ(f.readAll(), sealed);
  f.close();

  test::runSync(writeAsBytesAtomically(file, "written meanwhile\n"));
  // Passes the text read earlier, which no longer matches the file. Sealing it now would overwrite
  // the newer content.
  test::runSync(encryption.migratePlaintext(file, "proxies: []\n"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("written meanwhile\n"));
}

TEST(LocalKey, WipesItsBytesWhenDropped) {
  // The object is placed in a local buffer so that its memory can still be inspected after the
  // destructor. The comparison below relies on the key bytes lying in the first 32 bytes of
  // LocalKey.
  alignas(LocalKey) unsigned char storage[sizeof(LocalKey)];
  auto* key = new (storage) LocalKey(testKey());
  const auto* bytes = key->data();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes), 32), testKey());
  // Placement new needs an explicit destructor call; the buffer itself stays until the test
  // returns.
  key->~LocalKey();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(storage), 32), QByteArray(32, '\0'));
}

}  // namespace
}  // namespace veldra
