/*
 * Hands over to OpenSSL's own per-thread cleanup, for the calling thread only.
 */
#include "base/crypto_exit.h"

#include <openssl/crypto.h>

namespace veldra::platform {

void releaseThreadCryptoState() { OPENSSL_thread_stop(); }

}  // namespace veldra::platform
