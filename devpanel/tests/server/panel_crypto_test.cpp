// The panel's own PBKDF2 against the library's general one.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "panel_crypto.h"

namespace veldra::devpanel {
namespace {

TEST(PanelCrypto, Pbkdf2GivesTheLibrarysKeyAndPasswordsCheckAgainstTheirHash) {
  struct Case {
    std::string password;
    std::vector<unsigned char> salt;
    int iterations;
  };
  const std::vector<Case> cases{
      {"", {}, 1},
      {"passwd", {'s', 'a', 'l', 't'}, 1},
      {"veldra-demo", std::vector<unsigned char>(16, 0xa5), 600},
      {std::string(64, 'k'), {1, 2, 3}, 2},    // a key of exactly one block
      {std::string(65, 'k'), {1, 2, 3}, 2},    // a longer key is hashed first
      {std::string(200, 'p'), std::vector<unsigned char>(100, 7), 3},
  };
  for (const Case& c : cases) {
    // The lengths differ in every case (0, 6, 11, 64, 65, 200), so the length alone names the
    // failing one.
    SCOPED_TRACE(c.password.size());
    // 32 bytes is one SHA-256 output, so PBKDF2 needs a single output block here.
    std::vector<unsigned char> expected(32);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), int(c.password.size()), c.salt.data(), int(c.salt.size()), c.iterations,
                                EVP_sha256(), int(expected.size()), expected.data()),
              1);
    EXPECT_EQ(pbkdf2Sha256(c.password, c.salt, c.iterations), expected);
  }
  // verifyPassword gets only the password and the stored text; the 600 rounds are not passed to it
  // again.
  const std::string stored = hashPassword("veldra-demo", 600);
  EXPECT_TRUE(verifyPassword("veldra-demo", stored));
  // Differs from the right password in the case of its last letter alone.
  EXPECT_FALSE(verifyPassword("veldra-demO", stored));
}

}  // namespace
}  // namespace veldra::devpanel
