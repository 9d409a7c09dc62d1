#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QStandardPaths>
#include <QString>

#include "runner/config_key_platform.h"
#include "runner/config_key_store.h"

namespace veldra::runner {

std::string configKeyFolder() {
  // Beside the data, resolved as the application resolves its data folder.
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) return {};
  return (base + QStringLiteral("/com.veldra/client")).toStdString();
}

ConfigKeyRead readConfigKey(const std::string& path, ConfigKeyBytes& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ConfigKeyRead::missing : ConfigKeyRead::unreadable;
  ConfigKeyRead outcome = ConfigKeyRead::unreadable;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
      st.st_size >= 1 && static_cast<std::size_t>(st.st_size) <= kConfigKeyFileMaxSize &&
      static_cast<std::size_t>(st.st_size) == key.size()) {
    ConfigKeyBytes read{};
    const ssize_t n = ::read(fd, read.data(), read.size());
    if (n == static_cast<ssize_t>(read.size())) {
      key = read;
      outcome = ConfigKeyRead::found;
    }
    wipeBytes(read.data(), read.size());
  }
  ::close(fd);
  return outcome;
}

bool createKeyFolder(const std::string& folder) {
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeProtectedKey(ConfigKeyBytes& key, std::string& blob) {
  std::size_t filled = 0;
  while (filled < key.size()) {
    const ssize_t n = ::getrandom(key.data() + filled, key.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(n);
  }
  blob.assign(reinterpret_cast<const char*>(key.data()), key.size());
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  std::string temp = folder + "/vlkXXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created 0600
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // A hard link publishes the file only where no file of that name exists.
  ok = ok && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  if (ok) {
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return ok;
}

}  // namespace veldra::runner
