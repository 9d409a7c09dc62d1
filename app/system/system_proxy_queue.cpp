#include "system/system_proxy_queue.h"

#include "base/common_print.h"

namespace veldra {

QCoro::Task<void> SystemProxyQueue::apply(ProxyState state) {
  Completion<> done = enqueue(std::move(state));
  co_await done.wait();
}

QCoro::Task<void> SystemProxyQueue::close() {
  closed_ = true;
  Completion<> done = enqueue(std::nullopt);
  co_await done.wait();
}

Completion<> SystemProxyQueue::enqueue(std::optional<ProxyState> state) {
  Completion<> previous = tail_;
  Completion<> done;
  tail_ = done;
  runStep(previous, done, std::move(state), lifetime_.watch());  // runs on; frees itself when done
  return done;
}

QCoro::Task<void> SystemProxyQueue::runStep(Completion<> previous, Completion<> done, std::optional<ProxyState> state,
                                            LifeWatch alive) {
  co_await previous.wait();
  if (alive) {
    try {
      if (state) {
        co_await applyStep(std::move(*state));
      } else {
        co_await stopStep();
      }
    } catch (...) {
      logWarning("update system proxy failed: " + compactError(std::current_exception()));
    }
  }
  done.complete();
}

QCoro::Task<void> SystemProxyQueue::applyStep(ProxyState state) {
  if (closed_) co_return;
  if (state.isStart && state.systemProxy) {
    // Set before the call: a refused start may still have changed part of the setting.
    applied_ = true;
    if (!co_await client_.startProxy(state.port, state.bassDomain)) logWarning(QStringLiteral("update system proxy failed"));
    co_return;
  }
  co_await stopStep();
}

QCoro::Task<void> SystemProxyQueue::stopStep() {
  if (!applied_) co_return;  // never touch a setting this process did not make
  if (co_await client_.stopProxy()) {
    applied_ = false;
  } else {
    logWarning(QStringLiteral("update system proxy failed"));
  }
}

QString proxyEnvCommand(qint64 port) {
#ifdef Q_OS_WIN
  return QStringLiteral("$env:all_proxy=\"http://127.0.0.1:%1\"").arg(port);
#else
  // A line the user's shell runs: POSIX shells take it as it is.
  return QStringLiteral("export all_proxy=http://127.0.0.1:%1").arg(port);
#endif
}

}  // namespace veldra
