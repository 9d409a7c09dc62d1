#pragma once
// Serialises every change of the operating system's proxy into one chain, remembers whether
// this process set it, and turns the close at exit into a last stop. Callers never see a
// failure: each one is logged and the chain goes on.

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "lifetime/lifetime.h"
#include "models/proxy_state.h"

namespace veldra {

// The proxy plug-in as the queue sees it.
class SystemProxyClient {
 public:
  virtual ~SystemProxyClient() = default;
  virtual QCoro::Task<bool> startProxy(qint64 port, QStringList bypassDomain) = 0;
  virtual QCoro::Task<bool> stopProxy() = 0;
};

class SystemProxyQueue {
 public:
  explicit SystemProxyQueue(SystemProxyClient& client) : client_(client) {}

  // Completes when the queued step has run; the state is the one given now.
  QCoro::Task<void> apply(ProxyState state);
  // Marks the queue closed at once and queues a last stop.
  QCoro::Task<void> close();

  bool applied() const { return applied_; }
  bool closed() const { return closed_; }

 private:
  Completion<> enqueue(std::optional<ProxyState> state);
  QCoro::Task<void> runStep(Completion<> previous, Completion<> done, std::optional<ProxyState> state,
                            LifeWatch alive);
  QCoro::Task<void> applyStep(ProxyState state);
  QCoro::Task<void> stopStep();

  SystemProxyClient& client_;
  Completion<> tail_ = Completion<>::ready();
  bool closed_ = false;
  bool applied_ = false;
  Lifetime lifetime_;
};

// The line that points the command-line tools of the user's shell at the mixed port
// (PowerShell on Windows, a POSIX shell elsewhere).
QString proxyEnvCommand(qint64 port);

}  // namespace veldra
