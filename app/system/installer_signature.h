#pragma once
// Operating-system side of the update installer check. Qt-free; paths are UTF-8.
// The installer is opened once and held (others cannot write it) from its verification to
// its launch, so the file that was checked is the file that is started.

#include <memory>
#include <string>

namespace veldra::platform {

// The makers' code-signing certificate: its subject and SHA-256 thumbprint (hex, any case).
struct ExpectedSigner {
  std::string subject;
  std::string sha256Thumbprint;
};

// An installer file held open for reading while others are denied writing it.
class HeldInstaller {
 public:
  virtual ~HeldInstaller() = default;
  virtual const std::string& path() const = 0;
  // The native handle (Windows HANDLE as an integer, a file descriptor on Linux).
  virtual long long nativeHandle() const = 0;
};

// Opens and holds the file; null with `error` set when it cannot be opened.
std::unique_ptr<HeldInstaller> holdInstaller(const std::string& path, std::string& error);

// Verifies the embedded Authenticode signature of the held file (whole chain, the system's
// revocation policy) and that its signer is `expected`. On platforms without Authenticode
// the package is reported as not verifiable: false, with `error` saying so.
bool verifyAuthenticode(const HeldInstaller& file, const ExpectedSigner& expected, std::string& error);

}  // namespace veldra::platform
