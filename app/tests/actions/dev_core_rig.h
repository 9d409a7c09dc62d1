/*
 * Lets tests run the actions against a real core process while counting what is sent to it. A call
 * goes from the ActionsRig through CountingCore, which raises the count for its method, to the
 * CoreService, which starts the process and talks to it over a pipe. The three are linked by plain
 * pointers and references, so they are built from the service outwards and taken down in the
 * opposite order. Building a DevCoreRig blocks until the start action has finished.
 */
#pragma once
// The runtime actions over the development core: a core service that starts VELDRACore (or
// the program named) directly, every call counted, and the actions rig over it with the core
// started.

#include "actions/actions_test_support.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"

namespace veldra::test {

// Adjacent literals are joined at compile time, so VELDRA_OUT_DIR must be defined by the build as
// a string literal.
inline const QString kDevCore = QStringLiteral(VELDRA_OUT_DIR "/VELDRACore");

class ActionsDirectResolver : public CoreLauncherResolver {
 public:
  explicit ActionsDirectResolver(QString corePath) : corePath_(std::move(corePath)) {}
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = std::make_shared<DirectCoreLauncher>(corePath_);
    co_return l;
  }

 private:
  QString corePath_;
};

// Counts the calls that reach the real core.
class CountingCore : public CoreHandlerInterface {
 public:
  // Holds a reference only: the service must outlive this object.
  explicit CountingCore(CoreService& inner) : inner_(inner) {}
  QMap<CoreMethod, int> counts;
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments,
                                 std::optional<Millis> timeout) override {
    // Counted before forwarding, so a call that fails or times out is counted too.
    ++counts[method];
    co_return co_await inner_.invokeMethod(method, std::move(arguments), timeout);
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return co_await inner_.start(); }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return co_await inner_.restart(); }
  QCoro::Task<CoreLifecycleResult> close() override { co_return co_await inner_.close(); }

 protected:
  // Connections are fetched through the service's own getConnections and do not pass through
  // invokeMethod above, so they need their own count.
  QCoro::Task<QList<TrackerInfo>> invokeConnections() override {
    ++counts[CoreMethod::connectionList];
    co_return co_await inner_.getConnections();
  }

 private:
  CoreService& inner_;
};

// Members are destroyed in reverse order, so events, which the service is given at construction,
// goes last.
struct DevCoreRig {
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<CountingCore> counting;
  std::unique_ptr<ActionsRig> rig;

  explicit DevCoreRig(const QString& corePath = kDevCore) {
    // The library stays initialised for the process, so only the first rig loads it.
    if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    // A random id gives each rig its own pipe.
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<ActionsDirectResolver>(corePath),
        [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
    // The spill folder is read with the same key the rig hands the core.
    auto keyHolder = std::make_shared<std::optional<QByteArray>>(QByteArray(32, '\x21'));
    auto spill = std::make_shared<SpilledResults>(QDir::tempPath(), [keyHolder] { return *keyHolder; });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    counting = std::make_unique<CountingCore>(*service);
    rig = std::make_unique<ActionsRig>(std::vector<Override>{}, counting.get());
    rig->c().notifier(versionProvider).setState(1);
    runSync(rig->c().notifier(coreActionProvider).startCore());
  }
  ~DevCoreRig() {
    // The rig goes first because its actions still call into the service. The close may throw, and
    // an exception leaving a destructor would end the test process.
    rig.reset();
    try {
      runSync(service->close());
    } catch (...) {
    }
  }
  // value() gives 0 for a method never called and adds no entry.
  int calls(CoreMethod m) const { return counting->counts.value(m); }
};

}  // namespace veldra::test
