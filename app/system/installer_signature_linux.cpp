#include "system/installer_signature.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veldra::platform {

namespace {
class FdInstaller : public HeldInstaller {
 public:
  FdInstaller(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~FdInstaller() override { ::close(fd_); }
  const std::string& path() const override { return path_; }
  long long nativeHandle() const override { return fd_; }

 private:
  std::string path_;
  int fd_;
};
}  // namespace

std::unique_ptr<HeldInstaller> holdInstaller(const std::string& path, std::string& error) {
  // Launching from this descriptor (fexecve) runs the very file that was checked, even
  // when the name is replaced meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FdInstaller>(path, fd);
}

bool verifyAuthenticode(const HeldInstaller&, const ExpectedSigner&, std::string& error) {
  error = "Authenticode signatures cannot be verified on this platform";
  return false;
}

}  // namespace veldra::platform
