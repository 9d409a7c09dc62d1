#pragma once
// Request and response calls over the transport binding: numbered requests, a pending map
// keyed by id, a time-out that stretches while the core keeps answering, spilled answers,
// error replies as CoreMethodException, and the core's event callbacks handed to the
// event manager.

#include <QHash>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/completion.h"
#include "core/core_events.h"
#include "core/core_method.h"
#include "core/spilled_results.h"
#include "core/transport.h"
#include "models/tracker_info.h"

namespace veldra {

class CoreRpcClient {
 public:
  static constexpr Millis kDefaultTimeout = Millis(180000);

  CoreRpcClient(DesktopCoreTransportBinding& binding, std::shared_ptr<const SpilledResults> spill,
                CoreEventManager* events = nullptr, Clock* clock = nullptr);
  ~CoreRpcClient();
  CoreRpcClient(const CoreRpcClient&) = delete;
  CoreRpcClient& operator=(const CoreRpcClient&) = delete;

  QCoro::Task<Json> invoke(Json arguments, CoreMethod method, Millis timeout = kDefaultTimeout);
  // The core's connection list as records; a spilled answer arrives already read.
  QCoro::Task<QList<TrackerInfo>> getConnections(Millis timeout = kDefaultTimeout);
  QCoro::Task<void> close();

  std::size_t pendingCount() const { return pending_.size(); }
  bool isClosed() const { return closed_; }

 private:
  using RecordsSlot = std::shared_ptr<std::shared_ptr<const QList<TrackerInfo>>>;
  struct Pending {
    Completion<Json> completion;
    CoreMethod method;
    RecordsSlot records;  // where a caller wants records decoded off the UI thread
  };
  QCoro::Task<Json> invokeFor(Json arguments, CoreMethod method, Millis timeout, RecordsSlot records);
  void onFrame(const QByteArray& frame);
  bool waitsForRecords() const;
  void onResponse(CoreMethodResponse response);
  void onCallback(const CoreMethodCall& call);
  void onTransportEvent(const DesktopTransportEvent& event);
  void failPending(const CoreMethodException& error);
  Clock& clock() const { return clock_ != nullptr ? *clock_ : appClock(); }

  DesktopCoreTransportBinding& binding_;
  std::shared_ptr<const SpilledResults> spill_;
  CoreEventManager* events_;
  Clock* clock_;
  QHash<QString, Pending> pending_;
  quint64 counter_ = 0;
  qint64 idleSince_ = 0;
  Subscription frames_;
  Subscription transportEvents_;
  bool closed_ = false;
  // Calls still waiting check it: the client may go while they wait.
  Lifetime lifetime_;
};

}  // namespace veldra
