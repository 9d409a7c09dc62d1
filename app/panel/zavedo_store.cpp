/*
 * Keeps the session, the support tokens and the remembered login as entries of a secret store, and
 * reminder dismissals in the preferences. SecureZAvedoStore passes every access to the secrets
 * through chain_, so a check and the write that depends on it are not split by another operation.
 * Support tokens belong to the stored session: reading or writing them checks the owner first, and
 * a change of account or a sign-out removes them. The sealed file store beneath loads, changes and
 * rewrites the whole file, with a queue of its own for changes.
 */
#include "panel/zavedo_store.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "base/file_utils.h"
#include "base/local_config_encryption.h"
#include "base/text_form.h"
#include "panel/zavedo_commerce.h"
#include "settings/preferences_layer.h"

namespace veldra {
namespace {

// The value must be a string, as get() throws on other types; callers check is_string() first.
QString storeText(const Json& v) { return fromStd(v.get<std::string>()); }

// Hashes the JSON text of the list rather than the joined parts, so the borders between parts
// count: ["ab","c"] and ["a","bc"] give different keys.
QString sha256Hex(const Json& list) {
  return QString::fromLatin1(QCryptographicHash::hash(dumpJson(list), QCryptographicHash::Sha256).toHex());
}

// Allows printable ASCII without the space, from '!' to '~'. An empty token passes, since it
// stands for a token that is not there.
bool validSupportToken(const QString& token) {
  if (token.size() > kZAvedoSupportTokenMaxLength) return false;
  for (const QChar c : token) {
    if (c.unicode() < 0x21 || c.unicode() > 0x7E) return false;
  }
  return true;
}

// The stored session, or none when there is none or it does not read.
std::optional<ZAvedoSession> leniently(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  try {
    return ZAvedoSession::decode(*text, appClock().now());
  } catch (...) {
    return std::nullopt;
  }
}

// Reads the session afresh instead of trusting the caller's copy, so a scope taken before a
// sign-out or a change of account ends as unauthorized. It must run inside the chain_ action that
// uses the tokens, or the session could change in between.
QCoro::Task<void> checkSupportOwner(std::shared_ptr<ZAvedoSecretStore> secrets, ZAvedoSupportScope scope) {
  const auto stored = leniently(co_await secrets->read(QString::fromLatin1(kZAvedoSessionKey)));
  if (!scope.owns(stored)) throw ZAvedoException(ZAvedoFailure::unauthorized);
}

}  // namespace

// ---- support scope and tokens -----------------------------------------------------

QString ZAvedoSupportScope::key() const {
  // The origin: scheme, host and a port other than the scheme's default; no path.
  QString origin = baseUri.scheme() + QStringLiteral("://") + baseUri.host(QUrl::FullyEncoded);
  // An https address with port 443 and one without a port give the same origin, while port 8443 is
  // appended. Other schemes have no default here, so a stated port is kept.
  const int defaultPort = baseUri.scheme() == QLatin1String("https") ? 443 : baseUri.scheme() == QLatin1String("http") ? 80 : -1;
  if (baseUri.port() >= 0 && baseUri.port() != defaultPort) origin += u':' + QString::number(baseUri.port());
  Json list = Json::array();
  // The order and choice of parts are the key: changing either would make stored tokens
  // unreachable. As the authorization is included, a new sign-in gets a new key.
  for (const QString& part : {session.panel, session.email, session.authorization, origin, inboxId}) list.push_back(toStd(part));
  return sha256Hex(list);
}

// Profile and subscription are left out, so a session whose snapshot was merely updated still owns
// its tokens.
bool ZAvedoSupportScope::owns(const std::optional<ZAvedoSession>& other) const {
  return other && other->panel == session.panel && other->email == session.email &&
         other->authorization == session.authorization;
}

ZAvedoSupportTokens::ZAvedoSupportTokens(QString visitorToken, QString sessionToken, bool isSigned)
    : visitorToken_(std::move(visitorToken)), sessionToken_(std::move(sessionToken)), signed_(isSigned) {
  // Checks the members, as the parameters have been moved from. Tokens read back from the store
  // pass through here as well, so a damaged entry cannot yield an unchecked token.
  if (!validSupportToken(visitorToken_) || !validSupportToken(sessionToken_)) throw ZAvedoException(ZAvedoFailure::response);
}

Json ZAvedoSupportTokens::toJson() const {
  Json j = Json::object();
  j["visitorToken"] = visitorToken_;
  j["sessionToken"] = sessionToken_;
  // Written only when true; readSupportTokens() takes a missing flag as false.
  if (signed_) j["signed"] = true;
  return j;
}

// ---- sealed file ------------------------------------------------------------------

QCoro::Task<Json> ZAvedoSealedFileSecretStore::load() {
  const QString path = path_;
  const QByteArray sealed = co_await runInWorker([path]() -> QByteArray {
    QFile f(path);
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read the secure store"), path);
    return f.readAll();
  });
  // A missing or empty file is a store without entries. A file that is not sealed or does not hold
  // an object throws instead, so write() and remove() stop before saving and leave it as it was.
  if (sealed.isEmpty()) co_return Json::object();
  if (!LocalConfigEncryption::isEncrypted(sealed)) throw FormatError(QStringLiteral("The secure store is not sealed"));
  const QByteArray plain = co_await LocalConfigEncryption::instance().open(sealed);
  Json entries = parseJson(plain);
  if (!entries.is_object()) throw FormatError(QStringLiteral("The secure store is damaged"));
  co_return entries;
}

QCoro::Task<void> ZAvedoSealedFileSecretStore::save(Json entries) {
  const QByteArray sealed = co_await LocalConfigEncryption::instance().seal(dumpJson(entries));
  // Sealed bytes only, and readable by the owner only.
  if (!LocalConfigEncryption::isEncrypted(sealed)) throw FileSystemException(QStringLiteral("No local configuration key"), path_);
  // The worker gets copies of the path and bytes and does not touch this object from its thread.
  const QString path = path_;
  co_await runInWorker([path, sealed] { blocking::writeAsBytesAtomically(path, sealed, {}, true); });
}

QCoro::Task<std::optional<QString>> ZAvedoSealedFileSecretStore::read(QString key) {
  const Json entries = co_await load();
  const std::string k = toStd(key);
  // An entry that is not a string reads as missing rather than as an error.
  if (!entries.contains(k) || !entries[k].is_string()) co_return std::nullopt;
  co_return storeText(entries[k]);
}

QCoro::Task<void> ZAvedoSealedFileSecretStore::write(QString key, QString value) {
  // The local copy keeps the queue in place while this coroutine waits. The queued action uses
  // this object, so the store must outlive its pending changes.
  auto changes = changes_;
  co_await changes->run<void>([this, key, value]() -> QCoro::Task<void> {
    // Loading and saving form one queued step. Two writes that both loaded first would start from
    // the same entries, and the later save would drop the other one's key.
    Json entries = co_await load();
    entries[toStd(key)] = toStd(value);
    co_await save(std::move(entries));
  });
}

QCoro::Task<void> ZAvedoSealedFileSecretStore::remove(QString key) {
  auto changes = changes_;
  co_await changes->run<void>([this, key]() -> QCoro::Task<void> {
    Json entries = co_await load();
    // Removing an absent key leaves the file untouched, and creates none where there was none.
    if (!entries.contains(toStd(key))) co_return;
    entries.erase(toStd(key));
    co_await save(std::move(entries));
  });
}

// ---- session ----------------------------------------------------------------------

QString ZAvedoSession::encode(const std::optional<ZAvedoSubscriptionSnapshot>& replacement) const {
  Json j = Json::object();
  j["panel"] = panel;
  j["email"] = email;
  j["authorization"] = authorization;
  j["profileId"] = profileId;
  // A given replacement wins over the session's own snapshot. Passing none means keeping the own
  // one, so this cannot be used to leave a snapshot out.
  const auto& snap = replacement ? replacement : subscription;
  if (snap) j["subscription"] = snap->toJson();
  return dumpJsonText(j);
}

ZAvedoSession ZAvedoSession::decode(const QString& text, const QDateTime& now) {
  const Json j = parseJson(text);
  if (!j.is_object()) throw ZAvedoFormatError(QStringLiteral("Invalid session"));
  // These fields and profileId are required, and one missing or of the wrong type rejects the
  // whole session. A profileId of 7 passes, while "7" or 7.5 throws.
  for (const char* key : {"panel", "email", "authorization"}) {
    if (!j.contains(key) || !j[key].is_string()) throw ZAvedoFormatError(QStringLiteral("Invalid session"));
  }
  if (!j.contains("profileId") || !j["profileId"].is_number_integer()) throw ZAvedoFormatError(QStringLiteral("Invalid session"));
  ZAvedoSession s;
  s.panel = storeText(j["panel"]);
  s.email = storeText(j["email"]);
  s.authorization = storeText(j["authorization"]);
  s.profileId = j["profileId"].get<qint64>();
  // The only optional part; it is handed to tryDecode() with the current time rather than checked
  // here.
  if (j.contains("subscription")) s.subscription = ZAvedoSubscriptionSnapshot::tryDecode(j["subscription"], now);
  return s;
}

QString ZAvedoSession::toString() const {
  // The authorization goes through secret(), unlike the other fields; a credential added later
  // needs the same.
  return TextForm("ZAvedoSession").field("panel", panel).field("email", email).secret("authorization", authorization).field("profileId", profileId).str();
}

// ---- store ------------------------------------------------------------------------

SecureZAvedoStore::SecureZAvedoStore(std::shared_ptr<ZAvedoSecretStore> secrets, PreferencesLayer* preferences)
    : secrets_(std::move(secrets)), preferences_(preferences), chain_(std::make_shared<SerialQueue>()) {}

QCoro::Task<std::optional<QString>> SecureZAvedoStore::readSession() {
  // Here and in the methods below, the secrets and the queue are copied before the first wait and
  // the action captures no this, so an operation under way does not depend on the store object
  // still existing.
  auto secrets = secrets_;
  auto chain = chain_;
  co_return co_await chain->run<std::optional<QString>>([secrets]() { return secrets->read(QString::fromLatin1(kZAvedoSessionKey)); });
}

QCoro::Task<void> SecureZAvedoStore::writeSession(QString text) {
  auto secrets = secrets_;
  auto chain = chain_;
  co_await chain->run<void>([secrets, text]() -> QCoro::Task<void> {
    const QDateTime now = appClock().now();
    const ZAvedoSession next = ZAvedoSession::decode(text, now);  // a bad text aborts before anything changes
    std::optional<ZAvedoSession> stored;
    const auto storedText = co_await secrets->read(QString::fromLatin1(kZAvedoSessionKey));
    if (storedText) {
      try {
        stored = ZAvedoSession::decode(*storedText, now);
      } catch (...) {
        // An old session that does not read counts as another owner, so its support tokens go as
        // well.
        stored.reset();
      }
    }
    // The tokens are removed before the new session is written. In the other order, a failure
    // between the two steps would leave the former account's tokens beside the new session. A
    // session that differs only in profile or subscription keeps them.
    if (!stored || stored->panel != next.panel || stored->email != next.email || stored->authorization != next.authorization) {
      co_await secrets->remove(QString::fromLatin1(kZAvedoSupportTokensKey));
    }
    co_await secrets->write(QString::fromLatin1(kZAvedoSessionKey), text);
  });
}

QCoro::Task<void> SecureZAvedoStore::deleteSession() {
  auto secrets = secrets_;
  auto chain = chain_;
  co_await chain->run<void>([secrets]() -> QCoro::Task<void> {
    // Tokens go first, so a failure halfway leaves a session without tokens, not tokens without a
    // session. The remembered login is a separate entry and stays.
    co_await secrets->remove(QString::fromLatin1(kZAvedoSupportTokensKey));
    co_await secrets->remove(QString::fromLatin1(kZAvedoSessionKey));
  });
}

QCoro::Task<void> SecureZAvedoStore::writeRememberedLogin(QString panel, QString email, QString password) {
  auto secrets = secrets_;
  auto chain = chain_;
  Json j = Json::object();
  j["panel"] = panel;
  j["email"] = email;
  j["password"] = password;
  const QString text = dumpJsonText(j);
  // There is one entry for all panels, so a new login replaces the former one even if that was for
  // another panel.
  co_await chain->run<void>([secrets, text]() { return secrets->write(QString::fromLatin1(kZAvedoRememberedLoginKey), text); });
}

QCoro::Task<std::optional<ZAvedoRememberedLogin>> SecureZAvedoStore::readRememberedLogin(QString panel) {
  auto secrets = secrets_;
  auto chain = chain_;
  const auto text = co_await chain->run<std::optional<QString>>(
      [secrets]() { return secrets->read(QString::fromLatin1(kZAvedoRememberedLoginKey)); });
  if (!text) co_return std::nullopt;
  const Json j = parseJson(*text);
  if (!j.is_object()) co_return std::nullopt;
  for (const char* key : {"panel", "email", "password"}) {
    // A wrong shape means no remembered login, but text that is not JSON at all lets the parse
    // error through to the caller.
    if (!j.contains(key) || !j[key].is_string()) co_return std::nullopt;
  }
  // A login saved for another panel is not offered, yet stays stored. An empty email or password
  // also counts as none.
  if (storeText(j["panel"]) != panel || storeText(j["email"]).isEmpty() || storeText(j["password"]).isEmpty()) co_return std::nullopt;
  co_return ZAvedoRememberedLogin{storeText(j["email"]), storeText(j["password"])};
}

QCoro::Task<void> SecureZAvedoStore::deleteRememberedLogin() {
  auto secrets = secrets_;
  auto chain = chain_;
  co_await chain->run<void>([secrets]() { return secrets->remove(QString::fromLatin1(kZAvedoRememberedLoginKey)); });
}

// Runs an action in the queue and lets failures out only as ZAvedoException. An unauthorized from
// checkSupportOwner() keeps its kind, while a FormatError from the sealed file becomes storage.
template <typename T>
QCoro::Task<T> SecureZAvedoStore::supportStorage(std::function<QCoro::Task<T>()> action) {
  auto chain = chain_;
  std::optional<ZAvedoFailure> failure;
  try {
    co_return co_await chain->run<T>(std::move(action));
  } catch (const ZAvedoException& e) {
    failure = e.failure();  // the kind only: a message of the store stays inside
  } catch (...) {
    failure = ZAvedoFailure::storage;
  }
  throw ZAvedoException(*failure);
}

QCoro::Task<std::optional<ZAvedoSupportTokens>> SecureZAvedoStore::readSupportTokens(ZAvedoSupportScope scope) {
  auto secrets = secrets_;
  using Result = std::optional<ZAvedoSupportTokens>;
  co_return co_await supportStorage<Result>([secrets, scope]() -> QCoro::Task<Result> {
    co_await checkSupportOwner(secrets, scope);
    const auto text = co_await secrets->read(QString::fromLatin1(kZAvedoSupportTokensKey));
    if (!text) co_return std::nullopt;
    const Json all = zavedoMap(parseJson(*text));
    const std::string key = toStd(scope.key());
    // No entry for this scope is normal and gives none; an entry of the wrong shape below is an
    // error instead.
    if (!all.contains(key)) co_return std::nullopt;
    const Json& entry = all[key];
    if (!entry.is_object()) throw ZAvedoException(ZAvedoFailure::response);
    for (const char* name : {"visitorToken", "sessionToken"}) {
      if (!entry.contains(name) || !entry[name].is_string()) throw ZAvedoException(ZAvedoFailure::storage);
    }
    const bool isSigned = entry.contains("signed") && entry["signed"] == true;
    co_return ZAvedoSupportTokens(storeText(entry["visitorToken"]), storeText(entry["sessionToken"]), isSigned);
  });
}

QCoro::Task<void> SecureZAvedoStore::writeSupportTokens(ZAvedoSupportScope scope, ZAvedoSupportTokens tokens) {
  auto secrets = secrets_;
  co_await supportStorage<void>([secrets, scope, tokens]() -> QCoro::Task<void> {
    co_await checkSupportOwner(secrets, scope);
    const QString storeKey = QString::fromLatin1(kZAvedoSupportTokensKey);
    const auto text = co_await secrets->read(storeKey);
    // The map may hold several entries of the same session, one for each origin and inbox; those
    // of other scopes are kept as they are.
    Json all = text ? zavedoMap(parseJson(*text)) : Json::object();
    const std::string key = toStd(scope.key());
    // Unsigned tokens that are both empty are the way to delete a scope's entry. A signed record
    // is stored even with empty tokens.
    if (tokens.isSigned() || !tokens.visitorToken().isEmpty() || !tokens.sessionToken().isEmpty()) {
      all[key] = tokens.toJson();
    } else {
      all.erase(key);
    }
    // With the last entry gone the whole secret is removed, so no empty map stays behind.
    if (all.empty()) {
      co_await secrets->remove(storeKey);
    } else {
      co_await secrets->write(storeKey, dumpJsonText(all));
    }
  });
}

QString SecureZAvedoStore::reminderKey(const ZAvedoSession& session) {
  Json list = Json::array();
  list.push_back(toStd(session.panel));
  // Trimmed and lower-cased, so " Ann@Host" and "ann@host" share their dismissals. The
  // authorization is left out, so they also survive a new sign-in.
  list.push_back(toStd(session.email.trimmed().toLower()));
  return QStringLiteral("zavedo.reminders.dismissed.v1.") + sha256Hex(list);
}

std::optional<ZAvedoReminderDismissals> SecureZAvedoStore::readReminderDismissals(const ZAvedoSession& session) const {
  const auto text = preferences_->getString(reminderKey(session));
  if (!text) return std::nullopt;
  const Json j = parseJson(*text);
  // Both fields must be present. A null expiry is valid and means none is recorded, whereas a
  // missing one discards the whole record.
  if (!j.is_object() || !j.contains("traffic") || !j["traffic"].is_boolean() || !j.contains("expiry") ||
      !(j["expiry"].is_null() || j["expiry"].is_number_integer())) {
    return std::nullopt;
  }
  ZAvedoReminderDismissals r;
  r.traffic = j["traffic"].get<bool>();
  if (!j["expiry"].is_null()) r.expiry = j["expiry"].get<qint64>();
  return r;
}

QCoro::Task<void> SecureZAvedoStore::writeReminderDismissals(ZAvedoSession session, std::optional<ZAvedoReminderDismissals> record) {
  const QString key = reminderKey(session);
  bool ok = false;
  if (!record) {
    // Passing no record erases the stored one.
    ok = co_await preferences_->remove(key);
  } else {
    Json j = Json::object();
    j["traffic"] = record->traffic;
    // An unset expiry is written as null rather than left out, because the reader rejects a record
    // without that field.
    j["expiry"] = record->expiry ? Json(*record->expiry) : Json();
    ok = co_await preferences_->setString(key, dumpJsonText(j));
  }
  // The preferences report failure by returning false; it becomes an exception here so that a lost
  // write does not pass unnoticed.
  if (!ok) throw ZAvedoException(ZAvedoFailure::storage);
}

}  // namespace veldra
