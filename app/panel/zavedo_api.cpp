/*
 * Turns account, configuration and subscription calls into requests on one shared transport, and
 * their answers into checked JSON or a `ZAvedoException`. `request` sends, maps errors through
 * `apiClassify` and checks the envelope; `requestData` narrows the answer to its `data` object,
 * and the named calls build their bodies on top of these two. `requestSupportSync` goes to the
 * transport directly, with its own prefix and a simpler mapping of errors. `request` holds its own
 * reference to the transport, which therefore lives until the call ends.
 */
#include "panel/zavedo_api.h"

#include <QUrl>

namespace veldra {
namespace {

// Callers test `is_string()` first, because `get<std::string>()` throws on any other type.
QString apiText(const Json& v) { return fromStd(v.get<std::string>()); }

// Flags arrive in several forms: true, 1 and "1" count as set, while 2, 1.0 and "true" do not.
bool apiTruthy(const Json& v) {
  return (v.is_boolean() && v.get<bool>()) || (v.is_number_integer() && v.get<qint64>() == 1) || (v.is_string() && v == "1");
}

// Takes the token out of a login or registration answer. Trimming serves only the test for blank
// text; the token itself is returned unchanged.
QString apiAuthorization(const Json& data) {
  if (!data.is_object() || !data.contains("auth_data") || !data["auth_data"].is_string()) {
    throw ZAvedoException(ZAvedoFailure::response);
  }
  const QString token = apiText(data["auth_data"]);
  // The token is sent back later as a request's authorization, and an HTTP header value cannot
  // hold a line break.
  if (token.trimmed().isEmpty() || token.contains(QLatin1Char('\r')) || token.contains(QLatin1Char('\n'))) {
    throw ZAvedoException(ZAvedoFailure::response);
  }
  return token;
}

// Picks the failure kind from the status, whether a token was sent and whether the call changes
// state. The order matters: the sign-in cases come before the general ones. For example, a
// signed-in POST with 502 gives `uncertain`, the same status on a GET gives `response`, and a GET
// without a status gives `network`.
ZAvedoException apiClassify(const HttpException& e, const ZAvedoTransport& transport, bool authorized, bool stateChanging) {
  const auto status = e.statusCode();
  std::optional<QString> message;
  if (e.response()) {
    // A body that cannot be decoded costs only the message; the status still decides the kind.
    try {
      message = zavedoServerMessage(transport.decode(e.response()->body));
    } catch (...) {
      message.reset();
    }
  }
  // With a token, 401 means the session is no longer accepted; without one, the sign-in data was
  // refused.
  if (status == 401) return ZAvedoException(authorized ? ZAvedoFailure::unauthorized : ZAvedoFailure::credentials);
  if (status == 403 && authorized && message) {
    // The panel can also report an expired session as 403, recognisable only by its text. The two
    // strings are spellings of the same sentence and must match exactly after trimming; any other
    // 403 falls through.
    const QString m = message->trimmed();
    if (m == QStringLiteral("未登录或登陆已过期") || m == QStringLiteral("未登录或登录已过期")) {
      return ZAvedoException(ZAvedoFailure::unauthorized);
    }
  }
  // Without a token these statuses mean the entered data was refused, so the server's words go
  // along to explain why.
  if (!authorized && (status == 400 || status == 403 || status == 422)) return ZAvedoException(ZAvedoFailure::credentials, message);
  // The outcome is unknown whatever the server said; its words go along (the pages add that
  // the request may have gone through).
  if (stateChanging && authorized && (!status || *status >= 500)) return ZAvedoException(ZAvedoFailure::uncertain, message);
  return ZAvedoException(status ? ZAvedoFailure::response : ZAvedoFailure::network, message);
}

}  // namespace

std::optional<QString> zavedoServerMessage(const Json& answer) {
  if (!answer.is_object() || !answer.contains("message") || !answer["message"].is_string()) return std::nullopt;
  const QString m = apiText(answer["message"]);
  // A message over the limit is dropped whole, not shortened. The size counts UTF-16 units, so a
  // character outside the basic plane counts as two.
  if (m.size() > 240 || m.contains(QStringLiteral("://"))) return std::nullopt;
  return m;
}

// A missing `status`, or one that is not a boolean, passes. `{"data": null}` passes too, so
// callers still check the type of `data`.
bool zavedoSuccessEnvelope(const Json& answer) {
  return answer.is_object() && answer.contains("data") &&
         !(answer.contains("status") && answer["status"].is_boolean() && !answer["status"].get<bool>());
}

// Missing or mistyped keys leave the defaults in place instead of failing the whole configuration.
ZAvedoAuthSettings ZAvedoAuthSettings::fromJson(const Json& data) {
  ZAvedoAuthSettings s;
  auto flag = [&](const char* key) { return data.contains(key) && apiTruthy(data[key]); };
  s.emailVerify = flag("is_email_verify");
  s.inviteForce = flag("is_invite_force");
  s.captcha = flag("is_captcha") || flag("is_recaptcha");
  if (data.contains("email_whitelist_suffix") && data["email_whitelist_suffix"].is_array()) {
    for (const Json& item : data["email_whitelist_suffix"]) {
      if (!item.is_string()) continue;
      // Normalising comes before the duplicate test: " @Example.com " and "example.com" both
      // become "example.com" and are kept once. A lone "@" ends up empty and is skipped.
      QString t = apiText(item).trimmed();
      if (t.startsWith(QLatin1Char('@'))) t.remove(0, 1);
      t = t.toLower();
      if (!t.isEmpty() && !s.emailSuffixes.contains(t)) s.emailSuffixes.push_back(t);
    }
  }
  const Json tos = data.contains("tos_url") ? data["tos_url"] : Json("");
  // A value that is not a string is dumped to text, so null becomes "null", which has no https
  // scheme and leaves `termsUrl` unset.
  const QUrl url(tos.is_string() ? apiText(tos) : fromStd(tos.dump()));
  if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty()) {
    s.termsUrl = url.toString();
  }
  return s;
}

ZAvedoHttpApi::ZAvedoHttpApi(ZAvedoConfig config, std::shared_ptr<ZAvedoHttpClient> client)
    : transport_(std::make_shared<ZAvedoTransport>(std::move(config), std::move(client))) {}

QCoro::Task<Json> ZAvedoHttpApi::request(QString path, std::optional<Json> data, std::optional<QString> authorization,
                                         std::optional<Json> query, bool replaySafe) {
  auto transport = transport_;
  // Both flags are taken here because the error mapping needs them after `data` and
  // `authorization` have moved into the options.
  const bool authorized = authorization.has_value();
  // The invite call counts as state changing even without a body, when it goes out as a GET; a
  // signed-in call that gets no answer is then `uncertain`, not `network`.
  const bool stateChanging = data.has_value() || path == QLatin1String("user/invite/save");
  ZAvedoRequestOptions o;
  o.method = data ? QStringLiteral("POST") : QStringLiteral("GET");
  o.data = std::move(data);
  o.authorization = std::move(authorization);
  o.query = std::move(query);
  o.replaySafe = replaySafe;
  if (path == QLatin1String("user/getSubscribe")) o.totalLimit = kZAvedoSubscriptionTotalLimit;
  Json answer;
  try {
    answer = co_await transport->request(path, std::move(o));
  } catch (const HttpException& e) {
    throw apiClassify(e, *transport, authorized, stateChanging);
  } catch (const JsonError&) {
    throw ZAvedoException(ZAvedoFailure::response);
  }
  // An HTTP success can still carry `status: false`, which becomes a `response` failure without a
  // message.
  if (!zavedoSuccessEnvelope(answer)) throw ZAvedoException(ZAvedoFailure::response);
  co_return answer;
}

QCoro::Task<Json> ZAvedoHttpApi::requestData(QString path, std::optional<QString> authorization, std::optional<Json> data) {
  const bool replaySafe = !data.has_value();
  const Json answer = co_await request(path, std::move(data), std::move(authorization), std::nullopt, replaySafe);
  // Indexing the const answer needs the key to exist; the envelope check in `request` has ensured
  // that, but not the type.
  if (!answer["data"].is_object()) throw ZAvedoException(ZAvedoFailure::response);
  Json copy = answer["data"];
  co_return copy;
}

QCoro::Task<QString> ZAvedoHttpApi::login(QString email, QString password) {
  auto transport = transport_;
  // This step runs outside the error mapping of `request`, so whatever it throws reaches the
  // caller as it is.
  co_await transport->prepare(true);
  Json body = Json::object();
  body["email"] = email.trimmed();
  body["password"] = password;
  const Json data = co_await requestData(QStringLiteral("passport/auth/login"), std::nullopt, body);
  co_return apiAuthorization(data);
}

QCoro::Task<QString> ZAvedoHttpApi::registerAccount(QString email, QString emailCode, QString inviteCode, QString password) {
  Json body = Json::object();
  body["email"] = email.trimmed();
  body["password"] = password;
  // Blank codes are left out of the body rather than sent as empty strings.
  if (!emailCode.trimmed().isEmpty()) body["email_code"] = emailCode.trimmed();
  if (!inviteCode.trimmed().isEmpty()) body["invite_code"] = inviteCode.trimmed();
  const Json data = co_await requestData(QStringLiteral("passport/auth/register"), std::nullopt, body);
  co_return apiAuthorization(data);
}

QCoro::Task<void> ZAvedoHttpApi::sendEmailCode(QString email) {
  Json body = Json::object();
  body["email"] = email.trimmed();
  // Uses `request` because a successful answer holds the boolean true in `data`, which
  // `requestData` would reject as not an object.
  const Json answer = co_await request(QStringLiteral("passport/comm/sendEmailVerify"), body);
  if (!(answer["data"].is_boolean() && answer["data"].get<bool>())) throw ZAvedoException(ZAvedoFailure::response);
}

QCoro::Task<ZAvedoAuthSettings> ZAvedoHttpApi::authSettings() {
  const Json data = co_await requestData(QStringLiteral("guest/comm/config"), std::nullopt, std::nullopt);
  co_return ZAvedoAuthSettings::fromJson(data);
}

QCoro::Task<void> ZAvedoHttpApi::resetPassword(QString email, QString code, QString password) {
  Json body = Json::object();
  body["email"] = email.trimmed();
  body["password"] = password;
  // The code is sent even when blank, unlike in registration, since a reset always depends on it.
  body["email_code"] = code.trimmed();
  const Json answer = co_await request(QStringLiteral("passport/auth/forget"), body);
  if (!(answer["data"].is_boolean() && answer["data"].get<bool>())) throw ZAvedoException(ZAvedoFailure::response);
}

QCoro::Task<ZAvedoSubscription> ZAvedoHttpApi::subscription(QString authorization) {
  const Json data = co_await requestData(QStringLiteral("user/getSubscribe"), authorization, std::nullopt);
  co_return ZAvedoSubscription::fromStatusResponse(data);
}

// With a token this asks for the identity, without one for the public configuration. Errors do not
// pass through `apiClassify`, so a 401 here is `response`, not `unauthorized`.
QCoro::Task<std::optional<Json>> ZAvedoHttpApi::requestSupportSync(std::optional<QString> authorization) {
  auto transport = transport_;
  const bool identity = authorization.has_value();
  ZAvedoRequestOptions o;
  o.apiPrefix = QStringLiteral("/api/v1");
  o.authorization = authorization;
  o.replaySafe = true;
  Json answer;
  try {
    answer = co_await transport->request(QStringLiteral("support-sync-lite/") + (identity ? QStringLiteral("identity") : QStringLiteral("config")),
                                         std::move(o));
  } catch (const HttpException& e) {
    // Only a 404 on the configuration means that the panel has no support; a 404 on the identity
    // is a failure.
    if (!identity && e.statusCode() == 404) co_return std::nullopt;
    throw ZAvedoException(e.response() ? ZAvedoFailure::response : ZAvedoFailure::network);
  } catch (const JsonError&) {
    throw ZAvedoException(ZAvedoFailure::response);
  }
  if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object()) throw ZAvedoException(ZAvedoFailure::response);
  Json copy = answer["data"];
  co_return copy;
}

}  // namespace veldra
