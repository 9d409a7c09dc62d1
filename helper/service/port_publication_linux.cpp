#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "helper_error.h"
#include "service/port_publication.h"

namespace veldra::helper {

namespace {

class RuntimePortFile : public PortPublisher {
 public:
  explicit RuntimePortFile(std::filesystem::path path) : path_(std::move(path)) {}

  void publish(uint16_t port) override {
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) throw HelperError::fromOs(ec.value());
    // Written beside and renamed over, so a reader never sees half a number.
    const std::filesystem::path temp = path_.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw HelperError::lastOs();
    const std::string text = std::to_string(port);
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) throw HelperError::fromOs(err);
    if (::rename(temp.c_str(), path_.c_str()) != 0) throw HelperError::lastOs();
  }

  void remove() override { ::unlink(path_.c_str()); }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::unique_ptr<PortPublisher> makePortPublisher(const std::filesystem::path& runtimeFile) {
  return std::make_unique<RuntimePortFile>(runtimeFile);
}

}  // namespace veldra::helper
