#include "ipc_server.h"

// The platform-independent half of the pipe server: events that arrive before a sink is
// set are kept and handed over in order.

namespace kelvo::native {

IpcServer::~IpcServer() { close(); }

void IpcServer::setSink(Sink sink) {
  std::vector<IpcEvent> early;
  bool ended;
  {
    std::lock_guard lock(sinkMutex_);
    sink_ = sink;
    early.swap(early_);
    ended = ended_;
  }
  for (auto& e : early) sink(&e);
  if (ended) sink(nullptr);
}

void IpcServer::emit(IpcEvent event) {
  std::unique_lock lock(sinkMutex_);
  if (!sink_) {
    early_.push_back(std::move(event));
    return;
  }
  auto sink = sink_;
  lock.unlock();
  sink(&event);
}

}  // namespace kelvo::native
