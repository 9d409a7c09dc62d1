/*
 * Reads desktop settings from two kinds of source: ini-style files under the user's config folder,
 * and the gsettings program run as a child process. Failures of either kind come back as none, so
 * a caller can move on to its next source. The child's output is read through a pipe and its exit
 * awaited under one shared deadline, after which it is killed and reaped.
 */
#include "orvia_ui/runtime/desktop_settings_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "childenv/childenv.h"

namespace orvia::platform::desktop {

namespace {

std::string trim(std::string s) {
  // The unsigned char parameter matters: std::isspace is undefined for negative values, which
  // bytes of UTF-8 text can be where char is signed.
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string paths = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // At the last entry end equals the length, so start becomes length + 1 and the loop stops. Empty
  // entries are skipped, not taken as the current folder.
  while (start <= paths.size()) {
    const auto end = std::min(paths.find(':', start), paths.size());
    const std::string dir = paths.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string configHome() {
  // A variable that is set but empty counts as unset. The fallback takes the home folder from the
  // user database, not from HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir) + "/.config";
  return {};
}

std::optional<std::string> iniValue(const std::string& path, const std::string& section, const std::string& key) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      // The whole line must equal the bracketed name, so a header with trailing text turns
      // matching off.
      inSection = line == "[" + section + "]";
      continue;
    }
    if (!inSection) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The first match wins. Only the first '=' splits, so the value may contain more of them, and
    // a key with nothing after it gives an empty string, not none.
    if (trim(line.substr(0, eq)) == key) return trim(line.substr(eq + 1));
  }
  return std::nullopt;
}

std::optional<std::string> gsettingsGet(const char* schema, const char* key) {
  if (!onPath("gsettings")) return std::nullopt;
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the started program; the copy made onto its standard
  // output does not inherit the flag and stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // argv takes non-const pointers, so the arguments live in local strings that outlast the spawn.
  std::string arg0 = "gsettings", arg1 = "get", arg2 = schema, arg3 = key;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
  childenv::Environment env;
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "gsettings", &actions, nullptr, argv, env.envp());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go, or read() would never see the end of the output after the
  // child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  // Shared by the reading loop and the waiting loop below: time spent on output is no longer there
  // for the exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  char buf[256];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  // Closed before the wait, so a child that is still writing gets a broken pipe instead of
  // blocking on a full one.
  close(fds[0]);
  int status = 0;
  bool exited = false;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      exited = true;
      break;
    }
    if (done < 0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be ignored, so this wait ends soon; it collects the child so that no zombie
      // stays behind.
      waitpid(pid, &status, 0);
      break;
    }
    usleep(2000);
  }
  // Output counts only after a normal exit with code 0; whatever a killed or failing child had
  // printed is discarded.
  if (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return trim(out);
}

}  // namespace orvia::platform::desktop
