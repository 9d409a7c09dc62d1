#include "core/sealed_data.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "core/core_method.h"

namespace veldra {

namespace {
const QByteArray kHeader = QByteArray("VELDRA-CONFIG") + char(0x01);
constexpr int kNonce = 12;
constexpr int kTag = 16;
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
}  // namespace

bool isSealedData(const QByteArray& bytes) { return bytes.startsWith(kHeader); }

QByteArray openSealedData(const QByteArray& bytes, const QByteArray& key) {
  if (!isSealedData(bytes)) return bytes;
  if (key.size() != 32) throw StateError("Local configuration key unavailable");
  if (bytes.size() < kHeader.size() + kNonce + kTag) throw AppException("Sealed data is truncated");
  const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.constData() + kHeader.size());
  const int cipherLen = int(bytes.size() - kHeader.size() - kNonce - kTag);
  const auto* cipher = nonce + kNonce;
  QByteArray tag = bytes.right(kTag);
  Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray out(cipherLen, Qt::Uninitialized);
  int len = 0;
  bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                               nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kHeader.constData()),
                              int(kHeader.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, cipher, cipherLen) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1;
  int fin = 0;
  if (!ok || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1) {
    throw AppException("Sealed data could not be opened");
  }
  return out;
}

QByteArray sealData(const QByteArray& plain, const QByteArray& key) {
  if (key.size() != 32) throw StateError("Local configuration key unavailable");
  QByteArray nonce(kNonce, Qt::Uninitialized);
  RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonce);
  Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray cipher(plain.size(), Qt::Uninitialized);
  QByteArray tag(kTag, Qt::Uninitialized);
  int len = 0;
  int fin = 0;
  bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                               reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kHeader.constData()),
                              int(kHeader.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                              reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + len, &fin) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag.data()) == 1;
  if (!ok) throw AppException("Sealing failed");
  return kHeader + nonce + cipher + tag;
}

}  // namespace veldra
