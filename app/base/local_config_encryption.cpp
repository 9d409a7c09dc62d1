/*
 * Encrypts local configuration bytes with AES-256-GCM and opens them again, keeping one cached key
 * per LocalConfigEncryption object. The coroutine methods first await that key, then hand a job
 * holding its own copies of key and data to a worker, where the sealing functions do the cipher
 * work. The key travels from the installed loader through fetchKey into the cache, so a loader
 * must be installed before the first use that needs a key. Errors surface as exceptions; no
 * partial output is returned.
 */
#include "base/local_config_encryption.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "base/async.h"
#include "base/file_utils.h"
#include "base/large_buffer_platform.h"

namespace veldra {
namespace {

struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }  // also wipes the key schedule
};

// Throws in every case, so callers can carry on after a failed check without a return of their
// own.
[[noreturn]] void cipherFailure(const char* step) { throw AppException(QString("AES-256-GCM ") + step + " failed"); }

auto* u8(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }
auto* u8(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

// The loader in place until another is installed: its empty answer makes fetchKey raise
// StateError.
class NoKeyLoader : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return std::nullopt; }
};

std::shared_ptr<ConfigKeyLoader>& installedLoader() {
  static std::shared_ptr<ConfigKeyLoader> loader = std::make_shared<NoKeyLoader>();
  return loader;
}

// Forwards to whatever loader is installed at the time of the fetch.
class InstalledKeyLoader : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override {
    // Holding a shared_ptr here keeps the loader alive across the await, even if another is
    // installed meanwhile.
    auto loader = installedLoader();
    co_return co_await loader->getOrCreate();
  }
};

}  // namespace

LocalKey::LocalKey(const QByteArray& raw) {
  if (raw.size() != kSize) throw FormatError("Invalid local key");
  std::copy(raw.begin(), raw.end(), bytes_.begin());
}

// OPENSSL_cleanse is used because a plain memset on memory about to die may be optimised away.
LocalKey::~LocalKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

QByteArray LocalKey::toByteArray() const { return QByteArray(reinterpret_cast<const char*>(bytes_.data()), kSize); }

namespace sealing {

QByteArray header() {
  QByteArray h(kMagic, kMagicSize);
  h.append(static_cast<char>(kVersion));
  return h;
}

// Lays the result out in one buffer and encrypts straight into it. For 100 content bytes the
// buffer has 142: header at 0, nonce at 14, ciphertext at 26, tag at 126. Empty content is valid
// and gives 42 bytes.
QByteArray sealBytes(const QByteArray& content, const LocalKey& key) {
  const qsizetype n = content.size();
  QByteArray out(n + kOverhead, Qt::Uninitialized);
  platform::prefaultForWrite(out.data(), static_cast<std::size_t>(out.size()));
  const QByteArray head = header();
  std::copy(head.begin(), head.end(), out.begin());
  unsigned char* nonce = u8(out) + kHeaderSize;
  unsigned char* cipher = nonce + kNonceSize;
  unsigned char* tag = cipher + n;
  // GCM must not see the same nonce twice under one key, so each call draws a new one and gives up
  // if the generator fails.
  if (RAND_bytes(nonce, kNonceSize) != 1) cipherFailure("nonce generation");

  CipherContext c;
  int len = 0;
  // The order matters: cipher first, then nonce length, then key and nonce together. The last call
  // has no output buffer, which feeds the header in as authenticated but unencrypted data.
  if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(c.ctx, nullptr, &len, u8(head), kHeaderSize) != 1) {
    cipherFailure("set-up");
  }
  // EVP lengths are int: large contents go through in chunks.
  qsizetype done = 0;
  while (done < n) {
    const int chunk = static_cast<int>(std::min<qsizetype>(n - done, 1 << 30));
    if (EVP_EncryptUpdate(c.ctx, cipher + done, &len, u8(content) + done, chunk) != 1) cipherFailure("encryption");
    done += len;
  }
  // GCM holds no bytes back, so this call writes nothing; it completes the tag, which can be read
  // only afterwards.
  if (EVP_EncryptFinal_ex(c.ctx, cipher + done, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1) {
    cipherFailure("finalisation");
  }
  return out;
}

QByteArray sealText(const QString& text, const LocalKey& key) { return sealBytes(text.toUtf8(), key); }

struct Opener::Context {
  CipherContext cipher;
};

// Sets cipher, nonce length and key but no nonce; open() supplies one per value. If this throws,
// c_ is already built and frees the context.
Opener::Opener(const LocalKey& key) : c_(std::make_unique<Context>()) {
  EVP_CIPHER_CTX* ctx = c_->cipher.ctx;
  if (!ctx || EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.data(), nullptr) != 1) {
    cipherFailure("set-up");
  }
}

// Defined here because unique_ptr needs the complete Context to delete it, and the header only
// declares that type.
Opener::~Opener() = default;

QByteArray Opener::open(const QByteArray& sealed) {
  // The magic itself is not compared here. The size check comes first so that the version byte can
  // be read.
  if (sealed.size() < kOverhead || static_cast<std::uint8_t>(sealed[kMagicSize]) != kVersion) {
    throw FormatError("Invalid encrypted local configuration");
  }
  const qsizetype n = sealed.size() - kOverhead;
  // The header is authenticated as it stands in the input, so a changed magic byte makes the tag
  // check fail.
  const unsigned char* head = u8(sealed);
  const unsigned char* nonce = head + kHeaderSize;
  const unsigned char* cipher = nonce + kNonceSize;
  // Copied because the control call below takes a non-const pointer.
  QByteArray tag(reinterpret_cast<const char*>(cipher + n), kTagSize);
  QByteArray out(n, Qt::Uninitialized);
  platform::prefaultForWrite(out.data(), static_cast<std::size_t>(out.size()));

  EVP_CIPHER_CTX* ctx = c_->cipher.ctx;
  int len = 0;
  // A new nonce starts a new message on the key already set up.
  if (EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce) != 1 ||
      EVP_DecryptUpdate(ctx, nullptr, &len, head, kHeaderSize) != 1) {
    cipherFailure("set-up");
  }
  qsizetype done = 0;
  while (done < n) {
    const int chunk = static_cast<int>(std::min<qsizetype>(n - done, 1 << 30));
    if (EVP_DecryptUpdate(ctx, u8(out) + done, &len, cipher + done, chunk) != 1) cipherFailure("decryption");
    done += len;
  }
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) cipherFailure("set-up");
  // Decrypted bytes are already in `out` before the tag is checked, so they count as content only
  // once this succeeds; on failure they are wiped before throwing.
  if (EVP_DecryptFinal_ex(ctx, u8(out) + done, &len) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    throw SealAuthenticationError("Sealed content failed authentication");
  }
  return out;
}

QByteArray openLocalConfig(const QByteArray& sealed, const LocalKey& key) { return Opener(key).open(sealed); }

}  // namespace sealing

// A failed fetch is not kept: the next use asks the runner again.
LocalConfigEncryption::LocalConfigEncryption(std::shared_ptr<ConfigKeyLoader> loader)
    : loader_(std::move(loader)), keyCache_([this] { return fetchKey(); }, ResolveOnce<LocalKey>::Failure::retry) {}

LocalConfigEncryption& LocalConfigEncryption::instance() {
  // The forwarding loader lets this instance be created before the real loader is installed.
  static LocalConfigEncryption encryption(std::make_shared<InstalledKeyLoader>());
  return encryption;
}

void LocalConfigEncryption::installKeyLoader(std::shared_ptr<ConfigKeyLoader> loader) {
  installedLoader() = std::move(loader);
}

QCoro::Task<LocalKey> LocalConfigEncryption::fetchKey() {
  std::optional<QByteArray> answer = co_await loader_->getOrCreate();
  if (!answer) throw StateError("Local configuration key unavailable");
  LocalKey key(*answer);  // raises "Invalid local key" for another length
  // Our own copy of the answer is wiped; a copy the loader keeps is the loader's to wipe.
  if (answer->isDetached()) OPENSSL_cleanse(answer->data(), answer->size());
  co_return key;
}

QCoro::Task<LocalKey> LocalConfigEncryption::localKey() { return keyCache_.value(); }

QCoro::Task<QByteArray> LocalConfigEncryption::key() {
  const LocalKey k = co_await localKey();
  co_return k.toByteArray();
}

QCoro::Task<QByteArray> LocalConfigEncryption::seal(QByteArray bytes) {
  LocalKey k = co_await localKey();
  auto job = [bytes, k] { return sealing::sealBytes(bytes, k); };
  co_return co_await runInWorker(std::move(job));
}

QCoro::Task<QByteArray> LocalConfigEncryption::open(QByteArray bytes) {
  // Only the magic decides here: bytes with it but another version go on to the opener, which
  // rejects them.
  if (!isEncrypted(bytes)) co_return bytes;
  LocalKey k = co_await localKey();
  auto job = [bytes, k] { return sealing::openLocalConfig(bytes, k); };
  co_return co_await runInWorker(std::move(job));
}

// The file is touched only after sealing has succeeded, so a missing key or cipher error leaves
// the old content in place.
QCoro::Task<void> LocalConfigEncryption::writeYaml(QString file, QString text) {
  LocalKey k = co_await localKey();
  auto job = [text, k] { return sealing::sealText(text, k); };
  QByteArray sealed = co_await runInWorker(std::move(job));
  co_await writeAsBytesAtomically(file, sealed);
}

QCoro::Task<bool> LocalConfigEncryption::hasEncryptedFile(QString file) {
  auto job = [file] {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(sealing::kHeaderSize);
    // Compares all 14 bytes, version included, so it is stricter than isEncrypted, which looks at
    // the first 13. A file that is shorter or cannot be opened gives false.
    return head == sealing::header();
  };
  co_return co_await runInWorker(std::move(job));
}

bool LocalConfigEncryption::isEncrypted(const QByteArray& bytes) {
  return bytes.size() >= sealing::kMagicSize && bytes.startsWith(QByteArray(sealing::kMagic, sealing::kMagicSize));
}

QCoro::Task<void> LocalConfigEncryption::migratePlaintext(QString file, QByteArray bytes) {
  if (isEncrypted(bytes)) co_return;
  // The sealed bytes are opened again and compared before the plaintext file is replaced, so a
  // result that does not read back never overwrites it.
  const QByteArray sealed = co_await seal(bytes);
  const QByteArray reopened = co_await open(sealed);
  if (reopened != bytes) throw FormatError("Local configuration verification failed");
  auto replace = [file, bytes, sealed] {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      throw FileSystemException("cannot read " + file + ": " + f.errorString(), file);
    }
    if (f.readAll() != bytes) return;  // another writer got there first
    // Closed before the replacement because Windows can refuse to replace a file that is still
    // open.
    f.close();
    blocking::writeAsBytesAtomically(file, sealed, {}, true);
  };
  co_await runInWorker(std::move(replace));
}

}  // namespace veldra
