/*
 * Cuts the bytes of plain-HTTP connections into messages and keeps them as exchanges that can be
 * read back as JSON. A recorded connection has two HttpStreams, one per direction; a request's
 * head creates an Exchange, and the response's events fill it in. Answers are matched to requests
 * by order through the ids in awaiting. trim may drop an exchange whose id still waits there, so
 * the handlers look it up by id and skip it when it is gone. closed settles whatever is left
 * unanswered.
 */
#include "mitm_recorder.h"

#include <QUrl>

namespace veldra::devcore {

namespace {

QByteArray headerOf(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

// Values are grouped under the name as it was spelled: two "Set-Cookie" lines give one array of
// two values, while "set-cookie" would get an array of its own.
Json headersJson(const QList<QPair<QByteArray, QByteArray>>& headers) {
  Json out = Json::object();
  for (const auto& [key, value] : headers) {
    const std::string name = key.toStdString();
    if (!out.contains(name)) out[name] = Json::array();
    out[name].push_back(value.toStdString());
  }
  return out;
}

std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

}  // namespace

QByteArray HttpStream::Message::header(const QByteArray& name) const { return headerOf(headers, name); }

// bodySize counts the bytes that passed, body keeps them up to bodyLimit_. With a limit of 10 and
// 8 bytes held, 5 more bytes add 2 to body, bring bodySize to 13 and set truncated.
void HttpStream::take(const QByteArray& bytes) {
  current_.bodySize += bytes.size();
  const qint64 room = bodyLimit_ - current_.body.size();
  if (room <= 0) {
    // A body that ends exactly at the limit is whole, so an empty piece does not mark it as cut.
    if (!bytes.isEmpty()) current_.truncated = true;
    return;
  }
  current_.body += bytes.left(room);
  if (bytes.size() > room) current_.truncated = true;
}

// The event sees current_ before it is reset. Going back to State::head lets feed go on with a
// next message already waiting in buffer_.
void HttpStream::complete(const Events& events) {
  if (events.message) events.message(current_);
  current_ = Message();
  state_ = State::head;
}

// Decides from the parsed head where the body ends. The order matters: answers without a body
// first, then chunked, which overrides a Content-Length, then the length, and last the close of
// the connection.
void HttpStream::startBody(const Events& events) {
  bool noBody = false;
  if (response_) {
    if (!noBodyQueue_.empty()) {
      // The flag is just read here, not removed: after a "100 Continue" the final answer to the
      // same request still needs it.
      noBody = noBodyQueue_.front();
    }
    const int status = current_.startLine.split(' ').value(1).toInt();
    if (status >= 100 && status < 200) {
      // An interim answer: the final one for the same request follows.
      current_ = Message();
      state_ = State::head;
      return;
    }
    // One entry goes per final answer, which keeps the queue in step with the requests.
    if (!noBodyQueue_.empty()) noBodyQueue_.pop_front();
    noBody = noBody || status == 204 || status == 304;
  }
  if (events.head) events.head(current_);
  if (noBody) {
    complete(events);
    return;
  }
  if (current_.header("Transfer-Encoding").toLower().contains("chunked")) {
    state_ = State::chunkSize;
    return;
  }
  const QByteArray length = current_.header("Content-Length");
  if (!length.isEmpty()) {
    bool ok = false;
    remaining_ = length.trimmed().toLongLong(&ok);
    // Without a usable length the start of the next message cannot be found, so the stream gives
    // up for good.
    if (!ok || remaining_ < 0) {
      broken_ = true;
      return;
    }
    // An empty body must complete here, because State::fixed waits for at least one byte.
    if (remaining_ == 0) {
      complete(events);
      return;
    }
    state_ = State::fixed;
    return;
  }
  // With neither length nor chunks, a response runs until the connection closes, while a request
  // has no body.
  if (response_) {
    state_ = State::untilClose;
  } else {
    complete(events);
  }
}

// Bytes may be split anywhere. Each pass takes one whole element from buffer_ or returns and
// leaves the rest for the next call, so one call can finish several messages or none.
void HttpStream::feed(const QByteArray& bytes, const Events& events) {
  if (broken_) return;
  buffer_ += bytes;
  for (;;) {
    if (broken_) return;
    switch (state_) {
      case State::head: {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) {
          // A head that has not ended after 256 KiB breaks the stream, which bounds buffer_.
          if (buffer_.size() > 256 * 1024) broken_ = true;
          return;
        }
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        buffer_.remove(0, end + 4);
        current_ = Message();
        current_.startLine = lines.value(0).trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
          const QByteArray line = lines[i].trimmed();
          const qsizetype colon = line.indexOf(':');
          // Lines without a colon, or with nothing before it, are skipped.
          if (colon <= 0) continue;
          current_.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        startBody(events);
        break;
      }
      case State::fixed: {
        if (buffer_.isEmpty()) return;
        // Bytes past the body stay in the buffer: with 5 remaining and 8 buffered, 3 are left for
        // the next head.
        const QByteArray part = buffer_.left(remaining_);
        buffer_.remove(0, part.size());
        take(part);
        remaining_ -= part.size();
        if (remaining_ == 0) complete(events);
        break;
      }
      case State::chunkSize: {
        const qsizetype end = buffer_.indexOf("\r\n");
        if (end < 0) return;
        // Chunk extensions are cut off and the size is hexadecimal: "1a;x=y" gives 26.
        const QByteArray line = buffer_.left(end).split(';').value(0).trimmed();
        buffer_.remove(0, end + 2);
        bool ok = false;
        remaining_ = line.toLongLong(&ok, 16);
        if (!ok || remaining_ < 0) {
          broken_ = true;
          return;
        }
        // The chunk of size 0 is the last one; trailer lines may follow it.
        state_ = remaining_ == 0 ? State::trailers : State::chunkData;
        break;
      }
      case State::chunkData: {
        if (buffer_.isEmpty()) return;
        const QByteArray part = buffer_.left(remaining_);
        buffer_.remove(0, part.size());
        take(part);
        remaining_ -= part.size();
        if (remaining_ == 0) state_ = State::chunkEnd;
        break;
      }
      case State::chunkEnd: {
        if (buffer_.size() < 2) return;
        // Drops the line break after the chunk's data, which is not part of the body.
        buffer_.remove(0, 2);
        state_ = State::chunkSize;
        break;
      }
      case State::trailers: {
        const qsizetype end = buffer_.indexOf("\r\n");
        if (end < 0) return;
        buffer_.remove(0, end + 2);
        // Trailer lines are discarded one by one; the empty line ends the message.
        if (end == 0) complete(events);
        break;
      }
      case State::untilClose:
        take(buffer_);
        buffer_.clear();
        return;
    }
  }
}

// In the other states an unfinished message raises no event; MitmRecorder::closed marks its
// exchange with an error instead.
void HttpStream::close(const Events& events) {
  if (state_ == State::untilClose && !broken_) complete(events);
}

Json MitmRecorder::Exchange::summary() const {
  Json j = Json::object();
  j["id"] = id;
  j["start"] = iso(start);
  j["pending"] = pending;
  // Stays 0 while the exchange is pending; exchange() reports the running time instead.
  j["duration"] = duration;
  j["method"] = s(method);
  j["url"] = s(url);
  j["status"] = status;
  j["request-size"] = request.bodySize;
  j["response-size"] = response.bodySize;
  j["error"] = s(error);
  return j;
}

// Clearing happens on the change from off to on, so a repeated "on" keeps the records, and
// switching off leaves them readable. nextId_ is not reset, so an id from an earlier capture
// cannot come to mean a new exchange.
void MitmRecorder::setCapturing(bool on) {
  if (on && !capturing_) {
    exchanges_.clear();
    connections_.clear();
    intercepted_.clear();
    since_ = QDateTime::currentDateTimeUtc();
  }
  capturing_ = on;
}

// The pointer is good until trim or setCapturing drops the exchange: look it up anew rather than
// keep it.
MitmRecorder::Exchange* MitmRecorder::byId(qint64 id) {
  for (auto& x : exchanges_) {
    if (x.id == id) return &x;
  }
  return nullptr;
}

const MitmRecorder::Exchange* MitmRecorder::byId(qint64 id) const {
  return const_cast<MitmRecorder*>(this)->byId(id);
}

void MitmRecorder::trim() {
  // Bounded by count and by the bodies held: the oldest exchanges go first.
  qint64 held = 0;
  for (const auto& x : exchanges_) held += x.request.body.size() + x.response.body.size();
  // For example, bodies of 40, 20 and 10 MiB make 70, above the 64 MiB bound; the first goes and
  // 30 MiB stay.
  while (!exchanges_.empty() && (int(exchanges_.size()) > maxExchanges_ || held > kMaxHeldBytes)) {
    held -= exchanges_.front().request.body.size() + exchanges_.front().response.body.size();
    exchanges_.pop_front();
  }
}

void MitmRecorder::feed(const QString& connection, bool upstream, const QByteArray& bytes, bool first) {
  // Only connections seen from their first byte while capturing are parsed; after capture
  // is switched off, answers to requests already recorded are still taken.
  if (first && capturing_) {
    auto c = std::make_shared<Connection>();
    c->up = std::make_unique<HttpStream>(false, bodyLimit_);
    c->down = std::make_unique<HttpStream>(true, bodyLimit_);
    connections_.insert(connection, c);
    intercepted_.insert(connection);
  }
  const auto found = connections_.find(connection);
  if (found == connections_.end()) return;
  // This copy keeps the streams alive while their events run. The events capture it too, but they
  // live just for this call, so no ownership cycle forms.
  const std::shared_ptr<Connection> c = found.value();
  if (upstream && !capturing_) return;
  if (upstream) {
    HttpStream::Events events;
    events.head = [this, c, connection](const HttpStream::Message& head) {
      const QList<QByteArray> parts = head.startLine.split(' ');
      Exchange x;
      x.id = ++nextId_;
      x.connection = connection;
      x.start = QDateTime::currentDateTimeUtc();
      x.clock.start();
      x.method = QString::fromLatin1(parts.value(0));
      const QString target = QString::fromLatin1(parts.value(1));
      x.url = target.startsWith("http://") ? target
                                            : QStringLiteral("http://") + QString::fromLatin1(head.header("Host")) + target;
      x.proto = QString::fromLatin1(parts.value(2));
      x.request = head;
      // The response stream must learn this before the answer arrives. Every request adds one
      // entry, in order, or later answers would be read with the wrong flag.
      if (x.method == "HEAD") {
        c->down->expectNoBody();
      } else {
        c->down->expectBody();
      }
      c->awaiting.push_back(x.id);
      exchanges_.push_back(std::move(x));
      trim();
    };
    events.message = [this, c](const HttpStream::Message& message) {
      // The request just completed is the newest one of the connection.
      if (c->awaiting.empty()) return;
      // Replaces the copy of the bare head with the request including its body.
      if (Exchange* x = byId(c->awaiting.back())) x->request = message;
      trim();
    };
    c->up->feed(bytes, events);
  } else {
    HttpStream::Events events;
    events.head = [this, c](const HttpStream::Message& head) {
      if (c->awaiting.empty()) return;
      // HTTP/1.1 answers come in the order of the requests, so this one belongs to the oldest id
      // waiting.
      if (Exchange* x = byId(c->awaiting.front())) {
        x->ttfb = x->clock.elapsed();
        x->status = head.startLine.split(' ').value(1).toLongLong();
        x->response = head;
      }
    };
    events.message = [this, c](const HttpStream::Message& message) {
      if (c->awaiting.empty()) return;
      const qint64 id = c->awaiting.front();
      // The id leaves the queue even if its exchange was trimmed, or the next answer would be
      // matched to the wrong request.
      c->awaiting.pop_front();
      if (Exchange* x = byId(id)) {
        x->response = message;
        x->pending = false;
        x->duration = x->clock.elapsed();
      }
      trim();
    };
    c->down->feed(bytes, events);
  }
}

void MitmRecorder::closed(const QString& connection) {
  auto it = connections_.find(connection);
  if (it == connections_.end()) return;
  const std::shared_ptr<Connection> c = it.value();
  // intercepted_ keeps the id, so a closed connection still counts as recorded.
  connections_.erase(it);
  HttpStream::Events events;
  // Needed for a response that ends with the connection: close() completes it, and it must leave
  // awaiting before the loop below marks the rest as failed.
  events.message = [this, c](const HttpStream::Message& message) {
    if (c->awaiting.empty()) return;
    const qint64 id = c->awaiting.front();
    c->awaiting.pop_front();
    if (Exchange* x = byId(id)) {
      x->response = message;
      x->pending = false;
      x->duration = x->clock.elapsed();
    }
  };
  c->down->close(events);
  for (const qint64 id : c->awaiting) {
    if (Exchange* x = byId(id)) {
      x->pending = false;
      x->duration = x->clock.elapsed();
      // A status of 0 means that no response head was recorded.
      x->error = x->status == 0 ? QStringLiteral("the connection closed before the response")
                                : QStringLiteral("the connection closed during the response");
    }
  }
  c->awaiting.clear();
}

Json MitmRecorder::list(const QString& connection, bool open) const {
  Json rows = Json::array();
  for (const auto& x : exchanges_) {
    if (x.connection == connection) rows.push_back(x.summary());
  }
  const bool closed = !open;
  Json j = Json::object();
  j["capturing"] = capturing_;
  j["since"] = since_ ? Json(iso(*since_)) : Json();
  j["exchanges"] = rows;
  j["closed"] = closed;
  return j;
}

std::optional<Json> MitmRecorder::exchange(qint64 id) const {
  const Exchange* x = byId(id);
  if (x == nullptr) return std::nullopt;
  Json j = Json::object();
  j["id"] = x->id;
  j["start"] = iso(x->start);
  j["pending"] = x->pending;
  j["duration"] = x->pending ? x->clock.elapsed() : x->duration;
  j["ttfb"] = x->ttfb;
  j["method"] = s(x->method);
  j["url"] = s(x->url);
  j["original-url"] = "";  // this core rewrites nothing
  j["proto"] = s(x->proto);
  j["status"] = x->status;
  j["request-size"] = x->request.bodySize;
  j["response-size"] = x->response.bodySize;
  j["error"] = s(x->error);
  j["connection"] = s(x->connection);
  j["request-header"] = headersJson(x->request.headers);
  j["response-header"] = headersJson(x->response.headers);
  j["actions"] = Json::array();
  return j;
}

// The body goes out as Base64, since JSON strings cannot carry arbitrary bytes. Chunk framing is
// already gone, but a compressed body stays compressed, so its encoding is passed along.
std::optional<Json> MitmRecorder::body(qint64 id, bool response) const {
  const Exchange* x = byId(id);
  if (x == nullptr) return std::nullopt;
  const HttpStream::Message& m = response ? x->response : x->request;
  Json j = Json::object();
  j["data"] = m.body.toBase64().toStdString();
  j["truncated"] = m.truncated;
  j["encoding"] = m.header("Content-Encoding").toStdString();
  return j;
}

}  // namespace veldra::devcore
