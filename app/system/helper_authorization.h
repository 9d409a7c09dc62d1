#pragma once
// Makes sure the privileged helper is installed and answering before TUN is turned on:
// one readiness check, the user's consent, an elevated install, then a bounded poll.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "enum/authorize_code.h"

namespace veldra {

// Starts programs elevated; tests put in a fake.
class ElevationRunner {
 public:
  virtual ~ElevationRunner() = default;
  // True when the elevated start was accepted.
  virtual bool runas(const QString& file, const QStringList& args, bool showWindow,
                     const std::optional<QString>& workingDirectory) = 0;
  // Like runas, but completes once the elevation has settled (Linux: once pkexec has ended,
  // since its prompt does not hold the start); true unless refused or dismissed.
  virtual QCoro::Task<bool> runasAndWait(QString file, QStringList args, bool showWindow,
                                         std::optional<QString> workingDirectory) {
    co_return runas(file, args, showWindow, workingDirectory);
  }
  // Blocking (runs in a worker): whether the file lies where only administrators can change it.
  virtual bool protectedHelperLocation(const QString& path) = 0;
};

// The platform's runner: the shell's "runas" on Windows, pkexec on Linux (`elevator`, when
// given, stands in for pkexec: tests).
std::shared_ptr<ElevationRunner> platformElevationRunner(QString elevator = {});

// The readiness answers by index, as the helper client orders them.
enum class HelperProbe { ready, notReady, manifestMissing };

class HelperAuthorization {
 public:
  struct Options {
    std::function<QString()> helperPath;
    std::function<QCoro::Task<HelperProbe>(bool logFailure, std::optional<std::chrono::microseconds> timeout)> readiness;
    std::shared_ptr<ElevationRunner> elevation;
    // The error banner.
    std::function<void(const QString&)> showError;
    std::function<qint64()> processId;
    Clock* clock = nullptr;  // appClock() when none
    // Whether a helper that does not answer may be installed now (the platform's answer
    // when none); when not, it is an error at once, without consent or elevation.
    std::function<bool()> installable;
  };

  explicit HelperAuthorization(Options options);

  QCoro::Task<AuthorizeCode> authorizeCore(std::function<QCoro::Task<bool>()> confirm);
  QCoro::Task<AuthorizeCode> registerHelperService(std::function<QCoro::Task<bool>()> install,
                                                   std::function<QCoro::Task<bool>()> confirm);
  // True as soon as the helper answers ready; false once the overall limit has passed.
  QCoro::Task<bool> waitForHelperService();

  static QString installArguments(qint64 pid);
  static constexpr std::chrono::microseconds kReadyLimit{6'000'000};

 private:
  QCoro::Task<bool> install();
  Clock& clock() const;

  Options options_;
};

}  // namespace veldra
