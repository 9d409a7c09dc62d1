/*
 * Talks to the chat service over HTTPS for one support inbox and turns its answers into an unread
 * flag, a short reply preview, a session token or a confirmed dismissal. The public calls go
 * through request(), which checks the inputs, sends, maps trouble to one failure kind and decodes
 * the JSON; each caller then checks the shape of the answer. Requests in flight share active_, so
 * close() can cancel them together, and after it new ones fail as cancelled. The text helpers in
 * front cut by grapheme cluster, so an emoji or an accented letter is not split by a count.
 */
#include "panel/zavedo_support_inbox.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include "base/async.h"
#include "base/clock.h"
#include "panel/zavedo_http.h"

namespace veldra {

namespace support_text {

// Cuts after `count` clusters. If the boundaries run out first, the text comes back whole: "Hi"
// with a count of 5 gives boundaries 1 and 2, then -1.
QString graphemes(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int taken = 0;
  qsizetype end = 0;
  while (taken < count) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return text;
    end = next;
    ++taken;
  }
  return text.left(end);
}

// Two limits apply: the number of clusters and the number of UTF-16 units. A cluster that would
// pass maxUnits is left out as a whole and ends the loop, so the result may hold fewer clusters
// than asked.
BoundedText graphemesWithin(const QString& text, int count, qsizetype maxUnits) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  BoundedText out;
  qsizetype start = 0;
  for (int taken = 0; taken < count; ++taken) {
    const qsizetype next = finder.toNextBoundary();
    if (next <= 0) break;
    qsizetype units = next - start;
    if (units > kMaxClusterUnits) {
      // An overlong cluster shrinks to its first code point: two units for a surrogate pair,
      // otherwise one. Taking one unit of a pair would leave invalid UTF-16.
      units = text.at(start).isHighSurrogate() && units > 1 && text.at(start + 1).isLowSurrogate() ? 2 : 1;
      out.shortened = true;
    }
    if (out.text.size() + units > maxUnits) {
      out.shortened = true;
      break;
    }
    out.text.append(QStringView(text).mid(start, units));
    // Moves past the full cluster even when a part of it was kept, so the dropped marks do not
    // turn up as a cluster of their own.
    start = next;
  }
  return out;
}

int graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() > 0) ++n;
  return n;
}

namespace {

// A combining or enclosing mark: a cluster never breaks before one (unless after a control).
bool isMark(char16_t c) {
  // Quick exit for Latin text. The test sees one UTF-16 unit at a time, so marks outside the basic
  // plane arrive as surrogates and count as plain.
  if (c < 0x300) return false;
  if (c <= 0x36f) return true;  // the combining diacritical marks, the usual long run
  const QChar::Category category = QChar::category(char32_t(c));
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

bool isAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The text's start with its long runs shortened where that changes neither the clusters it
// falls into nor what a bounded text keeps of them: a run of ASCII white space is one space
// (collapsing gives one anyway); a long run of marks keeps its two ends, and its cluster stays
// longer than any kept whole.
class Digest {
 public:
  // Holds the text by reference, so the string must outlive the digest.
  Digest(const QString& text, bool collapseSpace) : text_(text), collapseSpace_(collapseSpace) {}
  bool done() const { return at_ >= text_.size(); }
  // Reads on until the digest holds `units` or the text ends; the digest so far, its open run too.
  QString upTo(qsizetype units) {
    // Can be called again with a larger limit: position, output and open run are kept, so reading
    // goes on where it stopped. The limit is compared with the shortened length, which is why a
    // huge run does not fill it by itself.
    const char16_t* data = reinterpret_cast<const char16_t*>(text_.constData());
    const qsizetype size = text_.size();
    while (at_ < size && out_.size() + runUnits() < units) {
      const char16_t c = data[at_];
      const Kind kind = collapseSpace_ && isAsciiSpace(c) ? Kind::space : isMark(c) ? Kind::mark : Kind::plain;
      // The flush has to come before kind_ changes and before at_ moves on, because run() uses
      // both to tell what the closed run was and where it ended.
      if (kind != kind_ || kind == Kind::plain) flush();
      kind_ = kind;
      if (kind == Kind::plain) {
        out_.append(QChar(c));
        ++at_;
        continue;
      }
      if (runStart_ < 0) runStart_ = at_;
      ++at_;
      // The rest of the run at once: the usual long run repeats one character.
      while (at_ < size && data[at_] == c) ++at_;
    }
    // The open run is added to the returned copy but not to out_, as the next call may still
    // lengthen it.
    return out_ + run();
  }

 private:
  enum class Kind { plain, space, mark };
  // Units kept at each end of a long run of marks. With 40, a run of 80 stays whole and a run of
  // 200 becomes its first 40 and last 40.
  static constexpr qsizetype kEnd = 40;
  qsizetype runLength() const { return runStart_ < 0 ? 0 : at_ - runStart_; }
  // Must give the exact length of what run() returns, or upTo() would stop at the wrong size.
  qsizetype runUnits() const { return kind_ == Kind::space ? qMin<qsizetype>(runLength(), 1) : qMin(runLength(), 2 * kEnd); }
  QString run() const {
    if (runStart_ < 0) return {};
    if (kind_ == Kind::space) return QStringLiteral(" ");
    if (runLength() <= 2 * kEnd) return text_.mid(runStart_, runLength());
    return text_.mid(runStart_, kEnd) + text_.mid(at_ - kEnd, kEnd);
  }
  void flush() {
    out_ += run();
    runStart_ = -1;
  }
  const QString& text_;
  const bool collapseSpace_;
  qsizetype at_ = 0;
  QString out_;
  qsizetype runStart_ = -1;
  Kind kind_ = Kind::plain;
};

}  // namespace

// Works on a growing start of the text, 256 units, then 512 and so on, so a very long text is not
// segmented in full just to show a few clusters. The third result says whether more than `count`
// clusters exist, apart from any shortening by units.
LeadingText leadingGraphemes(const QString& text, int count, qsizetype maxUnits, bool collapseSpace) {
  Digest digest(text, collapseSpace);
  for (qsizetype units = 256;; units *= 2) {
    const QString start = digest.upTo(units);
    const QString cleaned = collapseSpace ? collapse(start) : start;
    // With count + 2 clusters in the start, its first count + 1 are the whole text's.
    int clusters = 0;
    // The last cluster found may be cut by the end of the start and could still grow, so one extra
    // is needed beyond the one that proves there is more. For a count of 5 that means 7 clusters,
    // unless the text has ended.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, cleaned);
    while (clusters < count + 2 && finder.toNextBoundary() > 0) ++clusters;
    if (clusters >= count + 2 || digest.done()) {
      const BoundedText shown = graphemesWithin(cleaned, count, maxUnits);
      return {shown.text, shown.shortened, clusters > count};
    }
  }
}

QString collapse(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  // The pattern matches ASCII white space, since Unicode properties are not switched on; trimmed()
  // also strips other Unicode spaces, but at the two ends alone.
  return QString(text).replace(space, QStringLiteral(" ")).trimmed();
}

bool isUuid(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12}$"),
                                     QRegularExpression::CaseInsensitiveOption);
  // The size test is needed besides the pattern, because `$` also matches before a final line
  // break and would let 37 characters through.
  return text.size() == 36 && re.match(text).hasMatch();
}

// Accepts 1 to 4096 visible ASCII characters. Spaces and line breaks are refused, as the token is
// placed in a header line.
bool isValidToken(const QString& token) {
  if (token.isEmpty() || token.size() > 4096) return false;
  for (QChar c : token) {
    if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
  }
  return true;
}

// The address must be a bare https origin, with a port allowed, since request() replaces the path
// and resolves nothing else from it.
bool isServiceOrigin(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty() &&
         !url.hasQuery() && !url.hasFragment() && (url.path().isEmpty() || url.path() == QLatin1String("/"));
}

}  // namespace support_text

namespace {

using support_text::collapse;
using support_text::graphemes;
using support_text::isUuid;

[[noreturn]] void fail(ZAvedoSupportInboxFailure kind) { throw ZAvedoSupportInboxException(kind); }

// A text of at most `limit` characters, cleaned; anything else is empty.
QString cleaned(const Json& value, qsizetype limit) {
  if (!value.is_string()) return {};
  const QString text = QString::fromStdString(value.get<std::string>());
  // A text over the limit is dropped, not cut. The limit counts UTF-16 units before white space is
  // collapsed.
  if (text.size() > limit) return {};
  return collapse(text);
}

// A missing key and a value of another type both give an empty string, so callers need one test
// for both.
QString textOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// One message fit to be shown, with the two values that rank it against others; these stay behind
// when the preview is handed out.
struct Candidate {
  Json preview;
  QDateTime at;
  qint64 id = 0;
};

// Turns one message into a preview, or gives nothing when it belongs to another conversation, has
// no accepted author type, lacks a readable time or has nothing to show. A bad name, avatar or
// message id does not reject it.
std::optional<Candidate> readPreview(const Json& message, const QString& conversation, const QUrl& origin) {
  if (message.contains("conversation_uuid")) {
    const Json& c = message["conversation_uuid"];
    if (!c.is_string() || QString::fromStdString(c.get<std::string>()) != conversation) return std::nullopt;
  }
  const auto author = message.find("author");
  if (author == message.end() || !author->is_object()) return std::nullopt;
  const QString type = textOf(*author, "type");
  if (type != QLatin1String("agent") && type != QLatin1String("ai_assistant")) return std::nullopt;
  const QString created = textOf(message, "created_at");
  if (created.isEmpty() || created.size() > 64) return std::nullopt;
  QDateTime at = QDateTime::fromString(created, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(created, Qt::ISODate);
  if (!at.isValid()) return std::nullopt;

  QString text = message.contains("text_content") ? cleaned(message["text_content"], 65536) : QString();
  // Falls back to `content` when `text_content` gave nothing, and then just for plain text.
  // Content with something like a tag is ignored: "a <b> c" is dropped, while "1 < 2" stays
  // because no `>` follows.
  if (text.isEmpty()) {
    const auto ct = message.find("content_type");
    const bool plain = ct == message.end() || ct->is_null() || (ct->is_string() && ct->get<std::string>() == "text");
    if (plain && message.contains("content")) {
      const QString content = cleaned(message["content"], 65536);
      static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
      if (!tag.match(content).hasMatch()) text = content;
    }
  }
  bool attachment = false;
  if (const auto a = message.find("attachments"); a != message.end() && a->is_array()) {
    for (const Json& item : *a) attachment = attachment || (item.is_object() && !item.empty());
  }
  if (text.isEmpty() && !attachment) return std::nullopt;

  QStringList names;
  for (const char* key : {"first_name", "last_name"}) {
    const QString part = author->contains(key) ? cleaned((*author)[key], 512) : QString();
    if (!part.isEmpty()) names << part;
  }
  const QString name = graphemes(names.join(QLatin1Char(' ')), 80);
  std::optional<QString> avatar;
  if (const QString raw = textOf(*author, "avatar_url"); !raw.isEmpty() && raw.size() <= 4096) {
    const QUrl parsed(raw, QUrl::StrictMode);
    if (parsed.isValid()) {
      // A relative avatar address is resolved against the service: "/a.png" becomes a full https
      // address there. If the result is not https or carries user info, the preview simply has no
      // avatar.
      const QUrl resolved = origin.resolved(parsed);
      if (resolved.scheme() == QLatin1String("https") && !resolved.host().isEmpty() && resolved.userInfo().isEmpty()) {
        avatar = resolved.toString(QUrl::FullyEncoded);
      }
    }
  }

  Json preview = Json::object();
  preview["conversation"] = conversation.toStdString();
  // Without a valid uuid the key is left out, and dismissReplyPreview() would refuse such a
  // message.
  if (const QString key = textOf(message, "uuid"); isUuid(key)) preview["key"] = key.toStdString();
  preview["name"] = name.toStdString();
  preview["avatar"] = avatar ? Json(avatar->toStdString()) : Json();
  preview["text"] = graphemes(text, 5).toStdString();
  // Counts the full text, not the cut one: "Hello!" has 6 clusters, so the preview shows "Hello"
  // and is marked truncated.
  preview["truncated"] = support_text::graphemeCount(text) > 5;
  // Set just for a message without text; when there is text, the attachment goes unmentioned.
  if (text.isEmpty()) preview["attachment"] = true;
  qint64 id = 0;
  if (const auto i = message.find("id"); i != message.end() && i->is_number_integer()) id = i->get<qint64>();
  return Candidate{std::move(preview), at, id};
}

std::optional<qint64> intOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<qint64>();
}

}  // namespace

// A wrong envelope or more than 200 conversations fails the whole answer, while one malformed
// conversation or message is skipped. Null data means no conversations and gives an empty result.
ZAvedoSupportInboxResult ZAvedoSupportInbox::parseConversations(const Json& answer, const QUrl& origin) {
  if (!answer.is_object() || textOf(answer, "status") != QLatin1String("success") || !answer.contains("data")) {
    fail(ZAvedoSupportInboxFailure::response);
  }
  const Json& data = answer["data"];
  if (!data.is_null() && (!data.is_array() || data.size() > 200)) fail(ZAvedoSupportInboxFailure::response);
  ZAvedoSupportInboxResult result;
  std::optional<Candidate> best;
  if (data.is_null()) return result;
  for (const Json& conversation : data) {
    if (!conversation.is_object()) continue;
    const bool hasNotification = conversation.contains("notification_unread_message_count") &&
                                 !conversation["notification_unread_message_count"].is_null();
    // A non-null notification count decides alone. If it is 0 or not an integer the conversation
    // is skipped, even when unread_message_count is positive.
    const std::optional<qint64> count = hasNotification ? intOf(conversation, "notification_unread_message_count")
                                                        : intOf(conversation, "unread_message_count");
    if (!count || *count <= 0) continue;
    // Set before the uuid check, so a conversation that cannot give a preview still counts as
    // unread.
    result.unread = true;
    const QString uuid = textOf(conversation, "uuid");
    if (!isUuid(uuid)) continue;
    // These point into `answer`, which outlives the loop, so no message is copied.
    std::vector<const Json*> candidates;
    if (const auto u = conversation.find("unread_messages"); u != conversation.end() && u->is_array() && !u->empty()) {
      for (std::size_t i = 0; i < u->size() && i < 3; ++i) candidates.push_back(&(*u)[i]);
    } else if (!hasNotification && conversation.contains("last_message")) {
      // Used when the unread list is missing or empty, and then just if the service sent no
      // notification count.
      candidates.push_back(&conversation["last_message"]);
    }
    for (const Json* message : candidates) {
      if (!message->is_object()) continue;
      auto c = readPreview(*message, uuid, origin);
      if (!c) continue;
      // The newest time wins across the conversations; at equal times the higher id does, and on a
      // full tie the earlier entry stays.
      if (!best || c->at > best->at || (c->at == best->at && c->id > best->id)) best = std::move(c);
    }
  }
  if (best) result.preview = std::move(best->preview);
  return result;
}

ZAvedoSupportInbox::ZAvedoSupportInbox(std::shared_ptr<ZAvedoHttpClient> client) : client_(std::move(client)) {}

ZAvedoSupportInbox::~ZAvedoSupportInbox() { close(); }

// Creates a client on first use when none was passed in, and keeps it for later requests.
ZAvedoHttpClient& ZAvedoSupportInbox::client() {
  if (!client_) {
    client_ = std::make_shared<ZAvedoHttpClient>(std::make_unique<ZAvedoPlainAdapter>(TrustPolicy::general(), QString()),
                                                 ZAvedoHttpClient::Defaults{});
  }
  return *client_;
}

void ZAvedoSupportInbox::close() {
  if (closed_) return;
  // Set before cancelling, so a request that wakes up during the loop already sees the inbox as
  // closed.
  closed_ = true;
  // Loops over a copy because a cancelled request may resume at once and erase its token from
  // active_. The copy also keeps the tokens alive.
  const auto active = active_;
  for (const auto& token : active) {
    if (!token->isCancelled()) token->cancel();
  }
  if (client_) client_->close();
}

// Takes its arguments by value, since the coroutine goes on after the caller's temporaries are
// gone. It returns decoded JSON or throws a ZAvedoSupportInboxException.
QCoro::Task<Json> ZAvedoSupportInbox::request(QUrl origin, QString inboxId, QString token, CancelToken cancel, QString path,
                                              std::optional<Json> payload, bool signedExchange) {
  if (closed_ || cancel.isCancelled()) fail(ZAvedoSupportInboxFailure::cancelled);
  if (!support_text::isServiceOrigin(origin) || !isUuid(inboxId) || !support_text::isValidToken(token)) {
    fail(ZAvedoSupportInboxFailure::response);
  }
  // One token per request joins three sources of cancelling: the caller, the timer and close().
  // The callbacks hold it weakly, so they do not prolong its life.
  auto requestToken = std::make_shared<CancelToken>();
  std::weak_ptr<CancelToken> weak = requestToken;
  Subscription link = cancel.onCancel([weak] {
    if (auto t = weak.lock()) t->cancel();
  });
  active_.insert(requestToken);
  // A timeout cancels the same token as the caller does; this flag is what tells the two apart
  // afterwards.
  auto timedOut = std::make_shared<bool>(false);
  TimerHandle timer = appClock().schedule(Millis(kTimeoutMs), [timedOut, weak] {
    *timedOut = true;
    if (auto t = weak.lock()) t->cancel();
  });
  // In an exchange the token travels in the body, replaces any payload and makes the request a
  // POST; the Authorization header is then left out.
  if (signedExchange) payload = Json{{"jwt", token.toStdString()}};

  // Runs on each way out after this point. It cancels the request token itself, so interrupted()
  // must be called before it, or a good answer would look cancelled.
  auto finish = [&] {
    timer.cancel();
    active_.erase(requestToken);
    if (!requestToken->isCancelled()) requestToken->cancel();
  };
  // Needed after each wait, as the inbox may have closed or the time run out meanwhile. A timeout
  // counts as a network failure, the rest as cancelled.
  auto interrupted = [&] {
    if (closed_ || requestToken->isCancelled()) {
      fail(*timedOut ? ZAvedoSupportInboxFailure::network : ZAvedoSupportInboxFailure::cancelled);
    }
  };
  try {
    ZAvedoHttpRequest r;
    r.method = payload ? QStringLiteral("POST") : QStringLiteral("GET");
    QUrl target = origin;
    target.setPath(path);
    r.url = target;
    r.headers.push_back({"Accept", "application/json"});
    if (payload) r.headers.push_back({"Content-Type", "application/json"});
    if (!signedExchange) r.headers.push_back({"Authorization", "Bearer " + token.toUtf8()});
    r.headers.push_back({"X-Libredesk-Inbox-ID", inboxId.toUtf8()});
    if (payload) r.body = QByteArray::fromStdString(payload->dump());
    r.connectTimeout = Millis(kHopTimeoutMs);
    r.receiveTimeout = Millis(kHopTimeoutMs);
    r.cancelToken = *requestToken;
    r.maxBytes = kMaxBody;
    HttpResponse response = co_await client().send(std::move(r), [](int) { return true; });
    interrupted();
    if (response.statusCode != 200 || response.body.isEmpty()) {
      // 401 and 410 mean the token has expired; 429 and 5xx count as network trouble. Other codes,
      // and a 200 with an empty body, are a bad response.
      const int s = response.statusCode;
      if (s == 401 || s == 410) fail(ZAvedoSupportInboxFailure::expired);
      if (s == 429 || s >= 500) fail(ZAvedoSupportInboxFailure::network);
      fail(ZAvedoSupportInboxFailure::response);
    }
    if (const auto length = response.value("content-length")) {
      bool ok = false;
      const qint64 n = length->toLongLong(&ok);
      if (ok && n > kMaxBody) fail(ZAvedoSupportInboxFailure::response);
    }
    Json decoded;
    auto decode = [](QByteArray body) {
      QString text;
      auto codec = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      // The decoder works lazily: assigning to a QString does the conversion, so hasError() is
      // meaningful just after this line. Being stateless, it reports a sequence cut off at the end
      // as an error.
      text = codec.decode(body);
      if (codec.hasError()) throw JsonError(QString(), QStringLiteral("Invalid UTF-8"));
      return parseJson(text);
    };
    if (response.body.size() <= 65536) {
      decoded = decode(response.body);
    } else {
      // Bodies above 65536 bytes are parsed off this thread. The lambda owns its copy of the body
      // and touches no member.
      decoded = co_await runInWorker([decode, body = response.body] { return decode(body); });
    }
    interrupted();
    finish();
    co_return decoded;
  } catch (const ZAvedoSupportInboxException&) {
    finish();
    throw;
  } catch (const HttpException& e) {
    const bool wasTimedOut = *timedOut;
    const bool closed = closed_;
    finish();
    // An oversized body arrives as an error of unknown kind, so its message text is what separates
    // it from network trouble.
    if (e.kind() == HttpErrorKind::unknown && e.message() == QLatin1String("Response too large")) {
      fail(ZAvedoSupportInboxFailure::response);
    }
    if (wasTimedOut || (!closed && e.kind() != HttpErrorKind::cancel)) fail(ZAvedoSupportInboxFailure::network);
    fail(ZAvedoSupportInboxFailure::cancelled);
  } catch (...) {
    finish();
    // Bad UTF-8 and bad JSON end here. Throwing from a handler leaves the try block, so the
    // handlers above do not catch it again.
    fail(ZAvedoSupportInboxFailure::response);
  }
}

// Returns normally just when the service reports a visitor. The flag must be the boolean true; 1
// or "true" fails as a bad response.
QCoro::Task<void> ZAvedoSupportInbox::verifyVisitor(QUrl origin, QString inboxId, QString token, CancelToken cancel) {
  const Json a = co_await request(origin, inboxId, token, cancel, QStringLiteral("/api/v1/widget/chat/auth/me"), std::nullopt, false);
  const bool ok = a.is_object() && textOf(a, "status") == QLatin1String("success") && a.contains("data") &&
                  a["data"].is_object() && a["data"].contains("is_visitor") && a["data"]["is_visitor"] == Json(true);
  if (!ok) fail(ZAvedoSupportInboxFailure::response);
}

// Trades a signed identity token for a session token, which the other calls can then send as their
// bearer token.
QCoro::Task<QString> ZAvedoSupportInbox::exchangeIdentity(QUrl origin, QString inboxId, QString identityToken,
                                                          CancelToken cancel) {
  const Json a = co_await request(origin, inboxId, identityToken, cancel, QStringLiteral("/api/v1/widget/chat/auth/exchange"),
                                  std::nullopt, true);
  if (!a.is_object() || textOf(a, "status") != QLatin1String("success") || !a.contains("data") || !a["data"].is_object()) {
    fail(ZAvedoSupportInboxFailure::response);
  }
  const Json& d = a["data"];
  if (textOf(d, "identity_provider") != QLatin1String("support-sync") || !d.contains("session_token") || !d.contains("user")) {
    fail(ZAvedoSupportInboxFailure::response);
  }
  const QString session = textOf(d, "session_token");
  const Json& user = d["user"];
  if (!support_text::isValidToken(session) || !user.is_object() || !user.contains("user_id") || !user.contains("is_visitor")) {
    fail(ZAvedoSupportInboxFailure::response);
  }
  const auto id = intOf(user, "user_id");
  // The session must belong to a real account: a positive integer id and is_visitor exactly false.
  if (!id || *id <= 0 || user["is_visitor"] != Json(false)) fail(ZAvedoSupportInboxFailure::response);
  co_return session;
}

QCoro::Task<ZAvedoSupportInboxResult> ZAvedoSupportInbox::fetch(QUrl origin, QString inboxId, QString token, CancelToken cancel) {
  const Json a = co_await request(origin, inboxId, token, cancel, QStringLiteral("/api/v1/widget/chat/conversations"),
                                  std::nullopt, false);
  co_return parseConversations(a, origin);
}

QCoro::Task<bool> ZAvedoSupportInbox::dismissReplyPreview(QUrl origin, QString inboxId, QString token, CancelToken cancel,
                                                          QString conversationId, QString messageId) {
  if (closed_ || cancel.isCancelled()) fail(ZAvedoSupportInboxFailure::cancelled);
  // Both ids are checked before the conversation id becomes part of the path, so it cannot add
  // segments to it.
  if (!isUuid(conversationId) || !isUuid(messageId)) fail(ZAvedoSupportInboxFailure::response);
  const Json a = co_await request(origin, inboxId, token, cancel,
                                  QStringLiteral("/api/v1/widget/chat/conversations/%1/dismiss-reply-preview").arg(conversationId),
                                  Json{{"message_uuid", messageId.toStdString()}}, false);
  if (!a.is_object() || textOf(a, "status") != QLatin1String("success") || !a.contains("data") || a["data"] != Json(true)) {
    fail(ZAvedoSupportInboxFailure::response);
  }
  // False is not returned: a refusal or any other answer throws instead.
  co_return true;
}

}  // namespace veldra
