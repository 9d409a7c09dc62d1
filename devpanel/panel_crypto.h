#pragma once
// Password hashes, random tokens and signed identity tokens of the development panel.

#include <string>
#include <string_view>
#include <vector>

namespace veldra::devpanel {

// PBKDF2 with HMAC-SHA256, one 32-byte block of output.
std::vector<unsigned char> pbkdf2Sha256(std::string_view password, const std::vector<unsigned char>& salt, int iterations);
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh random salt.
std::string hashPassword(std::string_view password, int iterations);
// True when `password` gives `stored`; a malformed record never matches.
bool verifyPassword(std::string_view password, const std::string& stored);
// `bytes` bytes from the secure random generator, as lower-case hex.
std::string randomHex(int bytes);
// A random decimal text of `digits` digits (e-mail codes).
std::string randomDigits(int digits);
std::string base64Url(std::string_view bytes);
// A compact JWT (HS256) over the JSON claims text.
std::string signJwt(const std::string& claimsJson, const std::string& secret);
// A stable token for `purpose` that only the holder of `secret` can make (lower-case hex).
std::string derivedToken(const std::string& secret, const std::string& purpose);

}  // namespace veldra::devpanel
