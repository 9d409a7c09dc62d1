#include "service/hub/managed_core.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "service/hub/sha256.h"
#include "service/hub/utf8.h"

namespace veldra::helper {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTerminateWait = std::chrono::milliseconds(1500);
constexpr auto kPollStep = std::chrono::milliseconds(20);

bool isLowerHex(const std::string& s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool isValidCoreAddress(const std::string& address) {
  const std::string prefix = kCorePipePrefix;
  return address.size() == prefix.size() + 32 && address.compare(0, prefix.size(), prefix) == 0 &&
         isLowerHex(address, prefix.size());
}

bool isValidSessionId(const std::string& sessionId) { return sessionId.size() == 32 && isLowerHex(sessionId, 0); }

std::string exitCodeText(uint32_t code) {
  char buf[32];
  if (code < 0x80000000u) {
    std::snprintf(buf, sizeof buf, "exit code: %u", code);
  } else {
    std::snprintf(buf, sizeof buf, "exit code: 0x%x", code);
  }
  return buf;
}

ManagedCoreHub::ManagedCoreHub(CoreHubConfig config, std::shared_ptr<LogRing> log)
    : config_(std::move(config)), state_(std::make_shared<State>()) {
  state_->log = std::move(log);
}

ManagedCoreHub::~ManagedCoreHub() {
  std::lock_guard lock(state_->mutex);
  if (state_->slot) {
    state_->slot->process->terminate();
    state_->slot.reset();
  }
}

bool ManagedCoreHub::managing() const {
  std::lock_guard lock(state_->mutex);
  return state_->slot.has_value();
}

std::filesystem::path ManagedCoreHub::coreExecutablePath() const {
  const std::filesystem::path helper = config_.helperExecutablePath();
  if (!helper.has_parent_path()) throw HelperError("helper executable has no parent directory");
  return helper.parent_path() / kCoreExecutableName;
}

std::string ManagedCoreHub::verifyCoreDigest(CoreFile& file) const {
  Sha256 hash;
  char buffer[4096];
  for (;;) {
    const size_t n = file.read(buffer, sizeof buffer);
    if (n == 0) break;
    hash.update(buffer, n);
  }
  return hash.finishHex();
}

std::optional<std::string> ManagedCoreHub::State::terminateLocked() {
  if (!slot) return std::nullopt;
  slot->process->terminate();
  const auto deadline = Clock::now() + kTerminateWait;
  for (;;) {
    std::optional<uint32_t> exit;
    try {
      exit = slot->process->poll();
    } catch (const HelperError& e) {
      return e.context();
    }
    if (exit) {
      slot.reset();
      return std::nullopt;
    }
    if (Clock::now() >= deadline) return std::string("Core did not exit after termination");
    std::this_thread::sleep_for(kPollStep);
  }
}

std::optional<std::string> ManagedCoreHub::terminateManaged() {
  std::lock_guard lock(state_->mutex);
  return state_->terminateLocked();
}

StartOutcome ManagedCoreHub::start(const StartParams& params) {
  StartOutcome out;
  auto fail = [&](int status, std::string code, std::string message, std::optional<int32_t> os = std::nullopt) {
    out.failure = HandlerFailure{status, std::move(code), std::move(message), os};
    return out;
  };
  if (!isValidCoreAddress(params.address)) return fail(400, "invalidRequest", "invalid Core address");
  if (!isValidSessionId(params.sessionId)) return fail(400, "invalidRequest", "invalid Core session ID");

  std::lock_guard lock(state_->mutex);
  if (auto error = state_->terminateLocked()) {
    state_->log->append("Helper could not release the managed Core: " + *error);
    return fail(500, "coreStopFailed", *error);
  }

  std::filesystem::path corePath, workDir;
  std::unique_ptr<CoreFile> file;
  try {
    corePath = coreExecutablePath();
    if (!corePath.has_parent_path()) throw HelperError("Core executable has no parent directory");
    workDir = corePath.parent_path();
    file = std::make_unique<CoreFile>(corePath);
    if (verifyCoreDigest(*file) != config_.expectedCoreSha256) throw HelperError("Core executable SHA256 mismatch");
  } catch (const HelperError& e) {
    return fail(409, "coreVerificationFailed", e.context());
  }

  std::unique_ptr<StderrPipe> pipe;
  std::unique_ptr<CoreProcess> process;
  try {
    process = CoreProcess::launch(*file, corePath, workDir, params.address, pipe);
  } catch (const CoreProcess::LaunchFailure& e) {
    if (e.confinement) {
      state_->log->append("Helper could not confine the Core: " + e.context());
      return fail(500, "internalError", "Core confinement failed: " + e.context());
    }
    state_->log->append(e.context());
    return fail(500, "processLaunchFailed", e.context(), e.osError());
  }
  file.reset();

  out.sessionId = params.sessionId;
  out.pid = process->pid();
  const uint64_t serial = state_->nextSerial++;
  try {
    std::thread(readCoreOutput, state_, serial, std::move(pipe)).detach();
  } catch (const std::system_error& e) {
    // Without a reader the core's output would fill its pipe and stall it: end it.
    process->terminate();
    state_->log->append(std::string("Helper could not start the Core output reader: ") + e.what());
    return fail(500, "internalError", std::string("Core output reader failed: ") + e.what());
  }
  state_->slot = ManagedCore{params.sessionId, std::move(process), serial};
  return out;
}

StopOutcome ManagedCoreHub::stop(const StopParams& params) {
  StopOutcome out;
  if (!isValidSessionId(params.sessionId)) {
    out.failure = HandlerFailure{400, "invalidRequest", "invalid Core session ID", std::nullopt};
    return out;
  }
  std::lock_guard lock(state_->mutex);
  if (!state_->slot) {
    out.result = StopResult::notRunning;
    return out;
  }
  if (state_->slot->sessionId != params.sessionId) {
    out.result = StopResult::sessionMismatch;
    return out;
  }
  if (auto error = state_->terminateLocked()) {
    state_->log->append("Helper could not stop the managed Core: " + *error);
    out.failure = HandlerFailure{500, "coreStopFailed", *error, std::nullopt};
    return out;
  }
  out.result = StopResult::stopped;
  return out;
}

void ManagedCoreHub::readCoreOutput(std::shared_ptr<State> state, uint64_t serial,
                                    std::unique_ptr<StderrPipe> pipe) {
  std::string line;
  char buffer[8192];
  for (bool done = false; !done;) {
    size_t n = 0;
    try {
      n = pipe->read(buffer, sizeof buffer);
    } catch (const HelperError&) {
      break;
    }
    if (n == 0) {
      done = true;
      if (line.empty()) break;
      line.push_back('\n');  // the unterminated last line
    } else {
      line.append(buffer, n);
    }
    size_t start = 0;
    bool bad = false;
    for (size_t nl; (nl = line.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::string text = line.substr(start, nl - start);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (!isValidUtf8(text)) {
        bad = true;
        break;
      }
      state->log->append(std::move(text));
    }
    if (bad) break;
    line.erase(0, start);
  }
  pipe.reset();

  const auto deadline = Clock::now() + kTerminateWait;
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      if (!state->slot || state->slot->serial != serial) return;
      std::optional<uint32_t> exit;
      try {
        exit = state->slot->process->poll();
      } catch (const HelperError&) {
        return;
      }
      if (exit) {
        state->log->append("Core exited on its own: " + exitCodeText(*exit));
        state->slot.reset();
        return;
      }
    }
    if (Clock::now() >= deadline) return;
    std::this_thread::sleep_for(kPollStep);
  }
}

}  // namespace veldra::helper
