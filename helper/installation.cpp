/*
 * Registers, replaces and removes the helper's Windows service through the ServiceManager
 * interface, turning unexpected outcomes into HelperError. Install and uninstall both begin with
 * the protected-location check and share one removal path, which stops and deletes a service
 * registered from this same executable, then waits until its name is free. Waits poll with the
 * manager's own clock and sleep, so a fake manager can drive the timeouts. The manager must be
 * open before a service is opened or created, and closer objects release both handles on return or
 * throw.
 */
#include "installation.h"

#include <thread>

#include "helper_error.h"

namespace veldra::helper {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(100);
constexpr auto kLimit = std::chrono::seconds(10);

// Compares whole seconds: 9.9 s counts as 9 and the wait goes on, while 10 s ends it.
bool timedOut(ServiceManager& m, std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::seconds>(m.now() - start) >= kLimit;
}

[[noreturn]] void fail(const std::string& context, const ScOutcome& o) { throw HelperError(context, o.osError); }

// Declare one only after an open or create that succeeded, as it closes the service on each way
// out of the scope, throws included.
struct ServiceCloser {
  ServiceManager& m;
  ~ServiceCloser() { m.closeService(); }
};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void ServiceManager::sleep(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

std::string serviceStateName(int state) {
  static const char* names[] = {"Stopped", "StartPending", "StopPending", "Running", "ContinuePending", "PausePending", "Paused"};
  return state >= 1 && state <= 7 ? names[state - 1] : "Unknown";
}

// Backslashes are counted and held back until the next character shows whether they need escaping.
// In C:\My App the backslash stays single and only the outer quotes are added; an empty value
// becomes a pair of quotes.
std::string quoteServiceArgument(const std::string& value) {
  if (!value.empty() && value.find_first_of("\" \n\t\v") == std::string::npos) return value;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : value) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Doubles the held backslashes and adds one for the quote itself: two backslashes and a
      // quote become five and a quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote comes next, so a trailing run is doubled; a single backslash left there
  // would escape that quote.
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string serviceBinaryPath(const std::string& ownPath, const std::string& ownerSid) {
  return quoteServiceArgument(ownPath) + " " + quoteServiceArgument("--owner-sid") + " " +
         quoteServiceArgument(ownerSid);
}

// Cuts the executable out of the registered command line and compares it whole, ignoring case for
// ASCII letters only. An unreadable value, an unclosed quote or an empty executable counts as no
// match, so the caller leaves that service alone.
bool registeredByOwnPath(const std::optional<std::string>& registered, const std::string& ownPath) {
  if (!registered) return false;
  const std::string& path = *registered;
  std::string executable;
  if (!path.empty() && path[0] == '"') {
    const size_t close = path.find('"', 1);
    if (close == std::string::npos) return false;
    if (close + 1 < path.size() && path[close + 1] != ' ' && path[close + 1] != '\t') return false;
    executable = path.substr(1, close - 1);
  } else {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    size_t i = 0;
    while (i < path.size() && isSpace(path[i])) ++i;
    size_t j = i;
    while (j < path.size() && !isSpace(path[j])) ++j;
    executable = path.substr(i, j - i);
  }
  if (executable.empty() || executable.size() != ownPath.size()) return false;
  for (size_t i = 0; i < executable.size(); ++i) {
    if (lowerAscii(executable[i]) != lowerAscii(ownPath[i])) return false;
  }
  return true;
}

std::filesystem::path checkProtectedInstallLocation(const InstallPlatform& platform) {
  std::filesystem::path own;
  try {
    own = platform.executablePath();
  } catch (const HelperError& e) {
    throw HelperError("resolve helper executable path", e.osError());
  }
  if (!platform.isProtected(own)) throw HelperError("TUN requires an administrator-protected installation directory");
  return own;
}

void waitForServiceDeletion(ServiceManager& m) {
  const auto start = m.now();
  for (;;) {
    const ScOutcome o = m.openService(false);
    if (o.result == ScResult::doesNotExist) return;
    if (o.result == ScResult::ok) {
      // Released before the next poll, because Windows keeps a deleted service until its last open
      // handle is closed.
      m.closeService();
    } else if (o.result != ScResult::markedForDelete) {
      fail("check helper service deletion", o);
    }
    if (timedOut(m, start)) throw HelperError("timed out waiting for helper service deletion");
    m.sleep(kPoll);
  }
}

void waitForServiceRunning(ServiceManager& m) {
  const auto start = m.now();
  for (;;) {
    int state = 0;
    const ScOutcome o = m.queryState(state);
    if (o.result != ScResult::ok || state < 1 || state > 7) fail("query helper service after starting", o);
    if (state == 4) return;
    // A stop during startup is reported at once instead of being polled until the time limit.
    if (state == 1) throw HelperError("helper service stopped during startup");
    if (timedOut(m, start)) throw HelperError("timed out waiting for helper service to run from " + serviceStateName(state));
    m.sleep(kPoll);
  }
}

// Returns once the service name is free, and throws if another installation's executable is
// registered, before any stop or delete is sent.
void removeExistingService(ServiceManager& m, const std::string& ownPath) {
  const ScOutcome opened = m.openService(true);
  if (opened.result == ScResult::doesNotExist) return;
  // There is no open handle here, so the path cannot be compared; all that is left is to wait.
  if (opened.result == ScResult::markedForDelete) return waitForServiceDeletion(m);
  if (opened.result != ScResult::ok) fail("open existing helper service", opened);
  {
    ServiceCloser closer{m};
    std::optional<std::string> registered;
    const ScOutcome config = m.queryBinaryPath(registered);
    if (config.result != ScResult::ok) fail("read registered helper path", config);
    if (!registeredByOwnPath(registered, ownPath)) {
      throw HelperError("a different installation owns the VELDRA Helper service");
    }
    const auto start = m.now();
    for (;;) {
      int state = 0;
      const ScOutcome q = m.queryState(state);
      if (q.result != ScResult::ok || state < 1 || state > 7) fail("query helper service before stopping", q);
      if (state == 1) break;
      // State 3 is StopPending, so no second stop is sent. In other states the stop is repeated
      // each round, which covers a service that answered cannotAcceptControl earlier, for example
      // while starting.
      if (state != 3) {
        int answered = 0;
        const ScOutcome s = m.sendStop(answered);
        if (s.result == ScResult::ok) {
          // The call itself succeeded, so an empty outcome is passed and the message carries no
          // system error code.
          if (answered < 1 || answered > 7) fail("stop helper service", ScOutcome{});
        } else if (s.result == ScResult::notActive) {
          // The service stopped between the query and the control, which is the wanted result.
          break;
        } else if (s.result != ScResult::cannotAcceptControl) {
          fail("stop helper service", s);
        }
      }
      if (timedOut(m, start)) {
        throw HelperError("timed out waiting for helper service to stop from " + serviceStateName(state));
      }
      m.sleep(kPoll);
    }
    const ScOutcome d = m.deleteService();
    if (d.result != ScResult::ok && d.result != ScResult::doesNotExist && d.result != ScResult::markedForDelete) {
      fail("delete helper service", d);
    }
  }
  // Must stay outside the block above: closer has released this process's own handle by now, and
  // holding it would keep the deletion from completing.
  waitForServiceDeletion(m);
}

// The location check and account lookup run before the manager is opened, so a failure in either
// leaves an existing service untouched.
void installHelperService(uint32_t pid, const InstallPlatform& platform) {
  const std::string own = checkProtectedInstallLocation(platform).string();
  std::string sid;
  try {
    sid = platform.accountSid(pid);
  } catch (const HelperError& e) {
    throw HelperError("read the account of process " + std::to_string(pid), e.osError());
  }
  ServiceManager& m = *platform.serviceManager;
  const ScOutcome opened = m.openManager(true);
  if (opened.result != ScResult::ok) fail("open Windows service manager", opened);
  struct ManagerCloser {
    ServiceManager& m;
    ~ManagerCloser() { m.closeManager(); }
  } managerCloser{m};
  removeExistingService(m, own);
  const ScOutcome created = m.createService(serviceBinaryPath(own, sid));
  if (created.result != ScResult::ok) fail("create helper service", created);
  // Declared after managerCloser and therefore destroyed first, closing the service before the
  // manager. A later failure leaves the new service registered; the next install from the same
  // path removes it.
  ServiceCloser closer{m};
  const ScOutcome recovery = m.configureRecovery();
  if (recovery.result != ScResult::ok) fail("configure helper service recovery", recovery);
  const ScOutcome started = m.startService();
  if (started.result != ScResult::ok && started.result != ScResult::alreadyRunning) fail("start helper service", started);
  waitForServiceRunning(m);
}

void uninstallHelperService(const InstallPlatform& platform) {
  const std::string own = checkProtectedInstallLocation(platform).string();
  ServiceManager& m = *platform.serviceManager;
  const ScOutcome opened = m.openManager(false);
  if (opened.result != ScResult::ok) fail("open Windows service manager", opened);
  struct ManagerCloser {
    ServiceManager& m;
    ~ManagerCloser() { m.closeManager(); }
  } managerCloser{m};
  removeExistingService(m, own);
}

}  // namespace veldra::helper
