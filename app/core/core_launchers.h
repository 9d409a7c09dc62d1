#pragma once
// How a core process is started and stopped again: through the helper service, directly
// as a child of the application, or helper first with a direct fallback; the resolver that
// picks one before every start; and the leases through which a started core is stopped.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/completion.h"
#include "base/enum_table.h"
#include "base/exceptions.h"
#include "core/helper_client.h"

class QProcess;

namespace veldra {

enum class CoreProcessOwner { helper, direct };

template <>
struct EnumNames<CoreProcessOwner> {
  static constexpr std::array<std::pair<CoreProcessOwner, std::string_view>, 2> table{{
      {CoreProcessOwner::helper, "helper"},
      {CoreProcessOwner::direct, "direct"},
  }};
};

struct CoreProcessStopResult {
  bool stopped = false;        // this call stopped a process
  bool exitConfirmed = false;  // the process is known to be gone
  bool operator==(const CoreProcessStopResult&) const = default;
};

// The system refused to start a program; `osError` is the operating system's code (0: unknown).
class ProcessStartError : public AppException {
 public:
  ProcessStartError(QString message, qint64 osError) : AppException(std::move(message)), osError_(osError) {}
  qint64 osError() const { return osError_; }

 private:
  qint64 osError_;
};

class CoreProcessLease {
 public:
  virtual ~CoreProcessLease() = default;
  virtual QString sessionId() const = 0;
  virtual qint64 pid() const = 0;
  virtual CoreProcessOwner owner() const = 0;
  virtual QCoro::Task<CoreProcessStopResult> stop(Millis timeout) = 0;
};

class CoreProcessLauncher {
 public:
  virtual ~CoreProcessLauncher() = default;
  virtual QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString address, QString sessionId) = 0;
};

class CoreLauncherResolver {
 public:
  virtual ~CoreLauncherResolver() = default;
  virtual QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() = 0;
};

using ProcessProbe = std::function<bool(qint64 pid)>;
bool isProcessAlive(qint64 pid);

// ---- direct ------------------------------------------------------------------------

class DirectCoreLease : public CoreProcessLease {
 public:
  DirectCoreLease(QString sessionId, std::unique_ptr<QProcess> process, Completion<> exited, Clock* clock);
  ~DirectCoreLease() override;
  QString sessionId() const override { return sessionId_; }
  qint64 pid() const override { return pid_; }
  CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }
  QCoro::Task<CoreProcessStopResult> stop(Millis timeout) override;

 private:
  QCoro::Task<CoreProcessStopResult> stopOnce(Millis timeout);
  QString sessionId_;
  std::unique_ptr<QProcess> process_;
  qint64 pid_ = 0;
  Completion<> exited_;
  Clock* clock_;
  std::optional<Completion<CoreProcessStopResult>> pendingStop_;
  Lifetime lifetime_;
};

class DirectCoreLauncher : public CoreProcessLauncher {
 public:
  explicit DirectCoreLauncher(QString corePath, Clock* clock = nullptr);
  QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString address, QString sessionId) override;
  const QString& corePath() const { return corePath_; }

 private:
  QString corePath_;
  Clock* clock_;
};

// ---- helper ------------------------------------------------------------------------

class HelperCoreLease : public CoreProcessLease {
 public:
  HelperCoreLease(QString sessionId, qint64 pid, HelperClient& client, ProcessProbe probe);
  QString sessionId() const override { return sessionId_; }
  qint64 pid() const override { return pid_; }
  CoreProcessOwner owner() const override { return CoreProcessOwner::helper; }
  // The helper client's own stop limit applies; `timeout` is not used.
  QCoro::Task<CoreProcessStopResult> stop(Millis timeout) override;

 private:
  QCoro::Task<CoreProcessStopResult> stopOnce();
  QString sessionId_;
  qint64 pid_;
  HelperClient& client_;
  ProcessProbe probe_;
  std::optional<Completion<CoreProcessStopResult>> pendingStop_;
  Lifetime lifetime_;
};

class HelperLauncher : public CoreProcessLauncher {
 public:
  HelperLauncher(HelperClient& client, ProcessProbe probe);
  QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString address, QString sessionId) override;

 private:
  HelperClient& client_;
  ProcessProbe probe_;
};

class FallbackCoreLauncher : public CoreProcessLauncher {
 public:
  FallbackCoreLauncher(std::shared_ptr<CoreProcessLauncher> helper, std::shared_ptr<CoreProcessLauncher> direct);
  QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString address, QString sessionId) override;

 private:
  std::shared_ptr<CoreProcessLauncher> helper_;
  std::shared_ptr<CoreProcessLauncher> direct_;
};

// Before every start: the helper (with the direct launch as fallback) when it is ready,
// else the direct launch alone.
class HelperLauncherResolver : public CoreLauncherResolver {
 public:
  using Readiness = std::function<QCoro::Task<HelperReadiness>()>;
  HelperLauncherResolver(std::shared_ptr<CoreProcessLauncher> direct, std::shared_ptr<CoreProcessLauncher> helper,
                         Readiness readiness);
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override;

 private:
  std::shared_ptr<CoreProcessLauncher> direct_;
  std::shared_ptr<CoreProcessLauncher> helper_;
  Readiness readiness_;
};

}  // namespace veldra
