#pragma once
// The loopback server: binds 127.0.0.1 on a system-chosen port, publishes the port,
// admits only connections whose client runs under the owner's account (checked before any
// byte is read) and serves the HTTP API on them. Every read has a time-out and the drain
// at shutdown has a time limit.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "service/hub/managed_core.h"
#include "service/peer/owner_check.h"
#include "service/port_publication.h"
#include "service/shutdown_signal.h"

namespace veldra::helper {

struct ServerOptions {
  std::string ownerSid;
  std::function<bool(const TcpEndpoint& peer, const TcpEndpoint& local, const std::string& ownerSid)> peerCheck =
      checkPeerOwner;
  std::chrono::milliseconds readTimeout{10000};
  std::chrono::milliseconds drainLimit{5000};
  unsigned ioThreads = 0;  // 0: one per logical processor
  unsigned blockingThreads = 8;
};

class HelperServer {
 public:
  HelperServer(ServerOptions options, ManagedCoreHub& hub, PortPublisher& publisher, ServiceStatusSink& status);
  ~HelperServer();
  HelperServer(const HelperServer&) = delete;
  HelperServer& operator=(const HelperServer&) = delete;

  // Bind, read the port, publish it, report running, accept. Throws HelperError with the
  // texts "bind helper server: ...", "read helper server port: ...", "publish helper server
  // port: ...", "report helper service running" (cause attached).
  void start();
  uint16_t port() const;
  // Stop pending, stop accepting, drain (bounded), remove the port, end the managed core.
  void shutdown();
  // Admitted connections still open (tests).
  size_t openConnections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs the server until the signal is set, then shuts it down. Throws HelperError when it
// cannot start serving.
void serveHelperApi(const ServerOptions& options, ManagedCoreHub& hub, PortPublisher& publisher,
                    ServiceStatusSink& status, ShutdownSignal& signal);

}  // namespace veldra::helper
