/*
 * Turns the controller's account, configuration and subscription into what a support page load or
 * an inbox request needs, and reads and writes the chat tokens kept for that account, service and
 * inbox. Loading, restoring or opening the inbox for an account raises generation_, so an older
 * call still waiting fails its next check. Those calls also leave scope_ and signed_ behind, which
 * issuing an identity and saving tokens depend on, so one of them must succeed first. Guests get
 * only addresses and settings, with no scope and no tokens.
 */
#include "panel/zavedo_support_session.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "panel/zavedo_config.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_failure.h"
#include "panel/zavedo_support_inbox.h"

#ifndef VELDRA_SUPPORT_ORIGIN
#define VELDRA_SUPPORT_ORIGIN "https://support.veldra.invalid"
#endif
#ifndef VELDRA_SUPPORT_INBOX
#define VELDRA_SUPPORT_INBOX "3f6b2c1e-8d4a-4c7b-9e2f-5a1d7c3b9e04"
#endif

namespace veldra {

namespace {

[[noreturn]] void failWith(ZAvedoFailure kind) { throw ZAvedoException(kind); }

// Keeps scheme, host and an explicitly written port; path, query and user information fall away,
// so two addresses can be compared by origin.
QString originOf(const QUrl& url) {
  QUrl o;
  o.setScheme(url.scheme());
  o.setHost(url.host());
  if (url.port() >= 0) o.setPort(url.port());
  return o.toString(QUrl::FullyEncoded);
}

// A missing member gives nullopt, while one present as JSON null gives a null Json; settingsOf
// relies on the difference.
std::optional<Json> member(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return *it;
}

// Missing and non-string values both become empty text, so callers that must tell them apart check
// the type too.
QString textOf(const std::optional<Json>& value) {
  return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

}  // namespace

QString zavedoDefaultSupportOrigin() { return QStringLiteral(VELDRA_SUPPORT_ORIGIN); }
QString zavedoDefaultSupportInbox() { return QStringLiteral(VELDRA_SUPPORT_INBOX); }

Json ZAvedoSupportProfile::toJson() const {
  Json attrs = Json::object();
  for (const auto& [k, v] : attributes) attrs[k.toStdString()] = v.toStdString();
  return Json{{"email", email.toStdString()}, {"contact_custom_attributes", attrs}};
}

// The first division makes KB the smallest unit: 1536 bytes give "1.50 KB", and 5368709120 bytes
// pass two more divisions to give "5.00 GB". The step limit keeps the index inside the table; the
// largest qint64 ends at about 8 EB.
QString zavedoSupportTraffic(qint64 bytes) {
  static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = double(bytes) / 1024.0;
  int step = 0;
  while (value >= 1024.0 && step < 5) {
    value /= 1024.0;
    ++step;
  }
  return QString::number(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(units[step]);
}

// Makes a plan name fit for one line: control characters become spaces, the ends are trimmed and
// the length is bounded. A missing or blank name gives "--".
QString zavedoSupportPlanName(const std::optional<QString>& name) {
  static const QRegularExpression control(QStringLiteral("[\\x{00}-\\x{1f}\\x{7f}-\\x{9f}]"));
  QString text = name.value_or(QString());
  text.replace(control, QStringLiteral(" "));
  text = text.trimmed();
  QString out;
  int bytes = 0;
  // Goes by whole code points so that the 256-byte UTF-8 limit never splits a character: of 100
  // three-byte characters, 85 are kept (255 bytes). The second trim removes a space left at the
  // cut.
  for (const uint cp : text.toUcs4()) {
    const QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
    const int n = int(piece.toUtf8().size());
    if (bytes + n > 256) break;
    bytes += n;
    out += piece;
  }
  out = out.trimmed();
  return out.isEmpty() ? QStringLiteral("--") : out;
}

ZAvedoSupportProfile zavedoSupportProfile(const QString& email, const ZAvedoSubscription& s) {
  ZAvedoSupportProfile p;
  p.email = email;
  p.attributes[QStringLiteral("zavedo_used_traffic")] = zavedoSupportTraffic(s.upload + s.download);
  p.attributes[QStringLiteral("zavedo_total_traffic")] = zavedoSupportTraffic(s.transferEnable);
  // Converted to UTC first, because the appended "Z" says so; no expiry is shown as "--".
  p.attributes[QStringLiteral("zavedo_expires_at")] =
      s.expiresAt ? s.expiresAt->toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z')
                  : QStringLiteral("--");
  p.attributes[QStringLiteral("zavedo_plan")] = zavedoSupportPlanName(s.planName);
  return p;
}

// Without a "liveSupport" extension the built-in values apply. If it is there but not an object,
// every setting stays empty, which is neither enabled nor disabled, and readEndpoint then refuses
// it.
ZAvedoSupportSettings ZAvedoSupportSession::settingsOf(const ZAvedoConfig& config) {
  ZAvedoSupportSettings s;
  Json live;
  if (config.extensions.is_object() && config.extensions.contains("liveSupport")) {
    live = config.extensions["liveSupport"];
    if (!live.is_object()) return s;
  } else {
    live = Json{{"baseURL", zavedoDefaultSupportOrigin().toStdString()},
                {"inboxID", zavedoDefaultSupportInbox().toStdString()},
                {"timezone", "Asia/Shanghai"}};
  }
  const Json api = config.extension("supportApi");
  // A non-null supportApi extension wins over baseURL, including the built-in one.
  s.baseUrl = !api.is_null() ? std::optional<Json>(api) : member(live, "baseURL");
  // The default of true is for a missing member only; an explicit null stays null and does not
  // count as enabled.
  s.enabled = live.contains("enabled") ? member(live, "enabled") : std::optional<Json>(Json(true));
  s.inboxId = member(live, "inboxID");
  s.timezone = live.contains("timezone") ? member(live, "timezone") : std::optional<Json>(Json("Asia/Shanghai"));
  return s;
}

// Takes copies of the account, configuration and settings as they are now; matches() compares the
// controller's later state with them.
ZAvedoSupportSession::ZAvedoSupportSession(ZAvedoController& controller, bool guest)
    : controller_(controller),
      account_(controller.session()),
      configuration_(std::make_unique<ZAvedoConfig>(controller.config())),
      settings_(settingsOf(controller.config())),
      guest_(guest) {
  LifeWatch alive = lifetime_.watch();
  lifetime_ += controller_.listen([this, alive] {
    // The mark is never cleared: if the account changes and then changes back, this session still
    // stays out of date.
    if (alive && !isCurrent()) accountChanged_ = true;
  });
}

ZAvedoSupportSession::~ZAvedoSupportSession() { dispose(); }

// May be called repeatedly, and the destructor calls it too. Afterwards isCurrent() is false, so a
// step resuming from a wait fails with `unauthorized`.
void ZAvedoSupportSession::dispose() {
  if (disposed_) return;
  disposed_ = true;
  lifetime_.end();
  scope_.reset();
  ++generation_;
}

bool ZAvedoSupportSession::matches() const {
  if (settingsOf(controller_.config()) != settings_) return false;
  const auto now = controller_.session();
  // A guest session ends when anyone signs in or when any part of the configuration changes.
  if (guest_) return !account_ && !now && controller_.config() == *configuration_;
  if (!account_ || !now) return false;
  // A new authorization for the same email also ends the session, as does a configuration now
  // pointing to another panel.
  return now->panel == account_->panel && now->email == account_->email && now->authorization == account_->authorization &&
         controller_.config().identity() == account_->panel;
}

bool ZAvedoSupportSession::isCurrent() const {
  if (disposed_ || accountChanged_ || controller_.disposed()) return false;
  // A configuration that cannot be read counts as a change instead of throwing into callers such
  // as the listener.
  try {
    return matches();
  } catch (...) {
    return false;
  }
}

// With a generation this also fails when a newer load or inbox reading has begun; with nullopt
// only the account and settings count.
void ZAvedoSupportSession::check(std::optional<int> generation) const {
  if (!isCurrent() || (generation && *generation != generation_)) failWith(ZAvedoFailure::unauthorized);
}

ZAvedoSupportSession::Endpoint ZAvedoSupportSession::readEndpoint() const {
  Endpoint e;
  QUrl host;
  try {
    host = ZAvedoConfig::secureUri(configuration_->endpoint(QString()).toString(QUrl::FullyEncoded));
  } catch (...) {
    failWith(ZAvedoFailure::response);
  }
  // Only the origin of the panel's endpoint matters here: the path is replaced, and query and
  // fragment are dropped.
  host.setPath(QStringLiteral("/veldra-support/"));
  host.setQuery(QString());
  host.setFragment(QString());
  if (!settings_.isEnabled()) failWith(ZAvedoFailure::response);
  if (!settings_.baseUrl || !settings_.baseUrl->is_string()) failWith(ZAvedoFailure::response);
  const QUrl base(textOf(settings_.baseUrl), QUrl::StrictMode);
  if (!support_text::isServiceOrigin(base)) failWith(ZAvedoFailure::response);
  // A support service on the same origin as the host page is refused.
  if (originOf(base) == originOf(host)) failWith(ZAvedoFailure::response);
  static const QRegularExpression badZone(QStringLiteral("[^A-Za-z0-9_+/\\-]"));
  const QString zone = textOf(settings_.timezone);
  // The zone must be a string of 1 to 100 characters from letters, digits, "_", "+", "/" and "-",
  // as in "Asia/Shanghai".
  if (!settings_.timezone || !settings_.timezone->is_string() || zone.isEmpty() || zone.size() > 100 ||
      badZone.match(zone).hasMatch()) {
    failWith(ZAvedoFailure::response);
  }
  const QString inbox = textOf(settings_.inboxId);
  if (!support_text::isUuid(inbox)) failWith(ZAvedoFailure::response);
  // Reduced to the origin, so an address with or without a final "/" gives the same token scope.
  e.baseUrl = QUrl(originOf(base));
  e.hostUri = host;
  e.inboxId = inbox;
  e.timezone = zone;
  return e;
}

// Validates the endpoint and the account's email, then reads the stored tokens for this account,
// service and inbox. The tokens are empty when the store has none.
QCoro::Task<ZAvedoSupportSession::ScopeReading> ZAvedoSupportSession::readScope(int g) {
  check(g);
  if (!account_) failWith(ZAvedoFailure::unauthorized);
  const Endpoint e = readEndpoint();
  const QString email = account_->email.trimmed();
  static const QRegularExpression control(QStringLiteral("[\\x{00}-\\x{1f}\\x{7f}-\\x{9f}]"));
  static const QRegularExpression shape(QStringLiteral("^[^\\s@<>]+@[^\\s@<>]+\\.[^\\s@<>]+$"));
  // The limit of 254 counts UTF-8 bytes, so non-ASCII letters use up more than one each.
  if (email.toUtf8().size() > 254 || control.match(email).hasMatch() || !shape.match(email).hasMatch()) {
    failWith(ZAvedoFailure::response);
  }
  ZAvedoSupportScope scope{*account_, e.baseUrl, e.inboxId};
  LifeWatch alive = lifetime_.watch();
  auto tokens = co_await controller_.store().readSupportTokens(scope);
  // Looked at before check(), which reads members that are gone if the session was destroyed
  // during the wait.
  if (!alive) failWith(ZAvedoFailure::unauthorized);
  check(g);
  co_return ScopeReading{email, e.hostUri, scope, e.timezone, tokens};
}

QCoro::Task<bool> ZAvedoSupportSession::usesSignedIdentity(const ZAvedoSupportScope& scope, int g) {
  LifeWatch alive = lifetime_.watch();
  const auto answer = co_await controller_.requestSupportSync(false);
  if (!alive) failWith(ZAvedoFailure::unauthorized);
  check(g);
  // No answer, no flag or an explicit false all mean unsigned chat. Any other value than true,
  // such as the string "true", is a `response` failure.
  if (!answer || !answer->is_object() || !answer->contains("identityEnabled") || (*answer)["identityEnabled"] == Json(false)) {
    co_return false;
  }
  if ((*answer)["identityEnabled"] != Json(true)) failWith(ZAvedoFailure::response);
  // An answer naming another service origin or inbox than the scope fails, so an identity is not
  // used with the wrong service. Letter case in the inbox id does not matter.
  const QUrl base(textOf(member(*answer, "baseURL")), QUrl::StrictMode);
  const QString inbox = textOf(member(*answer, "inboxID"));
  if (!member(*answer, "baseURL") || !(*answer)["baseURL"].is_string() || !support_text::isServiceOrigin(base) ||
      originOf(base) != originOf(scope.baseUri) || !(*answer)["inboxID"].is_string() ||
      inbox.compare(scope.inboxId, Qt::CaseInsensitive) != 0) {
    failWith(ZAvedoFailure::response);
  }
  co_return true;
}

// With `restoring`, nullopt means there is no chat to take up again: a guest, or an unsigned
// account without a stored session token. Otherwise it gives the payload or throws.
QCoro::Task<std::optional<ZAvedoSupportPayload>> ZAvedoSupportSession::loadPayload(bool restoring) {
  const int g = ++generation_;
  // Cleared first, so that after a failed load saveTokens refuses to write under the previous
  // scope.
  scope_.reset();
  if (guest_) {
    check(g);
    if (restoring) co_return std::nullopt;
    const Endpoint e = readEndpoint();
    co_return ZAvedoSupportPayload{e.hostUri, e.baseUrl, e.inboxId, e.timezone, {}, std::nullopt, false};
  }
  LifeWatch alive = lifetime_.watch();
  ScopeReading reading = co_await readScope(g);
  const bool isSignedNow = co_await usesSignedIdentity(reading.scope, g);
  if (!alive) failWith(ZAvedoFailure::unauthorized);
  signed_ = isSignedNow;
  // A signed chat needs no profile from here, so the subscription is not read; the page's identity
  // comes from issueIdentity.
  if (signed_) {
    scope_ = reading.scope;
    co_return ZAvedoSupportPayload{reading.hostUri, reading.scope.baseUri, reading.scope.inboxId, reading.timezone, {},
                                   reading.tokens, true};
  }
  if (restoring && (!reading.tokens || reading.tokens->sessionToken().isEmpty())) co_return std::nullopt;
  // The controller's current subscription comes first, then the one held with the account; the
  // panel is asked only when both are missing.
  std::optional<ZAvedoSubscription> subscription = controller_.subscription();
  if (!subscription && account_->subscription) subscription = account_->subscription->data;
  if (!subscription) {
    const Json answer = co_await controller_.request(QStringLiteral("user/getSubscribe"), std::nullopt, std::nullopt, true);
    if (!alive) failWith(ZAvedoFailure::unauthorized);
    const auto data = member(answer, "data");
    if (!data || !data->is_object()) failWith(ZAvedoFailure::response);
    subscription = ZAvedoSubscription::fromJson(*data);
  }
  check(g);
  // Negative counters are refused before they can reach the profile texts.
  if (subscription->upload < 0 || subscription->download < 0 || subscription->transferEnable < 0) {
    failWith(ZAvedoFailure::response);
  }
  scope_ = reading.scope;
  co_return ZAvedoSupportPayload{reading.hostUri, reading.scope.baseUri, reading.scope.inboxId, reading.timezone,
                                 zavedoSupportProfile(reading.email, *subscription), reading.tokens, false};
}

QCoro::Task<ZAvedoSupportPayload> ZAvedoSupportSession::load() {
  try {
    auto p = co_await loadPayload(false);
    if (!p) failWith(ZAvedoFailure::response);
    co_return std::move(*p);
  } catch (const ZAvedoException& e) {
    // Thrown anew with the failure kind alone; anything that is not a ZAvedoException becomes
    // `response`.
    failWith(e.failure());
  } catch (...) {
    failWith(ZAvedoFailure::response);
  }
}

// Like load(), but nullopt is a normal answer here and is passed on to the caller.
QCoro::Task<std::optional<ZAvedoSupportPayload>> ZAvedoSupportSession::restore() {
  try {
    co_return co_await loadPayload(true);
  } catch (const ZAvedoException& e) {
    failWith(e.failure());
  } catch (...) {
    failWith(ZAvedoFailure::response);
  }
}

QCoro::Task<QString> ZAvedoSupportSession::issueIdentity() {
  // Takes the current generation without raising it, so the token belongs to the last load or
  // inbox reading and is dropped if a newer one starts during the wait.
  const int g = generation_;
  check(g);
  if (!signed_ || !scope_) failWith(ZAvedoFailure::response);
  LifeWatch alive = lifetime_.watch();
  const auto answer = co_await controller_.requestSupportSync(true);
  if (!alive) failWith(ZAvedoFailure::unauthorized);
  check(g);
  // Three base64url parts joined by dots, the compact JWT form; only shape and length are checked
  // here.
  static const QRegularExpression jwt(QStringLiteral("^[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+$"));
  const QString token = answer && answer->is_object() ? textOf(member(*answer, "jwt")) : QString();
  if (token.isEmpty() || token.size() > 4096 || !jwt.match(token).hasMatch()) failWith(ZAvedoFailure::response);
  co_return token;
}

QCoro::Task<void> ZAvedoSupportSession::saveTokens(ZAvedoSupportTokens tokens) {
  check(std::nullopt);
  if (!scope_) failWith(ZAvedoFailure::storage);
  // The tokens must be of the kind the last load found, and signed ones must not carry a session
  // token.
  if (tokens.isSigned() != signed_ || (tokens.isSigned() && !tokens.sessionToken().isEmpty())) failWith(ZAvedoFailure::response);
  LifeWatch alive = lifetime_.watch();
  co_await controller_.store().writeSupportTokens(*scope_, tokens);
  // A failure from here on does not undo the write that has just finished.
  if (!alive) failWith(ZAvedoFailure::unauthorized);
  check(std::nullopt);
}

QCoro::Task<std::optional<ZAvedoSupportInboxAccess>> ZAvedoSupportSession::readInbox(std::optional<bool> signedHint) {
  if (guest_) {
    check(std::nullopt);
    co_return std::nullopt;
  }
  // Only an explicit false ends quietly; settings that are neither true nor false go on and fail
  // in readEndpoint.
  if (settings_.isDisabled()) co_return std::nullopt;
  const int g = ++generation_;
  LifeWatch alive = lifetime_.watch();
  ScopeReading reading = co_await readScope(g);
  const ZAvedoSupportTokens tokens = reading.tokens.value_or(ZAvedoSupportTokens(QString(), QString()));
  bool isSignedNow = false;
  // The caller's hint is taken as it is and saves a request to the panel.
  if (signedHint) {
    isSignedNow = *signedHint;
  } else {
    isSignedNow = co_await usesSignedIdentity(reading.scope, g);
    if (!alive) failWith(ZAvedoFailure::unauthorized);
  }
  signed_ = isSignedNow;
  // Signed chats get an empty token, as theirs comes from an exchange. Unsigned ones prefer the
  // session token over the visitor token; with neither, the token is empty and requestInbox sends
  // nothing.
  const QString token = signed_ ? QString() : (!tokens.sessionToken().isEmpty() ? tokens.sessionToken() : tokens.visitorToken());
  scope_ = reading.scope;
  co_return ZAvedoSupportInboxAccess{reading.scope.baseUri, reading.scope.inboxId, signed_, token, tokens};
}

QCoro::Task<void> ZAvedoSupportSession::saveInboxToken(QString token, ZAvedoSupportTokens tokens,
                                                       std::function<bool()> stillWanted) {
  const int g = generation_;
  check(g);
  if (!scope_ || signed_) failWith(ZAvedoFailure::storage);
  // Only the visitor token that was read earlier may be promoted to session token.
  if (token.isEmpty() || token != tokens.visitorToken()) failWith(ZAvedoFailure::response);
  const ZAvedoSupportScope scope = *scope_;
  LifeWatch alive = lifetime_.watch();
  const auto stored = co_await controller_.store().readSupportTokens(scope);
  if (!alive) failWith(ZAvedoFailure::unauthorized);
  check(g);
  if (!stillWanted()) co_return;
  const QString storedVisitor = stored ? stored->visitorToken() : QString();
  const QString storedSession = stored ? stored->sessionToken() : QString();
  // The store is read again and written only if it still holds the pair the caller started from,
  // so tokens saved meanwhile, for instance by the page, are not overwritten.
  if (storedVisitor != tokens.visitorToken() || storedSession != tokens.sessionToken()) co_return;
  // Visitor V with session S becomes V and V, so the next readInbox gives V as the session token
  // and requestInbox skips the visitor check.
  co_await controller_.store().writeSupportTokens(scope, ZAvedoSupportTokens(tokens.visitorToken(), token, false));
  if (!alive) failWith(ZAvedoFailure::unauthorized);
  check(g);
}

}  // namespace veldra
