/*
 * Sets QTWEBENGINEPROCESS_PATH to the executable file beside the running program, and leaves the
 * environment alone when the variable exists or no such file is found.
 */
#include "system/web_process_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "childenv/childenv.h"

namespace veldra::platform {

void pointWebEngineAtOwnChild() {
  if (std::getenv("QTWEBENGINEPROCESS_PATH")) return;  // the user's choice, even an empty one
  char exe[PATH_MAX];
  // readlink writes no terminating null, so the returned length bounds the string.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  const std::string program(exe, static_cast<std::size_t>(n));
  const std::string child = program.substr(0, program.rfind('/') + 1) + kWebProcessProgram;
  struct stat st {};
  if (::stat(child.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(child.c_str(), X_OK) != 0) return;
  childenv::setOwn("QTWEBENGINEPROCESS_PATH", child);
}

}  // namespace veldra::platform
