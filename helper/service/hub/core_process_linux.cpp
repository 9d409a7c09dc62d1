#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "service/hub/core_process.h"

extern char** environ;

namespace veldra::helper {

const char* const kCoreExecutableName = "VELDRACore";

namespace {

// Closes every descriptor from 3 up except `keep`; async-signal-safe.
void closeOthers(int keep) {
  if (keep > 3) syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u);
  const unsigned from = static_cast<unsigned>(keep < 3 ? 3 : keep + 1);
  if (syscall(SYS_close_range, from, UINT_MAX, 0u) != 0) {
    for (int fd = static_cast<int>(from); fd < 65536; ++fd) close(fd);
  }
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool writeAll(int fd, const void* data, size_t size) {
  while (size) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data = static_cast<const char*>(data) + n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

CoreFile::CoreFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw HelperError::lastOs();
  handle_ = fd;
}

CoreFile::~CoreFile() { close(static_cast<int>(handle_)); }

size_t CoreFile::read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw HelperError::lastOs();
  }
}

StderrPipe::~StderrPipe() { close(static_cast<int>(handle_)); }

size_t StderrPipe::read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EPIPE) return 0;
    if (errno != EINTR) throw HelperError::lastOs();
  }
}

std::unique_ptr<CoreProcess> CoreProcess::launch(CoreFile& file, const std::filesystem::path& corePath,
                                                 const std::filesystem::path& workDir, const std::string& argument,
                                                 std::unique_ptr<StderrPipe>& stderrOut) {
  // Everything the child needs is prepared before fork: it may only make
  // async-signal-safe calls afterwards.
  const std::string pathText = corePath.string();
  const std::string dirText = workDir.string();
  std::vector<char*> argv{const_cast<char*>(pathText.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  const int coreFd = static_cast<int>(file.native());

  int errPipe[2], goPipe[2], execPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw LaunchFailure(HelperError::lastOs(), false);
  if (pipe2(goPipe, O_CLOEXEC) != 0) {
    const int e = errno;
    close(errPipe[0]), close(errPipe[1]);
    throw LaunchFailure(HelperError::fromOs(e), false);
  }
  if (pipe2(execPipe, O_CLOEXEC) != 0) {
    const int e = errno;
    close(errPipe[0]), close(errPipe[1]), close(goPipe[0]), close(goPipe[1]);
    throw LaunchFailure(HelperError::fromOs(e), false);
  }
  const int maxFd = static_cast<int>(sysconf(_SC_OPEN_MAX) > 0 && sysconf(_SC_OPEN_MAX) < 1 << 20 ? sysconf(_SC_OPEN_MAX) : 65536);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    for (int fd : {errPipe[0], errPipe[1], goPipe[0], goPipe[1], execPipe[0], execPipe[1]}) close(fd);
    throw LaunchFailure(HelperError::fromOs(e), false);
  }
  if (pid == 0) {
    // The core: its own group, killed with the helper thread that made it, and held
    // until the helper has set up its guardian.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(errPipe[1], 2) < 0) _exit(127);
    char go = 0;
    ssize_t n;
    do n = ::read(goPipe[0], &go, 1); while (n < 0 && errno == EINTR);
    if (n != 1) _exit(127);
    // Nothing of the helper's (sockets, other pipes) leaks into the core.
    if (syscall(SYS_close_range, 3u, UINT_MAX, 4u /* CLOSE_RANGE_CLOEXEC */) != 0) {
      for (int fd = 3; fd < maxFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    int err = 0;
    if (chdir(dirText.c_str()) == 0) {
      fexecve(coreFd, argv.data(), environ);
    }
    err = errno;
    writeAll(execPipe[1], &err, sizeof err);
    _exit(127);
  }
  setpgid(pid, pid);
  close(errPipe[1]);
  close(goPipe[0]);
  close(execPipe[1]);
  std::unique_ptr<CoreProcess> core(new CoreProcess());
  core->pid_ = static_cast<uint32_t>(pid);
  auto abandon = [&](int err, bool confinement) -> LaunchFailure {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    core->exitCode_ = 1;
    close(errPipe[0]);
    close(goPipe[1]);
    close(execPipe[0]);
    return LaunchFailure(HelperError::fromOs(err), confinement);
  };

  // The guardian outlives the helper by design: when the helper's end of its pipe closes
  // (the record is cleared, or the helper dies) it kills the core's whole group.
  int guard[2];
  if (pipe2(guard, O_CLOEXEC) != 0) throw abandon(errno, true);
  const pid_t guardian = fork();
  if (guardian < 0) {
    const int e = errno;
    close(guard[0]), close(guard[1]);
    throw abandon(e, true);
  }
  if (guardian == 0) {
    closeOthers(guard[0]);
    char c;
    ssize_t n;
    do n = ::read(guard[0], &c, 1); while (n < 0 && errno == EINTR);
    kill(-pid, SIGKILL);
    _exit(0);
  }
  close(guard[0]);
  core->guardianPid_ = guardian;
  core->guardianFd_ = guard[1];

  // Confined: let it run.
  const char go = 1;
  if (!writeAll(goPipe[1], &go, 1)) {
    const int e = errno;
    throw abandon(e, false);
  }
  close(goPipe[1]);
  int execErr = 0;
  ssize_t n;
  do n = ::read(execPipe[0], &execErr, sizeof execErr); while (n < 0 && errno == EINTR);
  close(execPipe[0]);
  if (n == static_cast<ssize_t>(sizeof execErr)) {
    goPipe[1] = -1;
    execPipe[0] = -1;
    kill(-pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    core->exitCode_ = 1;
    close(errPipe[0]);
    throw LaunchFailure(HelperError::fromOs(execErr), false);
  }
  stderrOut = std::make_unique<StderrPipe>(errPipe[0]);
  return core;
}

CoreProcess::~CoreProcess() {
  if (!exitCode_) kill(static_cast<pid_t>(pid_), SIGKILL);
  // The core is reaped only after the guardian has killed its group: until then the
  // leader's id stays taken, so the group kill cannot reach an unrelated process.
  closeFd(guardianFd_);
  if (guardianPid_ > 0) {
    int status;
    while (waitpid(guardianPid_, &status, 0) < 0 && errno == EINTR) {}
  }
  int status;
  while (waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {}
}

void CoreProcess::terminate() {
  if (!exitCode_) kill(static_cast<pid_t>(pid_), SIGKILL);
}

std::optional<uint32_t> CoreProcess::poll() {
  if (exitCode_) return exitCode_;
  // Seen but not reaped (see the destructor).
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) throw HelperError::lastOs();
  if (info.si_pid == 0) return std::nullopt;
  if (info.si_code == CLD_EXITED) {
    exitCode_ = static_cast<uint32_t>(info.si_status);
  } else {
    // A signal death reads like a crash code: the high bit set, the signal below it.
    exitCode_ = 0x80000000u | static_cast<uint32_t>(info.si_status);
  }
  return exitCode_;
}

}  // namespace veldra::helper
