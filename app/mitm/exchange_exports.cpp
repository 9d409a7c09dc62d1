#include "mitm/exchange_exports.h"

#include <QUrl>

#include <map>

#include "base/json.h"
#include "mitm/body_decoding.h"

namespace veldra {

using namespace Qt::StringLiterals;

namespace {

const QString kRedacted = u"<redacted>"_s;

bool isSecretHeader(const QString& name) {
  const QString n = name.toLower();
  return n == u"cookie"_s || n == u"set-cookie"_s || n == u"authorization"_s || n == u"proxy-authorization"_s;
}

// Calls `fn(name, value)` for every header value, in map order and then value order.
template <typename F>
void forEachHeader(const HeaderMap& headers, MitmExportOptions options, F fn) {
  for (const auto& [name, values] : headers) {
    for (const QString& v : values) fn(name, mitmExportHeaderValue(name, v, options));
  }
}

Json harHeaders(const HeaderMap& headers, MitmExportOptions options) {
  Json out = Json::array();
  forEachHeader(headers, options, [&](const QString& name, const QString& value) {
    Json h = Json::object();
    h["name"] = name;
    h["value"] = value;
    out.push_back(std::move(h));
  });
  return out;
}

Json harText(const MitmBody& body) {
  const QByteArray bytes = mitmBodyBytes(body);
  const std::optional<QString> text = body.encoding.isEmpty() ? mitmBodyText(bytes) : std::nullopt;
  Json out = Json::object();
  out["text"] = text ? *text : body.data;
  if (!text) out["encoding"] = "base64";
  if (body.truncated) out["comment"] = "truncated";
  return out;
}

QString percentDecoded(QString text) {
  text.replace(u'+', u' ');
  return QUrl::fromPercentEncoding(text.toUtf8());
}

// One entry per value, names in the order of their first appearance.
Json harQuery(const QString& url) {
  Json out = Json::array();
  const QUrl parsed(url);
  if (!parsed.isValid()) return out;
  std::vector<std::pair<QString, QStringList>> names;
  for (const QString& piece : parsed.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
    const qsizetype eq = piece.indexOf(u'=');
    const QString name = percentDecoded(eq < 0 ? piece : piece.left(eq));
    const QString value = eq < 0 ? QString() : percentDecoded(piece.mid(eq + 1));
    auto at = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == name; });
    if (at == names.end()) names.emplace_back(name, QStringList{value});
    else at->second << value;
  }
  for (const auto& [name, values] : names) {
    for (const QString& v : values) {
      Json q = Json::object();
      q["name"] = name;
      q["value"] = v;
      out.push_back(std::move(q));
    }
  }
  return out;
}

QString isoUtc(const QDateTime& t) {
  return t.toUTC().toString(Qt::ISODateWithMs);
}

QString shellQuoted(const QString& text) {
  QString inner = text;
  inner.replace(u'\'', u"'\\''"_s);
  return u'\'' + inner + u'\'';
}

// User information, host and port as URL parsing normalises them: the host in lower case (an
// IPv6 address in brackets) and a scheme's default port left out.
std::optional<QString> authorityOf(const QString& url) {
  const QUrl u(url);
  if (!u.isValid() || u.host().isEmpty()) return std::nullopt;
  QString out;
  const QString userInfo = u.userInfo(QUrl::FullyEncoded);
  if (!userInfo.isEmpty()) out += userInfo + u'@';
  const QString host = u.host(QUrl::FullyEncoded);
  out += host.contains(u':') ? u'[' + host + u']' : host;
  const int port = u.port();
  const QString scheme = u.scheme().toLower();
  const int defaultPort = scheme == u"http"_s ? 80 : scheme == u"https"_s ? 443 : -1;
  if (port >= 0 && port != defaultPort) out += u':' + QString::number(port);
  return out;
}

QString rawMessage(const QString& firstLine, const HeaderMap& headers, const std::optional<MitmBody>& body,
                   MitmExportOptions options) {
  QString out = firstLine;
  forEachHeader(headers, options, [&](const QString& name, const QString& value) {
    out += u'\n' + name + u": "_s + value;
  });
  if (body && !body->data.isEmpty()) out += u"\n\n"_s + mitmBodyCopyText(*body);
  return out;
}

}  // namespace

QString mitmExportHeaderValue(const QString& name, const QString& value, MitmExportOptions options) {
  return !options.includeSecrets && isSecretHeader(name) ? kRedacted : value;
}

QString mitmHar(const MitmHarExport& e) {
  const MitmExchange& x = e.exchange;
  const QString requestMedia = mitmHeaderValue(x.requestHeader, u"Content-Type"_s);
  const QString responseMedia = mitmHeaderValue(x.responseHeader, u"Content-Type"_s);
  const qint64 wait = x.ttfb > 0 ? x.ttfb : x.duration;
  std::optional<Json> responseText;
  qint64 contentSize = x.responseSize;
  if (e.responseBody) {
    responseText = harText(*e.responseBody);
    contentSize = mitmBodyBytes(*e.responseBody).size();
  }
  std::optional<Json> requestText;
  if (e.requestBody && !e.requestBody->data.isEmpty()) requestText = harText(*e.requestBody);

  Json request = Json::object();
  request["method"] = x.method;
  request["url"] = x.url;
  request["httpVersion"] = x.proto;
  request["cookies"] = Json::array();
  request["headers"] = harHeaders(x.requestHeader, e.options);
  request["queryString"] = harQuery(x.url);
  request["headersSize"] = -1;
  request["bodySize"] = x.requestSize;
  if (requestText) {
    Json post = Json::object();
    post["mimeType"] = requestMedia;
    post["text"] = (*requestText)["text"];
    if (requestText->contains("encoding")) post["_encoding"] = "base64";
    request["postData"] = std::move(post);
  }

  Json content = Json::object();
  content["size"] = contentSize;
  content["mimeType"] = responseMedia.isEmpty() ? u"x-unknown"_s : responseMedia;
  if (responseText) {
    for (const auto& [k, v] : responseText->items()) content[k] = v;
  }
  Json response = Json::object();
  response["status"] = x.status;
  response["statusText"] = "";
  response["httpVersion"] = x.proto;
  response["cookies"] = Json::array();
  response["headers"] = harHeaders(x.responseHeader, e.options);
  response["content"] = std::move(content);
  response["redirectURL"] = mitmHeaderValue(x.responseHeader, u"Location"_s);
  response["headersSize"] = -1;
  response["bodySize"] = x.responseSize;

  Json timings = Json::object();
  timings["send"] = 0;
  timings["wait"] = wait;
  timings["receive"] = x.duration > wait ? x.duration - wait : 0;

  Json entry = Json::object();
  entry["startedDateTime"] = isoUtc(x.start);
  entry["time"] = x.duration;
  entry["request"] = std::move(request);
  entry["response"] = std::move(response);
  entry["cache"] = Json::object();
  entry["timings"] = std::move(timings);
  if (!x.connection.isEmpty()) entry["connection"] = x.connection;

  Json creator = Json::object();
  creator["name"] = "VELDRA";
  creator["version"] = e.version;
  Json log = Json::object();
  log["version"] = "1.2";
  log["creator"] = std::move(creator);
  log["entries"] = Json::array({std::move(entry)});
  Json doc = Json::object();
  doc["log"] = std::move(log);
  return QString::fromStdString(doc.dump(2));
}

QString mitmCurl(const MitmExchange& exchange, const std::optional<MitmBody>& requestBody, MitmExportOptions options) {
  const QByteArray bytes = requestBody ? mitmBodyBytes(*requestBody) : QByteArray();
  const bool hasBytes = !bytes.isEmpty();
  const std::optional<QString> authority = authorityOf(exchange.url);
  QStringList args{shellQuoted(exchange.url)};
  if (exchange.method == u"HEAD"_s) {
    args << u"--head"_s;
  } else if (exchange.method != (hasBytes ? u"POST"_s : u"GET"_s)) {
    args << u"-X "_s + shellQuoted(exchange.method);
  }
  bool compressed = false;
  forEachHeader(exchange.requestHeader, options, [&](const QString& name, const QString& value) {
    const QString lower = name.toLower();
    if (lower == u"content-length"_s) return;
    if (lower == u"host"_s && authority && value == *authority) return;
    if (lower == u"content-encoding"_s && hasBytes && requestBody->encoding.isEmpty()) return;
    if (lower == u"accept-encoding"_s) compressed = true;
    args << u"-H "_s + shellQuoted(name + u": "_s + value);
  });
  if (compressed) args << u"--compressed"_s;
  QString prefix;
  if (hasBytes) {
    if (const auto text = mitmBodyText(bytes)) {
      args << u"--data-raw "_s + shellQuoted(*text);
    } else {
      args << u"--data-binary @-"_s;
      prefix = u"printf '%s' '"_s + QString::fromLatin1(bytes.toBase64()) + u"' | base64 --decode | "_s;
    }
  }
  return prefix + u"curl "_s + args.join(u" \\\n  "_s);
}

QString mitmRawRequest(const MitmRawExport& e) {
  const MitmExchange& x = e.exchange;
  QString target = x.url;
  const QUrl u(x.url);
  if (u.isValid() && !u.authority().isEmpty()) {
    target = u.path(QUrl::FullyEncoded);
    if (target.isEmpty()) target = u"/"_s;
    if (u.hasQuery()) target += u'?' + u.query(QUrl::FullyEncoded);
  }
  return rawMessage(x.method + u' ' + target + u' ' + x.proto, x.requestHeader, e.body, e.options);
}

QString mitmRawResponse(const MitmRawExport& e) {
  const MitmExchange& x = e.exchange;
  return rawMessage(x.proto + u' ' + QString::number(x.status), x.responseHeader, e.body, e.options);
}

QString mitmHarFileName(const QString& url, qint64 id) {
  const QUrl u(url);
  QString host = u.isValid() ? u.host() : QString();
  if (host.isEmpty()) host = u"VELDRA"_s;
  for (QChar& c : host) {
    if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_')) c = u'_';
  }
  return host + u'-' + QString::number(id) + u".har"_s;
}

}  // namespace veldra
