#include "panel_crypto.h"

// The block function of SHA-256 is OpenSSL's older interface; its states can be copied as plain
// values, which a sign-in's hashing does twice per round.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace veldra::devpanel {

namespace {

std::string hexOf(const unsigned char* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

bool bytesOfHex(const std::string& hex, std::vector<unsigned char>& out) {
  if (hex.size() % 2) return false;
  auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

std::vector<unsigned char> randomBytes(int n) {
  std::vector<unsigned char> out(static_cast<size_t>(n));
  if (RAND_bytes(out.data(), n) != 1) throw std::runtime_error("no secure random bytes");
  return out;
}

}  // namespace

// PBKDF2-HMAC-SHA256 for one block of output, with the key's inner and outer states made once
// (the library's general form copies and clears digest contexts in every round).
std::vector<unsigned char> pbkdf2Sha256(std::string_view password, const std::vector<unsigned char>& salt, int iterations) {
  unsigned char key[SHA256_CBLOCK] = {};
  if (password.size() > SHA256_CBLOCK) {
    SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
  } else {
    std::copy(password.begin(), password.end(), key);
  }
  unsigned char pad[SHA256_CBLOCK];
  SHA256_CTX inner, outer;
  for (size_t i = 0; i < SHA256_CBLOCK; ++i) pad[i] = key[i] ^ 0x36;
  SHA256_Init(&inner);
  SHA256_Update(&inner, pad, sizeof pad);
  for (size_t i = 0; i < SHA256_CBLOCK; ++i) pad[i] = key[i] ^ 0x5c;
  SHA256_Init(&outer);
  SHA256_Update(&outer, pad, sizeof pad);
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(pad, sizeof pad);

  const auto mac = [&](const unsigned char* first, size_t firstLength, const unsigned char* second, size_t secondLength,
                       unsigned char* out) {
    SHA256_CTX c = inner;
    SHA256_Update(&c, first, firstLength);
    if (secondLength) SHA256_Update(&c, second, secondLength);
    SHA256_Final(out, &c);
    c = outer;
    SHA256_Update(&c, out, SHA256_DIGEST_LENGTH);
    SHA256_Final(out, &c);
    OPENSSL_cleanse(&c, sizeof c);
  };
  static const unsigned char blockOne[4] = {0, 0, 0, 1};
  unsigned char u[SHA256_DIGEST_LENGTH];
  std::vector<unsigned char> result(SHA256_DIGEST_LENGTH);
  mac(salt.data(), salt.size(), blockOne, sizeof blockOne, u);
  std::copy(u, u + sizeof u, result.begin());
  for (int round = 1; round < iterations; ++round) {
    mac(u, sizeof u, nullptr, 0, u);
    for (size_t i = 0; i < sizeof u; ++i) result[i] ^= u[i];
  }
  OPENSSL_cleanse(u, sizeof u);
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  return result;
}

std::string hashPassword(std::string_view password, int iterations) {
  const std::vector<unsigned char> salt = randomBytes(16);
  const std::vector<unsigned char> key = pbkdf2Sha256(password, salt, iterations);
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + hexOf(salt.data(), salt.size()) + "$" +
         hexOf(key.data(), key.size());
}

bool verifyPassword(std::string_view password, const std::string& stored) {
  const std::string scheme = "pbkdf2-sha256$";
  if (stored.rfind(scheme, 0) != 0) return false;
  const size_t a = scheme.size(), b = stored.find('$', a), c = b == std::string::npos ? b : stored.find('$', b + 1);
  if (c == std::string::npos) return false;
  int iterations = 0;
  try {
    iterations = std::stoi(stored.substr(a, b - a));
  } catch (const std::exception&) {
    return false;
  }
  std::vector<unsigned char> salt, expected;
  if (iterations < 1 || !bytesOfHex(stored.substr(b + 1, c - b - 1), salt) || !bytesOfHex(stored.substr(c + 1), expected) ||
      expected.size() != 32) {
    return false;
  }
  const std::vector<unsigned char> key = pbkdf2Sha256(password, salt, iterations);
  return CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
}

std::string randomHex(int bytes) {
  const std::vector<unsigned char> b = randomBytes(bytes);
  return hexOf(b.data(), b.size());
}

std::string randomDigits(int digits) {
  std::string out;
  // Rejection keeps every digit uniform.
  while (int(out.size()) < digits) {
    for (unsigned char byte : randomBytes(digits)) {
      if (byte < 250 && int(out.size()) < digits) out.push_back(char('0' + byte % 10));
    }
  }
  return out;
}

std::string base64Url(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    value = (value << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(alphabet[(value >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(alphabet[(value << (6 - bits)) & 63]);
  return out;
}

namespace {

std::string hmacSha256(const std::string& secret, const std::string& text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  HMAC(EVP_sha256(), secret.data(), int(secret.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
       mac, &macLength);
  return std::string(reinterpret_cast<const char*>(mac), macLength);
}

}  // namespace

std::string signJwt(const std::string& claimsJson, const std::string& secret) {
  const std::string input = base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claimsJson);
  return input + "." + base64Url(hmacSha256(secret, input));
}

std::string derivedToken(const std::string& secret, const std::string& purpose) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : hmacSha256(secret, purpose)) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace veldra::devpanel
