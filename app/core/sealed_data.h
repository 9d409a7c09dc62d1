#pragma once
// The sealed file format: "VELDRA-CONFIG" + 0x01, a 12-byte nonce, the ciphertext and a
// 16-byte tag; AES-256-GCM with the 14-byte header as additional data.

#include <QByteArray>

namespace veldra {

bool isSealedData(const QByteArray& bytes);
// Unsealed bytes come back unchanged; sealed ones need the 32-byte key (throws StateError
// "Local configuration key unavailable" without one, AppException when they do not open).
QByteArray openSealedData(const QByteArray& bytes, const QByteArray& key);
QByteArray sealData(const QByteArray& plain, const QByteArray& key);

}  // namespace veldra
