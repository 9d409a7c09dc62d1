/*
 * Turns a pipe address into a socket path, creating the user's folder if needed and checking it on
 * each call that uses it; refusals are thrown as std::runtime_error.
 */
#include "kelvo_api/native/pipe_address.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kelvo::native {

std::string pipeRuntimeDir() {
  const std::string dir = "/tmp/veldra-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create " + dir + ": " + std::strerror(errno));
  }
  struct stat st {};
  // lstat does not follow links, so a symbolic link at this path fails the S_ISDIR test below even
  // if it points to a folder.
  if (::lstat(dir.c_str(), &st) != 0) throw std::runtime_error("cannot inspect " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    throw std::runtime_error(dir + " is not a folder owned by this user");
  }
  // Mode 0750 leaves 050 under this mask and throws; 0700 leaves 0.
  if ((st.st_mode & 077) != 0) throw std::runtime_error(dir + " is open to other users");
  return dir;
}

std::string pipeSocketPath(const std::string& address) {
  static const std::string prefix = "\\\\.\\pipe\\";
  if (address.rfind(prefix, 0) == 0) {
    const std::string name = address.substr(prefix.size());
    // The name must be a single entry directly inside the folder; a slash or a dot name would lead
    // elsewhere.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      throw std::runtime_error("invalid pipe name: " + address);
    }
    return pipeRuntimeDir() + "/" + name;
  }
  if (!address.empty() && address[0] == '/') return address;
  throw std::runtime_error("invalid pipe address: " + address);
}

}  // namespace kelvo::native
