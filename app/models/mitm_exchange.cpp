#include "models/mitm_exchange.h"

#include "base/text_utils.h"
#include "models/record_json.h"

namespace veldra {

namespace {

HeaderMap readHeaders(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_object()) throw JsonError(QString::fromUtf8(key), "expected an object, found " + jsonTypeName(*v));
  HeaderMap out;
  for (auto it = v->begin(); it != v->end(); ++it) {
    const QString name = QString::fromStdString(it.key());
    try {
      out.push_back({name, JsonValue<QStringList>::read(it.value())});
    } catch (const JsonError& e) {
      throw e.within(name).within(QString::fromUtf8(key));
    }
  }
  return out;
}

Json writeHeaders(const HeaderMap& headers) {
  Json out = Json::object();
  for (const auto& [name, values] : headers) out[name.toStdString()] = toJsonValue(values);
  return out;
}

// Text forms end up in logs: credentials in headers are masked.
QString headersText(const HeaderMap& headers) {
  static const QStringList secret = {"authorization", "proxy-authorization", "cookie", "set-cookie", "x-api-key"};
  HeaderMap masked = headers;
  for (auto& [name, values] : masked) {
    if (secret.contains(name.toLower())) values = QStringList{QStringLiteral("***")};
  }
  return dumpJsonText(writeHeaders(masked));
}

}  // namespace

MitmAction MitmAction::fromJson(const Json& j) {
  JsonIn in(j);
  return {in.req<QString>("kind"), in.opt<QString>("phase"), in.opt<QString>("detail")};
}

Json MitmAction::toJson() const {
  Json j = Json::object();
  j["kind"] = kind;
  j["phase"] = phase;
  j["detail"] = detail;
  return j;
}

MitmExchangeSummary MitmExchangeSummary::fromJson(const Json& j) {
  JsonIn in(j);
  MitmExchangeSummary s;
  s.id = reqInt(in, "id");
  s.start = reqDateTime(in, "start");
  s.pending = in.opt<bool>("pending", false);
  s.duration = optInt(in, "duration");
  s.method = in.opt<QString>("method");
  s.url = in.opt<QString>("url");
  s.status = optInt(in, "status");
  s.requestSize = optInt(in, "request-size");
  s.responseSize = optInt(in, "response-size");
  s.error = in.opt<QString>("error");
  return s;
}

Json MitmExchangeSummary::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["start"] = isoDateTime(start);
  j["pending"] = pending;
  j["duration"] = duration;
  j["method"] = method;
  j["url"] = url;
  j["status"] = status;
  j["request-size"] = requestSize;
  j["response-size"] = responseSize;
  j["error"] = error;
  return j;
}

QString MitmExchangeSummary::toString() const {
  return TextForm("MitmExchangeSummary")
      .field("id", id)
      .field("start", isoDateTime(start))
      .field("pending", pending)
      .field("duration", duration)
      .field("method", method)
      .field("url", redactedUrl(url))
      .field("status", status)
      .field("requestSize", requestSize)
      .field("responseSize", responseSize)
      .field("error", error)
      .str();
}

MitmExchangeList MitmExchangeList::fromJson(const Json& j) {
  JsonIn in(j);
  MitmExchangeList l;
  l.capturing = in.opt<bool>("capturing", false);
  l.since = maybeDateTime(in, "since");
  l.exchanges = in.opt<std::vector<MitmExchangeSummary>>("exchanges");
  l.closed = in.opt<bool>("closed", false);
  return l;
}

Json MitmExchangeList::toJson() const {
  Json j = Json::object();
  j["capturing"] = capturing;
  j["since"] = dateTimeJson(since);
  j["exchanges"] = toJsonValue(exchanges);
  j["closed"] = closed;
  return j;
}

QString MitmExchangeList::toString() const {
  return TextForm("MitmExchangeList")
      .field("capturing", capturing)
      .field("since", since ? isoDateTime(*since) : QStringLiteral("null"))
      .field("exchanges", exchanges)
      .field("closed", closed)
      .str();
}

MitmExchange MitmExchange::fromJson(const Json& j) {
  JsonIn in(j);
  MitmExchange x;
  x.id = reqInt(in, "id");
  x.start = reqDateTime(in, "start");
  x.pending = in.opt<bool>("pending", false);
  x.duration = optInt(in, "duration");
  x.ttfb = optInt(in, "ttfb");
  x.method = in.opt<QString>("method");
  x.url = in.opt<QString>("url");
  x.originalUrl = in.opt<QString>("original-url");
  x.proto = in.opt<QString>("proto");
  x.status = optInt(in, "status");
  x.requestSize = optInt(in, "request-size");
  x.responseSize = optInt(in, "response-size");
  x.error = in.opt<QString>("error");
  x.connection = in.opt<QString>("connection");
  x.requestHeader = readHeaders(in, "request-header");
  x.responseHeader = readHeaders(in, "response-header");
  x.actions = in.opt<std::vector<MitmAction>>("actions");
  return x;
}

Json MitmExchange::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["start"] = isoDateTime(start);
  j["pending"] = pending;
  j["duration"] = duration;
  j["ttfb"] = ttfb;
  j["method"] = method;
  j["url"] = url;
  j["original-url"] = originalUrl;
  j["proto"] = proto;
  j["status"] = status;
  j["request-size"] = requestSize;
  j["response-size"] = responseSize;
  j["error"] = error;
  j["connection"] = connection;
  j["request-header"] = writeHeaders(requestHeader);
  j["response-header"] = writeHeaders(responseHeader);
  j["actions"] = toJsonValue(actions);
  return j;
}

QString MitmExchange::toString() const {
  return TextForm("MitmExchange")
      .field("id", id)
      .field("start", isoDateTime(start))
      .field("pending", pending)
      .field("duration", duration)
      .field("ttfb", ttfb)
      .field("method", method)
      .field("url", redactedUrl(url))
      .field("originalUrl", redactedUrl(originalUrl))
      .field("proto", proto)
      .field("status", status)
      .field("requestSize", requestSize)
      .field("responseSize", responseSize)
      .field("error", error)
      .field("connection", connection)
      .field("requestHeader", headersText(requestHeader))
      .field("responseHeader", headersText(responseHeader))
      .field("actions", actions)
      .str();
}

MitmBody MitmBody::fromJson(const Json& j) {
  JsonIn in(j);
  return {in.opt<QString>("data"), in.opt<bool>("truncated", false), in.opt<QString>("encoding")};
}

Json MitmBody::toJson() const {
  Json j = Json::object();
  j["data"] = data;
  j["truncated"] = truncated;
  j["encoding"] = encoding;
  return j;
}

}  // namespace veldra
