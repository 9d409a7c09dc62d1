/*
 * Builds the core service from its parts and forwards calls to them. Method calls and connection
 * queries go to the RPC client, while start, restart and close go to the lifecycle, whose failures
 * are passed on as crash events. makeCoreService wires launchers, transport and spill store
 * together, and coreService keeps one such service for the process. The remembered key is shared
 * state behind a mutex.
 */
#include "core/core_service.h"

#include <mutex>

#include "base/app_path.h"
#include "base/common_print.h"
#include "base/ids.h"

namespace veldra {

CoreService::CoreService(std::unique_ptr<DesktopCoreLifecycle> lifecycle, std::shared_ptr<const SpilledResults> spill,
                         CoreEventManager& events, Clock* clock)
    : lifecycle_(std::move(lifecycle)), spill_(std::move(spill)) {
  // The client is built on the lifecycle's binding, so lifecycle_ has to be set first and must
  // outlive rpc_.
  rpc_ = std::make_unique<CoreRpcClient>(lifecycle_->binding(), spill_, &events, clock);
  CoreEventManager* manager = &events;
  // The handler holds the event manager and not this object, so the manager must live as long as
  // the subscription.
  failures_ = lifecycle_->failures().subscribe([manager](const DesktopCoreFailure& failure) {
    const QString text = failure.cause() ? compactError(failure.cause()) : QStringLiteral("core done");
    manager->sendEvent(CoreEvent{CoreEventType::crash, Json(text)});
  });
}

CoreService::~CoreService() {
  // Teardown runs from user to used: no failure is reported any more, then the client goes, and
  // last the lifecycle whose binding it was given.
  failures_.reset();
  rpc_.reset();
  lifecycle_.reset();
}

QCoro::Task<Json> CoreService::invokeMethod(CoreMethod method, std::optional<Json> arguments,
                                            std::optional<Millis> timeout) {
  // Absent arguments are sent as JSON null, and an absent timeout becomes the client's default.
  co_return co_await rpc_->invoke(arguments ? std::move(*arguments) : Json(nullptr), method,
                                  timeout.value_or(CoreRpcClient::kDefaultTimeout));
}

QCoro::Task<QList<TrackerInfo>> CoreService::invokeConnections() { co_return co_await rpc_->getConnections(); }

QCoro::Task<CoreLifecycleResult> CoreService::start() {
  const Completion<CoreLifecycleResult> result = lifecycle_->start();
  co_return co_await result.wait();
}

QCoro::Task<CoreLifecycleResult> CoreService::restart() {
  const Completion<CoreLifecycleResult> result = lifecycle_->restart();
  co_return co_await result.wait();
}

QCoro::Task<CoreLifecycleResult> CoreService::close() {
  // The first call stores its completion; a second call, during or after the close, waits on the
  // same one and does not run closeSequence again.
  if (!closing_) closing_ = Completion<CoreLifecycleResult>::from(closeSequence());
  const Completion<CoreLifecycleResult> closing = *closing_;
  co_return co_await closing.wait();
}

QCoro::Task<CoreLifecycleResult> CoreService::closeSequence() {
  const Completion<CoreLifecycleResult> lifecycleClose = lifecycle_->close();
  // The exception is kept for later because co_await is not allowed inside a catch handler.
  std::exception_ptr failure;
  CoreLifecycleResult result;
  try {
    result = co_await lifecycleClose.wait();
  } catch (...) {
    failure = std::current_exception();
  }
  // The RPC client and the failure subscription end also when the lifecycle's close failed.
  co_await rpc_->close();
  failures_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

std::unique_ptr<CoreService> makeCoreService(CoreServiceParts parts) {
  auto direct = std::make_shared<DirectCoreLauncher>(parts.corePath, parts.clock);
  auto helper = std::make_shared<HelperLauncher>(*parts.helper, isProcessAlive);
  HelperClient* client = parts.helper;
  auto resolver = std::make_shared<HelperLauncherResolver>(direct, helper, [client]() { return client->readiness(); });
  const QString address = parts.pipeAddress;
  Clock* clock = parts.clock;
  DesktopCoreLifecycle::Options options;
  options.clock = clock;
  auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
      resolver, [address, clock]() { return std::make_unique<IpcCoreTransport>(address, nativePipeBind(), clock); },
      options);
  auto spill = std::make_shared<SpilledResults>(parts.homeDir, parts.key);
  return std::make_unique<CoreService>(std::move(lifecycle), std::move(spill), *parts.events, clock);
}

namespace {
std::mutex coreKeyMutex;
std::optional<QByteArray>& coreKey() {
  static std::optional<QByteArray> key;
  return key;
}
}  // namespace

void rememberCoreKey(std::optional<QByteArray> key) {
  std::lock_guard lock(coreKeyMutex);
  coreKey() = std::move(key);
}

CoreService& coreService() {
  // If the initialiser throws, the static stays unset and the next call tries again. The released
  // pointer is not deleted at exit.
  static CoreService* service = [] {
    // The platform's data folder is known without waiting once the paths are set up.
    const Completion<QString> home = Completion<QString>::from(appPath().homeDirPath());
    if (!home.isDone()) throw StateError("The data folder is not resolved yet");
    CoreServiceParts parts;
    parts.corePath = appPath().corePath();
    parts.pipeAddress = windowsPipeName();
    parts.homeDir = home.get();
    parts.helper = &helperClient();
    parts.events = &coreEventManager();
    // The key is looked up whenever the provider is called, so one remembered after the service
    // was created is still found.
    parts.key = [] {
      std::lock_guard lock(coreKeyMutex);
      return coreKey();
    };
    return makeCoreService(std::move(parts)).release();
  }();
  return *service;
}

}  // namespace veldra
