#include "kelvo_lib.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMetaObject>
#include <QStringDecoder>

#include <atomic>
#include <mutex>

#include "base/completion.h"

namespace kelvo {

namespace {

struct Answer {
  uint8_t* ptr;
  uint64_t len;
};
using PostFn = void (*)(int64_t, uint8_t*, uint64_t);

struct Api {
  int32_t (*contentHash)();
  void (*runtimeInit)(PostFn);
  uint8_t* (*bufferAlloc)(uint64_t);
  void (*bufferFree)(uint8_t*);
  Answer (*callSync)(int32_t, uint8_t*, uint64_t);
  void (*callAsync)(int32_t, int64_t, uint8_t*, uint64_t);
  void (*incref[3])(uint64_t);
  void (*decref[3])(uint64_t);
};

std::atomic<Api*> g_api{nullptr};
QLibrary* g_library = nullptr;

// Receiving ports live on the application's thread.
QHash<qint64, std::pair<std::function<void(QByteArray)>, bool>>& ports() {
  static QHash<qint64, std::pair<std::function<void(QByteArray)>, bool>> p;
  return p;
}
qint64 g_nextPort = 0;

void deliver(qint64 port, QByteArray data) {
  auto& p = ports();
  auto it = p.find(port);
  if (it == p.end()) return;
  auto handler = it->first;
  if (it->second) p.erase(it);
  handler(std::move(data));
}

// Posted answers wait in one queue; the application's thread is woken once per batch.
std::mutex g_postedMutex;
std::vector<std::pair<qint64, QByteArray>> g_posted;

void drainPosted() {
  std::vector<std::pair<qint64, QByteArray>> batch;
  {
    std::lock_guard lock(g_postedMutex);
    batch.swap(g_posted);
  }
  for (auto& [port, data] : batch) deliver(port, std::move(data));
}

void onPost(int64_t port, uint8_t* data, uint64_t len) {
  Api* api = g_api.load();
  QByteArray copy(reinterpret_cast<const char*>(data), qsizetype(len));
  if (api != nullptr) api->bufferFree(data);
  bool wake;
  {
    std::lock_guard lock(g_postedMutex);
    wake = g_posted.empty();
    g_posted.emplace_back(port, std::move(copy));
  }
  if (wake) QMetaObject::invokeMethod(QCoreApplication::instance(), &drainPosted, Qt::QueuedConnection);
}

Api& api() {
  Api* a = g_api.load();
  if (a == nullptr) throw KelvoStateError("The native bindings are not initialised");
  return *a;
}

uint8_t* requestBuffer(const QByteArray& request) {
  uint8_t* buf = api().bufferAlloc(uint64_t(request.size()));
  if (!request.isEmpty()) std::memcpy(buf, request.constData(), size_t(request.size()));
  return buf;
}

QString libraryFile() { return QStringLiteral(KELVO_LIBRARY_FILE); }

}  // namespace

QByteArray KelvoReader::bytes() {
  const qint32 n = i32();
  if (n < 0) throw KelvoPanicException("Negative length in a native answer");
  return QByteArray(take(n), n);
}

QString KelvoReader::text() {
  const QByteArray b = bytes();
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = decoder.decode(b);
  if (decoder.hasError()) throw KelvoPanicException("Malformed UTF-8 in a native answer");
  return s;
}

const char* KelvoReader::take(qsizetype n) {
  if (d_.size() - pos_ < n) throw KelvoPanicException("Truncated native answer");
  const char* p = d_.constData() + pos_;
  pos_ += n;
  return p;
}

KelvoHandle::KelvoHandle(KelvoHandleType type, quint64 address, qint32 sizeHint)
    : ref_(new Ref{type, address, sizeHint}), type_(type) {}

KelvoHandle::Ref::~Ref() {
  if (address != 0) {
    if (Api* a = g_api.load()) a->decref[int(type)](address);
  }
}

void KelvoHandle::dispose() {
  if (!ref_ || ref_->address == 0) return;
  if (Api* a = g_api.load()) a->decref[int(ref_->type)](ref_->address);
  ref_->address = 0;
}

quint64 KelvoHandle::lend() const {
  static const char* names[] = {"IpcServer", "RopeBridge", "RopeUpload"};
  if (isDisposed()) throw DisposedHandleException(QStringLiteral("%1 has been disposed").arg(names[int(type_)]));
  api().incref[int(ref_->type)](ref_->address);
  return ref_->address;
}

bool KelvoLib::isInitialized() { return g_api.load() != nullptr; }
bool isKelvoLibInitialized() { return KelvoLib::isInitialized(); }

QCoro::Task<void> KelvoLib::init() {
  const QString dev = QStringLiteral(KELVO_DEV_LIBRARY_DIR);
  QString path;
  if (!dev.isEmpty() && QFileInfo::exists(dev + "/" + libraryFile())) {
    path = dev + "/" + libraryFile();
  } else {
    path = QCoreApplication::applicationDirPath() + "/" + libraryFile();
  }
  auto aw29 = initFrom(path);
  co_await aw29;
}

QCoro::Task<void> KelvoLib::initFrom(const QString& absolutePath) {
  if (isInitialized()) throw KelvoStateError("The native bindings must not be initialised twice");
  if (!QFileInfo(absolutePath).isAbsolute()) throw KelvoStateError("The native library path must be absolute");
  auto* lib = new QLibrary(absolutePath);
  if (!lib->load()) {
    const QString error = lib->errorString();
    delete lib;
    throw KelvoStateError("Unable to load the native library: " + error);
  }
  auto api = std::make_unique<Api>();
  auto resolve = [&](const char* name) {
    auto f = lib->resolve(name);
    if (f == nullptr) {
      throw KelvoStateError(QStringLiteral("Symbol %1 not found (%2); the library was not loaded correctly: %3")
                                .arg(name, lib->errorString(), absolutePath));
    }
    return f;
  };
  try {
    api->contentHash = reinterpret_cast<int32_t (*)()>(resolve("kelvo_content_hash"));
    const qint32 hash = api->contentHash();
    if (hash != kKelvoContentHash) {
      throw KelvoStateError(QStringLiteral("Content hash on the application side (%1) differs from the native "
                                           "library's (%2): the two sides are out of sync")
                                .arg(kKelvoContentHash)
                                .arg(hash));
    }
    api->runtimeInit = reinterpret_cast<void (*)(PostFn)>(resolve("kelvo_runtime_init"));
    api->bufferAlloc = reinterpret_cast<uint8_t* (*)(uint64_t)>(resolve("kelvo_buffer_alloc"));
    api->bufferFree = reinterpret_cast<void (*)(uint8_t*)>(resolve("kelvo_buffer_free"));
    api->callSync = reinterpret_cast<Answer (*)(int32_t, uint8_t*, uint64_t)>(resolve("kelvo_call_sync"));
    api->callAsync = reinterpret_cast<void (*)(int32_t, int64_t, uint8_t*, uint64_t)>(resolve("kelvo_call_async"));
    const char* types[] = {"ipc_server", "rope_bridge", "rope_upload"};
    for (int i = 0; i < 3; ++i) {
      api->incref[i] = reinterpret_cast<void (*)(uint64_t)>(
          resolve(QStringLiteral("kelvo_%1_incref").arg(types[i]).toLatin1().constData()));
      api->decref[i] = reinterpret_cast<void (*)(uint64_t)>(
          resolve(QStringLiteral("kelvo_%1_decref").arg(types[i]).toLatin1().constData()));
    }
  } catch (...) {
    lib->unload();
    delete lib;
    throw;
  }
  api->runtimeInit(&onPost);
  g_library = lib;
  g_api.store(api.release());
  auto aw30 = callAsync(29, QByteArray());
  co_await aw30;
}

QByteArray KelvoLib::decodeAnswer(const QByteArray& answer, ErrorDecoder decodeError) {
  KelvoReader r(answer);
  const quint8 action = r.u8();
  switch (action) {
    case 0:
      return answer.mid(1);
    case 1:
      if (decodeError) std::rethrow_exception(decodeError(r));
      {
        QByteArray raw = answer.mid(1);
        try {
          throw KelvoTextError(r.text());
        } catch (const KelvoTextError&) {
          throw;
        } catch (...) {
          throw AppException("Native error answer: " + QString::fromLatin1(raw.toHex()));
        }
      }
    case 2:
      return {};
    case 3:
      throw KelvoPanicException(r.text());
    default:
      throw AppException(QStringLiteral("Unsupported message (action=%1)").arg(action));
  }
}

QByteArray KelvoLib::callSync(int function, const QByteArray& request, ErrorDecoder decodeError) {
  Api& a = api();
  uint8_t* buf = requestBuffer(request);
  Answer ans = a.callSync(function, buf, uint64_t(request.size()));
  QByteArray copy = QByteArray::fromRawData(reinterpret_cast<const char*>(ans.ptr), qsizetype(ans.len));
  struct Release {
    Api& a;
    uint8_t* p;
    ~Release() { a.bufferFree(p); }
  } release{a, ans.ptr};
  return decodeAnswer(QByteArray(copy.constData(), copy.size()), decodeError);
}

qint64 KelvoLib::openPort(std::function<void(QByteArray)> handler, bool oneShot) {
  const qint64 port = ++g_nextPort;
  ports().insert(port, {std::move(handler), oneShot});
  return port;
}

void KelvoLib::closePort(qint64 port) { ports().remove(port); }

QCoro::Task<QByteArray> KelvoLib::callAsync(int function, QByteArray request, ErrorDecoder decodeError) {
  Api& a = api();
  veldra::Completion<QByteArray> done;
  const qint64 port = openPort([done](QByteArray answer) mutable { done.complete(std::move(answer)); }, true);
  a.callAsync(function, port, requestBuffer(request), uint64_t(request.size()));
  auto aw31 = done.wait();
  const QByteArray answer = co_await aw31;
  co_return decodeAnswer(answer, decodeError);
}

}  // namespace kelvo
