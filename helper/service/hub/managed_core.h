#pragma once
// The one managed core: start (check, verify, launch confined), stop, terminate, and the
// reader of its standard error into the helper's log.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service/hub/core_process.h"
#include "service/hub/log_ring.h"

namespace veldra::helper {

struct StartParams {
  std::string address;
  std::string sessionId;
};

struct StopParams {
  std::string sessionId;
};

// A failed start or stop as the HTTP layer answers it.
struct HandlerFailure {
  int status = 500;
  std::string code;
  std::string message;
  std::optional<int32_t> osError;
};

struct StartOutcome {
  std::optional<HandlerFailure> failure;
  std::string sessionId;
  uint32_t pid = 0;
};

enum class StopResult { stopped, notRunning, sessionMismatch };

struct StopOutcome {
  std::optional<HandlerFailure> failure;
  StopResult result = StopResult::stopped;
};

inline constexpr const char* kCorePipePrefix = "\\\\.\\pipe\\CorvaneCore_";
bool isValidCoreAddress(const std::string& address);
bool isValidSessionId(const std::string& sessionId);

// "exit code: " + decimal below 2^31, else "0x" + lowercase hexadecimal.
std::string exitCodeText(uint32_t code);

struct CoreHubConfig {
  // 64 lowercase hexadecimal characters: the core this build ships with.
  std::string expectedCoreSha256;
  // The running helper executable's full path; throws HelperError.
  std::function<std::filesystem::path()> helperExecutablePath;
};

class ManagedCoreHub {
 public:
  ManagedCoreHub(CoreHubConfig config, std::shared_ptr<LogRing> log);
  // Ends a core still managed.
  ~ManagedCoreHub();

  StartOutcome start(const StartParams& params);
  StopOutcome stop(const StopParams& params);
  // The shutdown's stop: takes the managed-core lock and terminates; the error text on failure.
  std::optional<std::string> terminateManaged();

  // "VELDRACore(.exe)" beside the helper executable; throws HelperError.
  std::filesystem::path coreExecutablePath() const;
  std::filesystem::path helperExecutablePath() const { return config_.helperExecutablePath(); }
  const std::string& expectedCoreSha256() const { return config_.expectedCoreSha256; }
  LogRing& log() { return *state_->log; }
  bool managing() const;

 private:
  struct ManagedCore {
    std::string sessionId;
    std::unique_ptr<CoreProcess> process;
    uint64_t serial = 0;  // tells a restarted core of the same session from the old one
  };
  struct State {
    std::shared_ptr<LogRing> log;
    mutable std::mutex mutex;  // the managed-core lock
    std::optional<ManagedCore> slot;
    uint64_t nextSerial = 1;
    // Called with the lock held. Empty when done, else the error text.
    std::optional<std::string> terminateLocked();
  };
  static void readCoreOutput(std::shared_ptr<State> state, uint64_t serial, std::unique_ptr<StderrPipe> pipe);
  std::string verifyCoreDigest(CoreFile& file) const;

  CoreHubConfig config_;
  // Shared with the detached reader threads, which may outlive this object.
  std::shared_ptr<State> state_;
};

}  // namespace veldra::helper
