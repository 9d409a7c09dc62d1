#include "kelvo_api/kelvo_ipc.h"

namespace kelvo {

QCoro::Task<IpcServer> IpcServer::bind(const QString& address) {
  KelvoWriter w;
  w.text(address);
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::ipcServerBind, w.out);
  KelvoReader r(answer);
  const quint64 address64 = r.handle();
  const qint32 hint = r.i32();
  co_return IpcServer(KelvoHandle(KelvoHandleType::ipcServer, address64, hint));
}

std::shared_ptr<KelvoStream<IpcEvent>> IpcServer::events() {
  const quint64 h = handle_.lend();
  return KelvoLib::stream<IpcEvent>(
      abi::Function::ipcServerEvents,
      [h](KelvoWriter& w, qint64 sink) {
        w.handle(h);
        w.sink(sink);
      },
      [](KelvoReader& r) {
        IpcEvent e;
        e.kind = static_cast<IpcEventKind>(r.i32());
        if (r.boolean()) e.pid = r.u32();
        e.data = r.bytes();
        if (r.boolean()) e.error = r.text();
        return e;
      });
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
  w.handle(handle_.lend());
  co_await KelvoLib::callAsync(abi::Function::ipcServerClose, w.out);
}

}  // namespace kelvo
