#pragma once
// Fakes shared by the system-proxy and authorisation tests.

#include <QString>
#include <QStringList>
#include <QElapsedTimer>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "actions/system_proxy_channel.h"
#include "base/clock.h"
#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "system/system_proxy_queue.h"
#include "support/test_support.h"

namespace veldra::test {

// Records every plug-in call; answers are scripted per call kind.
class RecordingProxyClient : public SystemProxyClient {
 public:
  QStringList calls;
  bool startAnswer = true;
  bool stopAnswer = true;
  bool throwOnStart = false;

  QCoro::Task<bool> startProxy(qint64 port, QStringList bypass) override {
    calls << QStringLiteral("start %1 %2").arg(port).arg(bypass.join(u','));
    if (throwOnStart) throw std::runtime_error("plug-in gone");
    co_return startAnswer;
  }
  QCoro::Task<bool> stopProxy() override {
    calls << QStringLiteral("stop");
    co_return stopAnswer;
  }
};

// The channel as the client sees it: records method and arguments.
class RecordingPlatform : public ProxyPlatform {
 public:
  std::vector<std::pair<QString, Json>> invocations;
  std::optional<bool> reply = true;
  QCoro::Task<std::optional<bool>> invoke(QString method, Json arguments) override {
    invocations.emplace_back(method, arguments);
    co_return reply;
  }
};

inline ProxyState runningProxyState(qint64 port, QStringList bypass = {}, bool systemProxy = true) {
  ProxyState s;
  s.isStart = true;
  s.systemProxy = systemProxy;
  s.port = port;
  s.bassDomain = std::move(bypass);
  return s;
}

// Runs the task, moving the fake clock on in small steps whenever something waits on it.
template <typename T>
T runOnFakeClock(FakeClock& clock, QCoro::Task<T> task, Millis step = Millis(50)) {
  auto outcome = Completion<T>::from(std::move(task));
  QElapsedTimer real;
  real.start();
  while (!outcome.isDone() && real.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!outcome.isDone() && clock.pendingTimers() > 0) clock.advance(step);
  }
  if (!outcome.isDone()) throw std::runtime_error("task did not finish on the fake clock");
  return outcome.get();
}

// The English texts, loaded once for tests that compare user messages.
inline void loadEnglishTextsForSysproxy() {
  static const bool loaded = [] {
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    return true;
  }();
  (void)loaded;
}

}  // namespace veldra::test

#include "system/helper_authorization.h"

namespace veldra::test {

// A helper that becomes ready when the (fake) elevation starts it, optionally late.
struct FakeHelper {
  HelperProbe state = HelperProbe::notReady;
  int probes = 0;
  bool hangs = false;                   // probes never answer
  std::optional<qint64> readyAtMs;      // monotonic time from which it answers ready
  Clock* clock = nullptr;

  QCoro::Task<HelperProbe> probe(bool, std::optional<std::chrono::microseconds>) {
    ++probes;
    if (hangs) {
      Completion<> never;
      co_await never.wait();
    }
    if (readyAtMs && clock && clock->monotonicMs() >= *readyAtMs) co_return HelperProbe::ready;
    co_return state;
  }
};

class FakeElevation : public ElevationRunner {
 public:
  struct Launch {
    QString file;
    QStringList args;
    bool showWindow = true;
    std::optional<QString> workingDirectory;
  };
  std::vector<Launch> launches;
  bool accept = true;
  bool protectedLocation = true;
  std::function<void()> onLaunch;  // what the elevated install does

  bool runas(const QString& file, const QStringList& args, bool showWindow,
             const std::optional<QString>& workingDirectory) override {
    launches.push_back({file, args, showWindow, workingDirectory});
    if (accept && onLaunch) onLaunch();
    return accept;
  }
  bool protectedHelperLocation(const QString&) override { return protectedLocation; }
};

inline HelperAuthorization::Options fakeAuthorizationOptions(FakeHelper& helper, std::shared_ptr<FakeElevation> elevation,
                                                             QStringList* banners, Clock* clock = nullptr) {
  HelperAuthorization::Options o;
  o.helperPath = [] { return QStringLiteral("/opt/veldra/VELDRAHelperService"); };
  o.readiness = [&helper](bool log, std::optional<std::chrono::microseconds> t) { return helper.probe(log, t); };
  o.elevation = std::move(elevation);
  o.showError = [banners](const QString& text) {
    if (banners) banners->push_back(text);
  };
  o.processId = [] { return qint64(4242); };
  o.clock = clock;
  o.installable = [] { return true; };  // the road of a platform that installs the helper
  return o;
}

}  // namespace veldra::test
