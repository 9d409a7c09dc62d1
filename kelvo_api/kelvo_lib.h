#pragma once
// The application's one gateway to the native library: loading it by absolute path,
// checking its interface hash, typed calls (sync and async), result streams and counted
// handles on native objects.

#include <QByteArray>
#include <QString>

#include <cstring>
#include <deque>
#include <limits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/exceptions.h"

#include "native/kelvo_abi.h"

namespace kelvo {

using veldra::AppException;

// An error answered by the library as text.
class KelvoTextError : public AppException {
 public:
  using AppException::AppException;
};
class KelvoPanicException : public AppException {
 public:
  using AppException::AppException;
};
class KelvoStateError : public AppException {
 public:
  using AppException::AppException;
};
class DisposedHandleException : public AppException {
 public:
  using AppException::AppException;
};

enum class EditorOpenErrorKind { notFound, notUtf8, unreadable };
class EditorOpenError : public AppException {
 public:
  EditorOpenError(EditorOpenErrorKind kind, QString message) : AppException(std::move(message)), kind_(kind) {}
  EditorOpenErrorKind kind() const { return kind_; }

 private:
  EditorOpenErrorKind kind_;
};

// Little-endian request writer and answer reader.
class KelvoWriter {
 public:
  QByteArray out;
  void u8(quint8 v) { out.append(char(v)); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void u32(quint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); }
  void i32(qint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); }
  void position(qint64 v) {
    const quint64 u = v < 0 ? 0 : quint64(v);
    out.append(reinterpret_cast<const char*>(&u), 8);
  }
  void handle(quint64 v) { out.append(reinterpret_cast<const char*>(&v), 8); }
  void bytes(const QByteArray& b) {
    u32(quint32(b.size()));
    out.append(b);
  }
  void text(const QString& t) { bytes(t.toUtf8()); }
  void sink(qint64 port) { text(QString::number(port)); }
};

class KelvoReader {
 public:
  explicit KelvoReader(QByteArray data) : d_(std::move(data)) {}
  quint8 u8() { return quint8(*take(1)); }
  bool boolean() { return u8() != 0; }
  quint32 u32() { quint32 v; std::memcpy(&v, take(4), 4); return v; }
  qint32 i32() { qint32 v; std::memcpy(&v, take(4), 4); return v; }
  qint64 position() {
    quint64 v;
    std::memcpy(&v, take(8), 8);
    return v > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(v);
  }
  quint64 handle() { quint64 v; std::memcpy(&v, take(8), 8); return v; }
  QByteArray bytes();
  QString text();  // rejects malformed UTF-8

 private:
  const char* take(qsizetype n);
  QByteArray d_;
  qsizetype pos_ = 0;
};

enum class KelvoHandleType { ipcServer, ropeBridge, ropeUpload };

// One counted reference on a native object; released when the last copy goes or on dispose.
class KelvoHandle {
 public:
  KelvoHandle() = default;
  KelvoHandle(KelvoHandleType type, quint64 address, qint32 sizeHint);
  bool isDisposed() const { return !ref_ || ref_->address == 0; }
  void dispose();
  // Adds a reference for the callee and returns the address; throws when disposed.
  quint64 lend() const;
  qint32 sizeHint() const { return ref_ ? ref_->sizeHint : 0; }

 private:
  struct Ref {
    KelvoHandleType type;
    quint64 address;
    qint32 sizeHint;
    ~Ref();
  };
  std::shared_ptr<Ref> ref_;
  KelvoHandleType type_ = KelvoHandleType::ropeBridge;
};

// Items posted before anybody listens are kept for the first listener.
template <typename T>
class KelvoStream {
 public:
  void listen(std::function<void(const T&)> onItem, std::function<void(const QString&)> onError,
              std::function<void()> onEnd) {
    onItem_ = std::move(onItem);
    onError_ = std::move(onError);
    onEnd_ = std::move(onEnd);
    auto buffered = std::move(buffer_);
    buffer_.clear();
    for (auto& e : buffered) deliver(std::move(e));
  }
  void cancel() {
    onItem_ = nullptr;
    onError_ = nullptr;
    onEnd_ = nullptr;
    cancelled_ = true;
  }
  struct Entry {
    abi::AnswerKind kind;  // success carries an item; error and close end the stream
    std::optional<T> item;
    QString error;
  };
  void push(Entry e) {
    if (cancelled_) return;
    if (!onItem_) {
      buffer_.push_back(std::move(e));
      return;
    }
    deliver(std::move(e));
  }
  bool ended() const { return ended_; }

 private:
  void deliver(Entry e) {
    if (ended_) return;
    if (e.kind == abi::AnswerKind::success) {
      if (onItem_) onItem_(*e.item);
    } else if (e.kind == abi::AnswerKind::error) {
      ended_ = true;
      if (onError_) onError_(e.error);
    } else {
      ended_ = true;
      if (onEnd_) onEnd_();
    }
  }
  std::function<void(const T&)> onItem_;
  std::function<void(const QString&)> onError_;
  std::function<void()> onEnd_;
  std::deque<Entry> buffer_;
  bool ended_ = false;
  bool cancelled_ = false;
};

class KelvoLib {
 public:
  // Loads the library from the program's folder (or the development folder set at build
  // time), checks its interface hash and starts it. A second call fails.
  static QCoro::Task<void> init();
  // Same, from an explicit absolute path (tests).
  static QCoro::Task<void> initFrom(const QString& absolutePath);
  static bool isInitialized();

  // Raw calls: the request bytes in, the answer's value bytes out (after the action byte).
  // Error answers are decoded by `decodeError` (text when null).
  using ErrorDecoder = std::function<std::exception_ptr(KelvoReader&)>;
  static QByteArray callSync(abi::Function function, const QByteArray& request, ErrorDecoder decodeError = nullptr);
  static QCoro::Task<QByteArray> callAsync(abi::Function function, QByteArray request,
                                           ErrorDecoder decodeError = nullptr);
  // Starts a stream call; the sink port's items are decoded by `decode`.
  template <typename T>
  static std::shared_ptr<KelvoStream<T>> stream(abi::Function function,
                                                std::function<void(KelvoWriter&, qint64 sink)> fill,
                                                std::function<T(KelvoReader&)> decode);

  // Decodes one answer (exposed for tests).
  static QByteArray decodeAnswer(const QByteArray& answer, ErrorDecoder decodeError);
  // What a failure while a synchronous call is being prepared becomes: the bindings' typed
  // errors stay as they are, anything else is a panic "EXECUTE_SYNC_ABORT " + the error and
  // the operation's name (exposed for tests).
  static std::exception_ptr syncAbort(std::exception_ptr error, abi::Function function);

 private:
  static qint64 openPort(std::function<void(QByteArray)> handler, bool oneShot);
  static void closePort(qint64 port);
  friend class KelvoHandle;
};

bool isKelvoLibInitialized();

template <typename T>
std::shared_ptr<KelvoStream<T>> KelvoLib::stream(abi::Function function, std::function<void(KelvoWriter&, qint64)> fill,
                                                 std::function<T(KelvoReader&)> decode) {
  if (!isInitialized()) throw KelvoStateError("The native bindings are not initialised");
  auto stream = std::make_shared<KelvoStream<T>>();
  std::weak_ptr<KelvoStream<T>> weak = stream;
  auto port = std::make_shared<qint64>(0);
  *port = openPort(
      [weak, decode, port](QByteArray answer) {
        auto s = weak.lock();
        using abi::AnswerKind;
        typename KelvoStream<T>::Entry e{AnswerKind::close, std::nullopt, {}};
        try {
          KelvoReader r(answer);
          const quint8 action = r.u8();
          if (action == abi::number(AnswerKind::success)) {
            e = {AnswerKind::success, decode(r), {}};
          } else if (action == abi::number(AnswerKind::error)) {
            e = {AnswerKind::error, std::nullopt, r.text()};
          } else if (action != abi::number(AnswerKind::close)) {
            e = {AnswerKind::error, std::nullopt, QStringLiteral("Unsupported message (action=%1)").arg(action)};
          }
        } catch (const std::exception& ex) {
          e = {AnswerKind::error, std::nullopt, QString::fromUtf8(ex.what())};
        }
        if (e.kind != AnswerKind::success) closePort(*port);
        if (s) s->push(std::move(e));
      },
      false);
  KelvoWriter w;
  fill(w, *port);
  [](abi::Function fn, QByteArray req) -> QCoro::Task<void> {
    try {
      co_await callAsync(fn, std::move(req));
    } catch (...) {
    }
  }(function, w.out);
  return stream;
}

}  // namespace kelvo
