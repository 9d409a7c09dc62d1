#pragma once
// The desktop implementation of the typed core API: it owns the core process's lifecycle
// and sends every call through the RPC client; each lifecycle failure becomes a "crash"
// core event.

#include <memory>
#include <optional>

#include "core/core_events.h"
#include "core/core_handler.h"
#include "core/core_lifecycle.h"
#include "core/core_rpc_client.h"
#include "core/spilled_results.h"

namespace veldra {

class CoreService : public CoreHandlerInterface {
 public:
  CoreService(std::unique_ptr<DesktopCoreLifecycle> lifecycle, std::shared_ptr<const SpilledResults> spill,
              CoreEventManager& events, Clock* clock = nullptr);
  ~CoreService() override;

  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments = std::nullopt,
                                 std::optional<Millis> timeout = std::nullopt) override;
  QCoro::Task<CoreLifecycleResult> start() override;
  QCoro::Task<CoreLifecycleResult> restart() override;
  // Once: later calls share the first one's outcome.
  QCoro::Task<CoreLifecycleResult> close() override;

  DesktopCoreLifecycle& lifecycle() { return *lifecycle_; }
  CoreRpcClient& rpc() { return *rpc_; }
  std::shared_ptr<const SpilledResults> spill() const { return spill_; }

 protected:
  QCoro::Task<QList<TrackerInfo>> invokeConnections() override;

 private:
  QCoro::Task<CoreLifecycleResult> closeSequence();

  std::unique_ptr<DesktopCoreLifecycle> lifecycle_;
  std::shared_ptr<const SpilledResults> spill_;
  std::unique_ptr<CoreRpcClient> rpc_;
  Subscription failures_;
  std::optional<Completion<CoreLifecycleResult>> closing_;
};

// The core service of this process's installation: the core beside the program, the
// helper client, the process-wide pipe address; created on first use, nothing started.
struct CoreServiceParts {
  QString corePath;
  QString pipeAddress;
  QString homeDir;
  HelperClient* helper = nullptr;
  CoreEventManager* events = nullptr;
  // The local configuration key as the core holds it (spilled answers may be sealed).
  SpilledResults::KeyProvider key;
  Clock* clock = nullptr;
};
std::unique_ptr<CoreService> makeCoreService(CoreServiceParts parts);

CoreService& coreService();
// The key the core was initialised with, for reading sealed spilled answers.
void rememberCoreKey(std::optional<QByteArray> key);

}  // namespace veldra
