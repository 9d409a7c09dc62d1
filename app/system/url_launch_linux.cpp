/*
 * Starts the opener as a child process and polls for its exit until the settling time is over. An
 * exit within that time decides the result by its status; a child that is still running counts as
 * launched and goes to a detached thread that collects it.
 */
#include "system/url_launch_platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "childenv/childenv.h"

namespace veldra::platform {

UrlLaunch launchUrl(const std::string& url, int settleMs, const std::string& opener) {
  UrlLaunch out;
  const std::string program = opener.empty() ? std::string("xdg-open") : opener;
  // The address is an argument of its own and passes through no shell here, so characters such as
  // & and ; arrive unchanged.
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
  // Its messages and the browser's are not the program's: they go nowhere, the outcome is
  // read from the exit status.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  childenv::Environment env;
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns its error code instead of setting errno, hence
  // strerror(started) below.
  const int started = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), env.envp());
  ::posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    out.detail = "cannot start " + program + ": " + std::strerror(started);
    return out;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMs);
  auto pause = std::chrono::milliseconds(5);
  while (true) {
    int status = 0;
    // WNOHANG makes this return 0 at once while the child is still running.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      out.launched = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (!out.launched) {
        out.detail = program + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                                  : std::string(" ended by a signal"));
      }
      return out;
    }
    // An interrupted call is no verdict on the child; the loop simply polls again.
    if (done < 0 && errno != EINTR) {
      out.detail = std::string("cannot wait for ") + program + ": " + std::strerror(errno);
      return out;
    }
    // Tested after the poll, so a settling time of 0 still looks once and then returns without
    // sleeping.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    // The pauses grow as 5, 10, 20, 40 and then 50 ms, which notices a quick exit early and keeps
    // a long wait cheap.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  // Still running: the browser holds it. Someone must reap it when it ends.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  out.launched = true;
  return out;
}

}  // namespace veldra::platform
