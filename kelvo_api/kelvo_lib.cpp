#include "kelvo_api/kelvo_lib.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMetaObject>
#include <QStringDecoder>

#include <atomic>
#include <mutex>
#include <new>
#include <type_traits>

#include "base/completion.h"

namespace kelvo {

namespace {

using abi::AnswerKind;

// The library's entry points, typed by their declarations in the ABI header.
using RefFn = decltype(&kelvo_ipc_server_incref);
static_assert(std::is_same_v<RefFn, decltype(&kelvo_ipc_server_decref)> &&
              std::is_same_v<RefFn, decltype(&kelvo_rope_bridge_incref)> &&
              std::is_same_v<RefFn, decltype(&kelvo_rope_bridge_decref)> &&
              std::is_same_v<RefFn, decltype(&kelvo_rope_upload_incref)> &&
              std::is_same_v<RefFn, decltype(&kelvo_rope_upload_decref)>);

struct Api {
  decltype(&kelvo_content_hash) contentHash;
  decltype(&kelvo_runtime_init) runtimeInit;
  decltype(&kelvo_buffer_alloc) bufferAlloc;
  decltype(&kelvo_buffer_free) bufferFree;
  decltype(&kelvo_call_sync) callSync;
  decltype(&kelvo_call_async) callAsync;
  RefFn incref[3];  // by KelvoHandleType
  RefFn decref[3];
};

// Symbol names of the per-handle functions, by KelvoHandleType.
constexpr const char* kIncrefSymbols[] = {"kelvo_ipc_server_incref", "kelvo_rope_bridge_incref",
                                          "kelvo_rope_upload_incref"};
constexpr const char* kDecrefSymbols[] = {"kelvo_ipc_server_decref", "kelvo_rope_bridge_decref",
                                          "kelvo_rope_upload_decref"};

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

void onPost(int64_t port, uint8_t* data, uint64_t len) {  // a kelvo_post_fn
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
  if (buf == nullptr) throw std::bad_alloc();
  if (!request.isEmpty()) std::memcpy(buf, request.constData(), size_t(request.size()));
  return buf;
}

const char* functionName(abi::Function function) {
  for (const auto& f : abi::kFunctions) {
    if (f.value == function) return f.name;
  }
  return "unknown";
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
  co_await initFrom(path);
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
  // Fills `slot` with the named symbol, typed as the slot (that is, as declared).
  auto resolve = [&]<typename Fn>(Fn& slot, const char* name) {
    QFunctionPointer f = lib->resolve(name);
    if (f == nullptr) {
      throw KelvoStateError(QStringLiteral("Symbol %1 not found (%2); the library was not loaded correctly: %3")
                                .arg(QLatin1String(name), lib->errorString(), absolutePath));
    }
    slot = reinterpret_cast<Fn>(f);
  };
  try {
    resolve(api->contentHash, "kelvo_content_hash");
    const qint32 hash = api->contentHash();
    if (hash != abi::kContentHash) {
      throw KelvoStateError(QStringLiteral("Content hash on the application side (%1) differs from the native "
                                           "library's (%2): the two sides are out of sync")
                                .arg(abi::kContentHash)
                                .arg(hash));
    }
    resolve(api->runtimeInit, "kelvo_runtime_init");
    resolve(api->bufferAlloc, "kelvo_buffer_alloc");
    resolve(api->bufferFree, "kelvo_buffer_free");
    resolve(api->callSync, "kelvo_call_sync");
    resolve(api->callAsync, "kelvo_call_async");
    for (int i = 0; i < 3; ++i) {
      resolve(api->incref[i], kIncrefSymbols[i]);
      resolve(api->decref[i], kDecrefSymbols[i]);
    }
  } catch (...) {
    lib->unload();
    delete lib;
    throw;
  }
  api->runtimeInit(&onPost);
  g_library = lib;
  g_api.store(api.release());
  co_await callAsync(abi::Function::initApp, QByteArray());
}

QByteArray KelvoLib::decodeAnswer(const QByteArray& answer, ErrorDecoder decodeError) {
  KelvoReader r(answer);
  const quint8 action = r.u8();
  switch (static_cast<AnswerKind>(action)) {
    case AnswerKind::success:
      return answer.mid(1);
    case AnswerKind::error:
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
    case AnswerKind::close:
      return {};
    case AnswerKind::panic:
      throw KelvoPanicException(r.text());
  }
  throw AppException(QStringLiteral("Unsupported message (action=%1)").arg(action));
}

std::exception_ptr KelvoLib::syncAbort(std::exception_ptr error, abi::Function function) {
  try {
    std::rethrow_exception(error);
  } catch (const KelvoTextError&) {
    return error;
  } catch (const KelvoPanicException&) {
    return error;
  } catch (const KelvoStateError&) {
    return error;
  } catch (const DisposedHandleException&) {
    return error;
  } catch (const EditorOpenError&) {
    return error;
  } catch (const std::exception& e) {
    return std::make_exception_ptr(KelvoPanicException(
        QStringLiteral("EXECUTE_SYNC_ABORT %1 (preparing %2)").arg(QString::fromUtf8(e.what()), QLatin1String(functionName(function)))));
  } catch (...) {
    return std::make_exception_ptr(KelvoPanicException(
        QStringLiteral("EXECUTE_SYNC_ABORT unknown error (preparing %1)").arg(QLatin1String(functionName(function)))));
  }
}

QByteArray KelvoLib::callSync(abi::Function function, const QByteArray& request, ErrorDecoder decodeError) {
  Api& a = api();
  uint8_t* buf = nullptr;
  try {
    buf = requestBuffer(request);
  } catch (...) {
    std::rethrow_exception(syncAbort(std::current_exception(), function));
  }
  const kelvo_answer ans = a.callSync(abi::number(function), buf, uint64_t(request.size()));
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

QCoro::Task<QByteArray> KelvoLib::callAsync(abi::Function function, QByteArray request, ErrorDecoder decodeError) {
  Api& a = api();
  veldra::Completion<QByteArray> done;
  const qint64 port = openPort([done](QByteArray answer) mutable { done.complete(std::move(answer)); }, true);
  a.callAsync(abi::number(function), port, requestBuffer(request), uint64_t(request.size()));
  const QByteArray answer = co_await done.wait();
  co_return decodeAnswer(answer, decodeError);
}

}  // namespace kelvo
