/*
 * Decides whether the helper service can be used and, if not, installs it with elevation.
 * authorizeCore first has a worker check the helper's location, then hands its own install step
 * and the caller's consent callback to registerHelperService, which probes, asks, installs and
 * polls. The launches go through an ElevationRunner, whose platform version keeps blocking work
 * off the calling thread. The coroutines read options_ and the clock through the object, so it
 * must outlive any task still running.
 */
#include "system/helper_authorization.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "base/async.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "system/elevation_platform.h"
#include "system/error_texts.h"

namespace veldra {

namespace {

std::vector<std::string> stdArguments(const QStringList& args) {
  std::vector<std::string> list;
  for (const auto& a : args) list.push_back(a.toStdString());
  return list;
}

// The launch line is logged whatever the outcome; no way to elevate at all is an error.
bool loggedLaunch(const platform::ElevationLaunch& launch) {
  const QString line = QString::fromStdString(launch.detail);
  // The level hangs on the wording of the launch detail, so a change to that prefix would turn
  // this error into a warning. The result comes from accepted alone.
  if (line.startsWith(QLatin1String("cannot elevate"))) {
    logError(line);
  } else {
    logWarning(line);
  }
  return launch.accepted;
}

class PlatformElevationRunner : public ElevationRunner {
 public:
  explicit PlatformElevationRunner(QString elevator) : elevator_(std::move(elevator)) {}

  bool runas(const QString& file, const QStringList& args, bool showWindow,
             const std::optional<QString>& workingDirectory) override {
    return loggedLaunch(platform::launchElevated(file.toStdString(), stdArguments(args),
                                                 workingDirectory ? workingDirectory->toStdString() : std::string(),
                                                 showWindow));
  }
  QCoro::Task<bool> runasAndWait(QString file, QStringList args, bool showWindow,
                                 std::optional<QString> workingDirectory) override {
    // Copied before the switch of threads, so the worker uses its own strings and does not reach
    // into this object.
    const std::string elevator = elevator_.toStdString();
    const platform::ElevationLaunch launch = co_await runInWorker([file, args, showWindow, workingDirectory, elevator] {
      return platform::launchElevatedAndWait(file.toStdString(), stdArguments(args),
                                             workingDirectory ? workingDirectory->toStdString() : std::string(),
                                             showWindow, elevator);
    });
    co_return loggedLaunch(launch);
  }
  bool protectedHelperLocation(const QString& path) override {
    // No answer is kept apart from "no": it throws, so a failed check is not reported as an
    // unprotected location.
    const auto answer = platform::protectedHelperLocation(path.toStdString());
    if (!answer) throw std::runtime_error("protected location check failed");
    return *answer;
  }

 private:
  QString elevator_;
};

}  // namespace

std::shared_ptr<ElevationRunner> platformElevationRunner(QString elevator) {
  return std::make_shared<PlatformElevationRunner>(std::move(elevator));
}

HelperAuthorization::HelperAuthorization(Options options) : options_(std::move(options)) {
  // Only these three get defaults here. helperPath and readiness must be set by the caller,
  // because calling an empty std::function throws; showError may stay empty and is tested before
  // use.
  if (!options_.elevation) options_.elevation = platformElevationRunner();
  if (!options_.processId) options_.processId = [] { return QCoreApplication::applicationPid(); };
  if (!options_.installable) options_.installable = &platform::helperServiceInstallable;
}

Clock& HelperAuthorization::clock() const { return options_.clock ? *options_.clock : appClock(); }

QString HelperAuthorization::installArguments(qint64 pid) {
  return QStringLiteral("install --owner-pid ") + QString::number(pid);
}

QCoro::Task<AuthorizeCode> HelperAuthorization::authorizeCore(std::function<QCoro::Task<bool>()> confirm) {
  const QString path = options_.helperPath();
  // This copy of the shared pointer keeps the runner alive while the worker uses it.
  auto runner = options_.elevation;
  const bool safe = co_await runInWorker([runner, path] { return runner->protectedHelperLocation(path); });
  // Comes before the first probe and the consent question, so a helper in an unprotected place is
  // never offered for elevation.
  if (!safe) co_return AuthorizeCode::unsafeHelperLocation;
  co_return co_await registerHelperService([this]() { return install(); }, std::move(confirm));
}

QCoro::Task<bool> HelperAuthorization::install() {
  const QString path = options_.helperPath();
  // Splitting at spaces works because no argument contains one: pid 4242 gives "install",
  // "--owner-pid" and "4242".
  const QStringList args = installArguments(options_.processId()).split(u' ');
  // Polling starts only once the elevation has settled: a user slow over the password must
  // not run the readiness limit down.
  co_return co_await options_.elevation->runasAndWait(path, args, false, QFileInfo(path).absolutePath());
}

QCoro::Task<AuthorizeCode> HelperAuthorization::registerHelperService(std::function<QCoro::Task<bool>()> install,
                                                                      std::function<QCoro::Task<bool>()> confirm) {
  // This probe asks for failures to be logged and passes no deadline; the later polls do the
  // opposite, so waiting does not fill the log.
  const HelperProbe state = co_await options_.readiness(true, std::nullopt);
  // Tested before installable and confirm: with a missing manifest the user sees the error text
  // and is not asked to install anything.
  if (state == HelperProbe::manifestMissing) {
    logWarning(QStringLiteral("Core manifest is missing or invalid; Helper service unavailable, falling back to direct Core"));
    if (options_.showError) options_.showError(currentAppLocalizations().helperCorruptTip());
    co_return AuthorizeCode::error;
  }
  // none means nothing had to be done; success is kept for an installation made by this call.
  if (state == HelperProbe::ready) {
    logInfo(QStringLiteral("helper service is ready"));
    co_return AuthorizeCode::none;
  }
  if (!options_.installable()) {
    logWarning(QStringLiteral("helper service is unavailable and cannot be installed from here; start it to use TUN"));
    co_return AuthorizeCode::error;
  }
  if (!co_await confirm()) co_return AuthorizeCode::cancelled;
  logWarning(QStringLiteral("helper service is unavailable, requesting elevated installation"));
  // The parameter hides the member function of the same name, so this runs whatever step the
  // caller passed in.
  if (!co_await install()) {
    logError(QStringLiteral("failed to launch elevated helper installation"));
    co_return AuthorizeCode::error;
  }
  if (co_await waitForHelperService()) {
    logInfo(QStringLiteral("helper service installation completed"));
    co_return AuthorizeCode::success;
  }
  logError(QStringLiteral("helper service did not become ready after installation"));
  co_return AuthorizeCode::error;
}

QCoro::Task<bool> HelperAuthorization::waitForHelperService() {
  using std::chrono::microseconds;
  Clock& c = clock();
  const qint64 startMs = c.monotonicMs();
  // Recomputed from the start time at each use, so probes and sleeps share one limit: 2500 ms
  // after the start, 3.5 s are left.
  auto remaining = [&c, startMs] {
    return kReadyLimit - std::chrono::duration_cast<microseconds>(Millis(c.monotonicMs() - startMs));
  };
  while (true) {
    auto left = remaining();
    if (left <= microseconds::zero()) co_return false;
    // The probe gets the remaining time as its deadline; a probe that ignores it is cut here.
    auto probe = Completion<HelperProbe>::from(options_.readiness(false, left));
    // Rounded up so that a remainder under one millisecond would not become a wait of zero.
    const auto wait = std::chrono::ceil<Millis>(left);
    if (co_await probe.waitFor(c, wait)) {
      bool ready = false;
      try {
        ready = probe.get() == HelperProbe::ready;
      } catch (...) {
        // A failed probe is one more "not yet".
      }
      if (ready) co_return true;
    }
    // Measured again because the probe itself may have used up much of the time.
    left = remaining();
    if (left <= microseconds::zero()) co_return false;
    // One second between probes, or less near the end: 5400 ms after the start it sleeps 600 ms,
    // and the check at the top of the loop then ends the wait without another probe.
    co_await c.sleep(std::min(Millis(1000), std::chrono::ceil<Millis>(left)));
  }
}

}  // namespace veldra
