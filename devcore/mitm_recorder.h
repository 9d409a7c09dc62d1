#pragma once
// The HTTP exchanges the core records while capture is on ("mitm-capture" in the set-up
// options). This core does not intercept TLS: it records the plain-HTTP requests that pass
// its mixed port as a forward proxy; CONNECT tunnels and SOCKS5 stay opaque.

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core_error.h"

namespace veldra::devcore {

// One direction of an HTTP/1.x connection, cut into messages.
class HttpStream {
 public:
  struct Message {
    QByteArray startLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 bodySize = 0;
    bool truncated = false;
    QByteArray header(const QByteArray& name) const;
  };
  struct Events {
    std::function<void(const Message& head)> head;        // the head has arrived
    std::function<void(const Message& message)> message;  // head and body are complete
  };
  HttpStream(bool response, qint64 bodyLimit) : response_(response), bodyLimit_(bodyLimit) {}
  // Responses to HEAD carry no body: the request side tells the response side.
  void expectNoBody() { noBodyQueue_.push_back(true); }
  void expectBody() { noBodyQueue_.push_back(false); }
  void feed(const QByteArray& bytes, const Events& events);
  // The connection ended: a body read until the close is complete now.
  void close(const Events& events);
  bool broken() const { return broken_; }

 private:
  enum class State { head, fixed, chunkSize, chunkData, chunkEnd, trailers, untilClose };
  void startBody(const Events& events);
  void take(const QByteArray& bytes);
  void complete(const Events& events);

  bool response_;
  qint64 bodyLimit_;
  State state_ = State::head;
  QByteArray buffer_;
  Message current_;
  qint64 remaining_ = 0;
  bool broken_ = false;
  std::deque<bool> noBodyQueue_;
};

class MitmRecorder {
 public:
  explicit MitmRecorder(qint64 bodyLimit = 4 << 20, int maxExchanges = 2000)
      : bodyLimit_(bodyLimit), maxExchanges_(maxExchanges) {}
  // Switching capture on clears what was recorded; `since` is then that moment.
  void setCapturing(bool on);
  bool capturing() const { return capturing_; }
  // Bytes of a plain-HTTP connection of the mixed port: client to server when `upstream`;
  // `first` marks the connection's first request.
  void feed(const QString& connection, bool upstream, const QByteArray& bytes, bool first = false);
  void closed(const QString& connection);
  // Whether the connection's exchanges are recorded (the connection list marks it "mitm").
  bool intercepted(const QString& connection) const { return intercepted_.contains(connection); }

  // "mitm.exchanges": the exchanges of one connection; `open` says whether it still runs.
  Json list(const QString& connection, bool open) const;
  // "mitm.exchange" and "mitm.body": nothing when no such exchange is held.
  std::optional<Json> exchange(qint64 id) const;
  std::optional<Json> body(qint64 id, bool response) const;

 private:
  struct Exchange {
    qint64 id = 0;
    QString connection;
    QDateTime start;
    QElapsedTimer clock;
    bool pending = true;
    qint64 duration = 0;
    qint64 ttfb = 0;
    QString method;
    QString url;
    QString proto;
    qint64 status = 0;
    QString error;
    HttpStream::Message request;
    HttpStream::Message response;
    Json summary() const;
  };
  struct Connection {
    std::unique_ptr<HttpStream> up;
    std::unique_ptr<HttpStream> down;
    std::deque<qint64> awaiting;  // exchanges waiting for their response, in order
  };
  Exchange* byId(qint64 id);
  const Exchange* byId(qint64 id) const;
  void trim();
  static constexpr qint64 kMaxHeldBytes = qint64(64) << 20;

  qint64 bodyLimit_;
  int maxExchanges_;
  bool capturing_ = false;
  std::optional<QDateTime> since_;
  qint64 nextId_ = 0;
  std::deque<Exchange> exchanges_;
  QHash<QString, std::shared_ptr<Connection>> connections_;
  QSet<QString> intercepted_;
};

}  // namespace veldra::devcore
