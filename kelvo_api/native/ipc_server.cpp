#include "kelvo_api/native/ipc_server.h"

// The platform-independent half of the pipe server: events that arrive before a sink is
// set are kept and handed over in order.

namespace kelvo::native {

IpcServer::~IpcServer() { close(); }

// Deliveries happen under the lock: a new event must not overtake the early ones still
// being handed to a sink that was just set.
void IpcServer::setSink(Sink sink) {
  std::lock_guard lock(sinkMutex_);
  sink_ = sink;
  for (auto& e : early_) sink(&e);
  early_.clear();
  if (ended_) sink(nullptr);
}

void IpcServer::emit(IpcEvent event) {
  std::lock_guard lock(sinkMutex_);
  if (!sink_) {
    early_.push_back(std::move(event));
    return;
  }
  sink_(&event);
}

}  // namespace kelvo::native
