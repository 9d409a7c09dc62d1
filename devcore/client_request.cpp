/*
 * Turns a JSON request into one HTTP fetch and its result back into JSON. clientRequest checks the
 * fields one after another and fills FetchOptions; a bad field throws CoreError straight to the
 * caller before anything is sent. Once fetchDirect has been called, the outcome goes through the
 * callbacks instead: ok for any HTTP answer, fail when there was none. Callers must therefore
 * handle both the exception and fail.
 */
#include "client_request.h"

#include <QRegularExpression>
#include <QSslCertificate>
#include <QUrl>

#include "fetch.h"
#include "share_links.h"

namespace veldra::devcore {

namespace {

constexpr int kDefaultTimeoutMs = 30000;
constexpr int kMaxTimeoutMs = 120000;
constexpr qint64 kMaxAnswerBytes = 32 << 20;

[[noreturn]] void bad(const QString& message) { throw CoreError{"invalid_arguments", message}; }

// A missing field and a null one both give an empty text, which the callers treat as not given;
// any other type is refused.
QString optText(const Json& request, const char* key) {
  if (!request.contains(key) || request[key].is_null()) return {};
  if (!request[key].is_string()) bad(QStringLiteral("the field \"%1\" must be text").arg(key));
  return q(request[key]);
}

}  // namespace

void clientRequest(QObject* context, const Json& request, std::function<void(Json)> ok,
                   std::function<void(const CoreError&)> fail) {
  if (!request.is_object()) bad("the request must be an object");
  const QString urlText = optText(request, "url");
  const QUrl url(urlText, QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
    bad("the field \"url\" is not an http(s) address: " + urlText);
  }
  FetchOptions options;
  options.followRedirects = false;  // the caller sees redirects and decides
  options.maxBytes = kMaxAnswerBytes;
  const QString method = optText(request, "method").toUpper();
  // Matched after upper-casing, so "get" is accepted as GET and "M-SEARCH" passes, while "GET /"
  // does not.
  static const QRegularExpression token(QStringLiteral("^[A-Z][A-Z-]*$"));
  if (!method.isEmpty() && !token.match(method).hasMatch()) bad("the field \"method\" is not an HTTP method: " + method);
  options.method = method.isEmpty() ? QByteArray("GET") : method.toLatin1();

  const Json headers = request.value("headers", Json());
  if (!headers.is_null() && !headers.is_object()) bad("the field \"headers\" must be a map");
  // The object test in the condition keeps an absent or null field from being walked.
  for (auto it = headers.begin(); headers.is_object() && it != headers.end(); ++it) {
    const QByteArray name = QByteArray::fromStdString(it.key());
    // Comes before the framing headers are skipped, so even a Content-Length given as a number is
    // refused.
    if (!it.value().is_string()) bad("the header \"" + QString::fromUtf8(name) + "\" must be text");
    const QByteArray lower = name.toLower();
    // Framing is the HTTP stack's: the body given here decides the length.
    if (lower == "content-length" || lower == "transfer-encoding" || lower == "connection") continue;
    if (name.isEmpty() || name.contains('\n') || name.contains('\r') || name.contains(':')) bad("a header name is not valid");
    const QByteArray value = QByteArray::fromStdString(it.value().get<std::string>());
    // A line break in a value would end the header early and turn the rest into another one.
    if (value.contains('\n') || value.contains('\r')) bad("the header \"" + QString::fromUtf8(name) + "\" spans lines");
    options.headers.append({name, value});
  }

  const QString body = optText(request, "body");
  if (!body.isEmpty()) {
    // With this option a stray character fails the decoding instead of being skipped, so a damaged
    // body is not sent shortened.
    auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) bad("the field \"body\" is not Base64");
    options.body = *decoded;
  }

  // This core leaves every route directly; the node is still checked as a real core would.
  const Json proxy = request.value("proxy", Json());
  if (proxy.is_string()) {
    if (decodeShareLine(q(proxy)).empty()) bad("the field \"proxy\" is not a readable share link");
  } else if (proxy.is_object()) {
    if (!proxy.contains("type") || !proxy["type"].is_string()) bad("the field \"proxy\" has no type");
  } else if (!proxy.is_null()) {
    bad("the field \"proxy\" must be a share link or a map");
  }

  const QString pem = optText(request, "trustedCaPem");
  // Blank text counts as no certificate, whereas text without a readable one is an error.
  if (!pem.trimmed().isEmpty()) {
    options.extraCaCertificates = QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem);
    if (options.extraCaCertificates.isEmpty()) bad("the field \"trustedCaPem\" holds no PEM certificate");
  }

  int timeout = kDefaultTimeoutMs;
  if (request.contains("timeoutMs") && !request["timeoutMs"].is_null()) {
    const Json& t = request["timeoutMs"];
    if (!t.is_number()) bad("the field \"timeoutMs\" must be a number");
    const double ms = t.get<double>();
    if (ms <= 0) bad("the field \"timeoutMs\" must be positive");
    // The limit is applied while the value is still a double, so a huge number cannot overflow
    // int: 500000 becomes 120000.
    timeout = int(std::min<double>(ms, kMaxTimeoutMs));
  }
  options.timeoutMs = timeout;

  fetchDirect(context, url, options, [ok, fail, urlText](FetchResult r) {
    // Status 0 stands for no HTTP answer at all. An error status such as 404 is an answer and goes
    // to ok.
    if (r.status == 0) {
      // User name, password and query are cut from the address that goes into the message.
      const QString where = QUrl(urlText).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString();
      fail(CoreError{r.timedOut ? "request_timed_out" : "request_failed", "request to " + where + " failed: " + r.error});
      return;
    }
    Json headers = Json::object();
    for (const auto& [name, value] : r.headers) {
      const std::string key = name.toLower().toStdString();
      // Each name maps to a list because headers may repeat: two Set-Cookie lines become one
      // "set-cookie" entry with two values, in the order received.
      if (!headers.contains(key)) headers[key] = Json::array();
      headers[key].push_back(value.toStdString());
    }
    Json answer = Json::object();
    answer["status"] = r.status;
    answer["headers"] = headers;
    // The body may be any bytes, while JSON text must be valid Unicode, hence Base64.
    answer["body"] = r.body.toBase64().toStdString();
    ok(std::move(answer));
  });
}

}  // namespace veldra::devcore
