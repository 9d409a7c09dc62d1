#include "kelvo_api/kelvo_ipc.h"

#include <QSocketNotifier>

namespace kelvo {

namespace {

IpcEvent decodeEvent(KelvoReader& r) {
  IpcEvent e;
  e.kind = static_cast<IpcEventKind>(r.i32());
  if (r.boolean()) e.pid = r.u32();
  e.data = r.bytes();
  if (r.boolean()) e.error = r.text();
  return e;
}

// What one pump may read before the loop turns again.
constexpr qint64 kPumpBudget = 1 << 20;

// Disabled at once (the descriptor may close next), deleted once its signal has returned.
struct LaterDelete {
  void operator()(QSocketNotifier* n) const {
    n->setEnabled(false);
    n->deleteLater();
  }
};

}  // namespace

struct IpcServer::Polled {
  int fd = -1;
  std::unique_ptr<QSocketNotifier, LaterDelete> notifier;
  std::weak_ptr<KelvoStream<IpcEvent>> stream;
  bool ended = false;

  void end(KelvoStream<IpcEvent>::Entry last) {
    if (ended) return;
    ended = true;
    if (notifier) notifier->setEnabled(false);
    if (auto s = stream.lock()) s->push(std::move(last));
  }

  void pump(const KelvoHandle& handle) {
    if (ended) return;
    using abi::AnswerKind;
    QByteArray answer;
    try {
      KelvoWriter w;
      w.handle(handle.lend());
      w.position(kPumpBudget);
      answer = KelvoLib::callSync(abi::Function::ipcServerPump, w.out);
    } catch (const std::exception& e) {
      end({AnswerKind::error, std::nullopt, QString::fromUtf8(e.what())});
      return;
    }
    std::vector<IpcEvent> events;
    bool closed = false;
    try {
      KelvoReader r(answer);
      const qint32 n = r.i32();
      for (qint32 i = 0; i < n; ++i) events.push_back(decodeEvent(r));
      closed = r.boolean();
    } catch (const std::exception& e) {
      end({AnswerKind::error, std::nullopt, QString::fromUtf8(e.what())});
      return;
    }
    // A handler may close the server, or drop the stream, between two events.
    for (auto& e : events) {
      auto s = stream.lock();
      if (!s || ended) return;
      s->push({AnswerKind::success, std::move(e), {}});
    }
    if (closed) end({AnswerKind::close, std::nullopt, {}});
  }
};

QCoro::Task<IpcServer> IpcServer::bind(const QString& address) {
  KelvoWriter w;
  w.text(address);
#if defined(Q_OS_WIN)
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::ipcServerBind, w.out);
  KelvoReader r(answer);
  const quint64 address64 = r.handle();
  const qint32 hint = r.i32();
  co_return IpcServer(KelvoHandle(KelvoHandleType::ipcServer, address64, hint));
#else
  KelvoReader r(KelvoLib::callSync(abi::Function::ipcServerBindPolled, w.out));
  const quint64 address64 = r.handle();
  const qint32 hint = r.i32();
  auto polled = std::make_shared<Polled>();
  polled->fd = r.i32();
  co_return IpcServer(KelvoHandle(KelvoHandleType::ipcServer, address64, hint), std::move(polled));
#endif
}

std::shared_ptr<KelvoStream<IpcEvent>> IpcServer::events() {
  if (polled_) {
    if (handle_.isDisposed()) throw DisposedHandleException(QStringLiteral("IpcServer has been disposed"));
    auto stream = std::make_shared<KelvoStream<IpcEvent>>();
    polled_->stream = stream;
    if (!polled_->notifier && !polled_->ended) {
      polled_->notifier.reset(new QSocketNotifier(polled_->fd, QSocketNotifier::Read));
      // Held for the pump: a handler may drop the last copy of this server meanwhile.
      std::weak_ptr<Polled> weak = polled_;
      QObject::connect(polled_->notifier.get(), &QSocketNotifier::activated, [weak, handle = handle_] {
        if (const std::shared_ptr<Polled> p = weak.lock()) p->pump(handle);
      });
    }
    return stream;
  }
  const quint64 h = handle_.lend();
  return KelvoLib::stream<IpcEvent>(
      abi::Function::ipcServerEvents,
      [h](KelvoWriter& w, qint64 sink) {
        w.handle(h);
        w.sink(sink);
      },
      [](KelvoReader& r) { return decodeEvent(r); });
}

void IpcServer::send(const QByteArray& data) {
  KelvoWriter w;
  w.handle(handle_.lend());
  w.bytes(data);
  KelvoLib::callSync(abi::Function::ipcServerSend, w.out);
}

void IpcServer::dropClient() {
  KelvoWriter w;
  w.handle(handle_.lend());
  KelvoLib::callSync(abi::Function::ipcServerDropClient, w.out);
}

QCoro::Task<void> IpcServer::close() {
  KelvoWriter w;
  if (polled_) {
    // Nothing to join: closed here, after the notifier stops watching the descriptor.
    if (polled_->notifier) polled_->notifier->setEnabled(false);
    w.handle(handle_.lend());
    KelvoLib::callSync(abi::Function::ipcServerClose, w.out);
    polled_->end({abi::AnswerKind::close, std::nullopt, {}});
    co_return;
  }
  w.handle(handle_.lend());
  co_await KelvoLib::callAsync(abi::Function::ipcServerClose, w.out);
}

}  // namespace kelvo
