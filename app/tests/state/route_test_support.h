#pragma once
// The route tests' rig: the development core over the application's pipe transport, behind a
// core handler that counts calls and can hold probe answers back; and a scripted handler
// for answers the development core does not give (failures on demand).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "base/completion.h"
#include "core/core_controller.h"
#include "core/core_rpc_client.h"
#include "core/sealed_data.h"
#include "kelvo_api/kelvo_lib.h"
#include "state/container/provider.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"

namespace veldra::routetest {

// Counts calls per method; answers of "probe.services" wait for `gate` while it is set.
class CountingHandler : public CoreHandlerInterface {
 public:
  using Answer = std::function<QCoro::Task<Json>(CoreMethod, std::optional<Json>, std::optional<Millis>)>;
  explicit CountingHandler(Answer answer) : answer_(std::move(answer)) {}

  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments,
                                 std::optional<Millis> timeout) override {
    ++calls[method];
    argumentsSeen[method].push_back(arguments.value_or(Json()));
    Json result = co_await answer_(method, arguments, timeout);
    if (method == CoreMethod::probeServices && gate) {
      Completion<> wait = *gate;
      ++gated;
      co_await wait.wait();
    }
    co_return result;
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }

  int count(CoreMethod m) const { return calls.count(m) ? calls.at(m) : 0; }

  std::map<CoreMethod, int> calls;
  std::map<CoreMethod, std::vector<Json>> argumentsSeen;
  std::optional<Completion<>> gate;
  int gated = 0;  // answers that reached the gate

 private:
  Answer answer_;
};

struct RouteEvents : CoreEventListener {
  std::function<void(const RouteSnapshot&)> onRoute;
  void onRouteChanged(const RouteSnapshot& snapshot) override {
    if (onRoute) onRoute(snapshot);
  }
};

// VELDRACore with a configuration set up; its route events go to `events.onRoute`.
struct DevCoreRig {
  QTemporaryDir home;
  QByteArray key = QByteArray(32, '\0');
  DesktopCoreTransportBinding binding{std::make_unique<IpcCoreTransport>(
      "\\\\.\\pipe\\CorvaneCore_" + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(32, '0'))};
  std::shared_ptr<SpilledResults> spill;
  QProcess core;
  std::unique_ptr<CoreRpcClient> client;
  CoreEventManager eventManager;
  RouteEvents events;
  Subscription listening;
  CountingHandler handler{[this](CoreMethod m, std::optional<Json> args, std::optional<Millis> timeout) {
    return client->invoke(args.value_or(Json()), m, timeout.value_or(Millis(15000)));
  }};
  CoreController controller{handler, CoreController::Parts{}};

  DevCoreRig(QStringList switches, const QByteArray& yaml, Json options = Json::object()) {
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    for (int i = 0; i < 32; ++i) key[i] = char(i * 3 + 11);
    const QByteArray k = key;
    spill = std::make_shared<SpilledResults>(home.path(), [k] { return std::optional<QByteArray>(k); });
    test::runSync(binding.open());
    client = std::make_unique<CoreRpcClient>(binding, spill, &eventManager);
    listening = eventManager.listen(events);
    switches.prepend(binding.transport().address());
    core.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    core.start(VELDRA_OUT_DIR "/VELDRACore", switches);
    EXPECT_TRUE(core.waitForStarted(5000));
    binding.setExpectedPeerPid(core.processId());
    TransportConnectionWaiter waiter(binding.events());
    test::runSync(waiter.future());
    call(CoreMethod::coreInit, {{"home-dir", home.path().toStdString()},
                                {"version", 1},
                                {"config-encryption-key", key.toBase64().toStdString()}});
    QFile f(home.filePath("config.yaml"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sealData(yaml, key));
    f.close();
    call(CoreMethod::configSetup, {{"selected-map", Json::object()}, {"options", std::move(options)}});
  }
  ~DevCoreRig() {
    listening.reset();
    test::runSync(client->close());
    core.kill();
    core.waitForFinished(5000);
    test::runSync(binding.close());
  }
  Json call(CoreMethod m, Json args = nullptr) { return test::runSync(client->invoke(std::move(args), m, Millis(15000))); }
};

// A container whose route tracker can go live: initialised, visible, core connected.
inline std::vector<state::Override> routeOverrides(CoreController& controller) {
  return {state::coreHandlerProvider.overrideWithValue(&controller)};
}
inline void makeReady(state::Container& c) {
  c.notifier(state::initProvider).setState(true);
  c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
}

// Lets queued work (microtasks, pipe replies) run for a moment.
inline void settleLoop(int ms = 50) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace veldra::routetest
