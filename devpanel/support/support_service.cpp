/*
 * Answers a support chat's HTTP API, widget page and live channel from memory, with a canned agent
 * reply to what a contact writes. install() puts the routes on a server, either one given from
 * outside or the loopback HTTPS server that the certificate constructor starts. A request passes
 * faulted() first on nearly every route, then token lookup maps it to a contact id, and the
 * handler works on that contact's conversations. say() is the hub for messages: it stores one,
 * pushes it to live readers and queues a reply, which the worker thread later sends through say()
 * again. mutex_ guards this shared state, and changed_ wakes both worker and live channels.
 */
#include "support_service.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "support_widget_assets.h"

namespace veldra::devpanel {

namespace {

constexpr const char* kApi = "/api/v1/widget/chat";
constexpr const char* kAgentFirst = "Support";
constexpr const char* kAgentLast = "Desk";

// no-store keeps browsers and proxies from replaying an earlier answer, which matters because the
// same URL gives a different result per token and after each message.
void reply(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json");
}

// The service's error envelope.
void fail(httplib::Response& res, int status, const std::string& message) {
  reply(res, status, Json{{"status", "error"}, {"message", message}, {"data", nullptr}});
}

void succeed(httplib::Response& res, Json data) {
  reply(res, 200, Json{{"status", "success"}, {"data", std::move(data)}});
}

// Yields what follows the seven characters of "Bearer ", so "Bearer abc" gives "abc". The match is
// at position 0 and case-sensitive; a header that is missing or uses another scheme gives an empty
// string.
std::string bearer(const httplib::Request& req) {
  const std::string h = req.get_header_value("Authorization");
  return h.rfind("Bearer ", 0) == 0 ? h.substr(7) : std::string();
}

// UTC with milliseconds, so that replies in one second still order.
std::string nowIso() {
  // The clock is read once, so the seconds and the milliseconds belong to the same instant. With
  // 1045 ms since the epoch, t is 1 and ms is 45, which prints as 1970-01-01T00:00:01.045Z. The
  // zero-padded fixed width is what makes plain string comparison follow time.
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  // gmtime_r fills the local tm; gmtime would share one static buffer between the server's threads
  // and the reply worker.
  gmtime_r(&t, &tm);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
  return text;
}

std::string onePixelPng() {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
      0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The length is given explicitly because the data contains zero bytes: a string built from the
  // pointer alone would end at the first of them.
  return std::string(reinterpret_cast<const char*>(png), sizeof(png));
}

// A body's message text: a non-blank text of at most kMaxText bytes. Otherwise no text, with
// the answer's status (400 missing or not a text, 422 blank or too long) and reason.
struct MessageText {
  std::string text;
  int status = 0;
  std::string reason;
};

// The checks run from presence to type to content, so each later one can rely on the earlier. A
// text that passes is kept as sent, with its surrounding blanks. Since success implies a non-blank
// text, handlers test text.empty() to learn that the message was refused.
MessageText messageText(const Json& body) {
  const auto it = body.find("message");
  if (it == body.end()) return {{}, 400, "message is required"};
  if (!it->is_string()) return {{}, 400, "message must be a text"};
  std::string text = it->get<std::string>();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {{}, 422, "message is empty"};
  // size() counts bytes, not characters: a letter that takes two bytes in UTF-8 uses up two of
  // kMaxText.
  if (text.size() > SupportService::kMaxText) return {{}, 422, "message is too long"};
  return {std::move(text), 0, {}};
}

}  // namespace

// Delegates first, so the options, page and reply worker exist before the server does. Once the
// delegated constructor has returned, the object counts as constructed, and an exception thrown in
// this body still runs the destructor, which joins the worker.
SupportService::SupportService(X509* cert, EVP_PKEY* key, Options options) : SupportService(std::move(options)) {
  own_ = std::make_unique<httplib::SSLServer>(cert, key);
  own_->set_keep_alive_max_count(1);  // no idle keep-alive connection delays a stop
  // Set above the limit that body() checks, so a moderately oversized body still reaches the
  // handler and is counted by faulted() before its 413. Beyond four times kMaxBody the server
  // refuses it by itself.
  own_->set_payload_max_length(kMaxBody * 4);
  // What the server itself refuses (unknown paths, bodies over its limit) gets the envelope too.
  own_->set_error_handler([](const Req&, Res& res) {
    // The server calls this for its own refusals and also for error answers a handler produced. A
    // filled body means fail() or a route already wrote the answer, which must stay as it is.
    if (!res.body.empty()) return;
    fail(res, res.status,
         res.status == 404   ? "not found"
         : res.status == 413 ? "request body too large"
                             : "request refused");
  });
  install(*own_);
  // Binding before the thread starts makes the port known to origin() at once. The constructor
  // then waits until the server runs, so a caller may connect as soon as it returns.
  ownPort_ = own_->bind_to_any_port("127.0.0.1");
  ownThread_ = std::thread([this] { own_->listen_after_bind(); });
  while (!own_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The thread starts in the body, after the initialiser list, because replyWorker() uses the mutex,
// the condition variable and the pending list immediately.
SupportService::SupportService(Options options)
    : options_(std::move(options)), framePage_(supportWidgetPage()), picture_(onePixelPng()) {
  startWorker();
}

SupportService::~SupportService() {
  shutdown();
}

void SupportService::startWorker() {
  worker_ = std::thread([this] { replyWorker(); });
}

// Ends the worker first, then the own server if there is one. The joinable() checks allow a second
// call, such as an explicit shutdown followed by the destructor. With a server passed to install()
// from outside, that server has to stop calling its handlers before this object goes, since they
// hold its address.
void SupportService::shutdown() {
  {
    // Setting the flag under the lock closes the gap between a waiter's test of stopping_ and its
    // sleep; otherwise the wake-up below could fall in that gap and the join would hang.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Wakes the live channels as well as the worker: each holds a server thread until it sees
  // stopping_, and the join of the server's thread depends on them ending.
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (own_ && ownThread_.joinable()) {
    own_->stop();
    ownThread_.join();
  }
}

// Empty when the routes live on a server from outside, whose address this object doesn't know.
std::string SupportService::origin() const {
  return own_ ? "https://127.0.0.1:" + std::to_string(ownPort_) : std::string();
}

// With an own server, down really closes the listener, and a later call with another fault does
// not start it again or clear stopping_. Without one, the fault is just stored and faulted()
// answers 503, so choosing another fault brings the service back.
void SupportService::setFault(SupportFault f) {
  if (f == SupportFault::down && own_) {
    stopping_ = true;
    changed_.notify_all();
    own_->stop();
  }
  fault_ = f;
}

void SupportService::registerIdentity(const std::string& jwt, const std::string& sessionToken,
                                      const std::string& displayName) {
  std::lock_guard lock(mutex_);
  // insert_or_assign reports true for a new key alone. A jwt registered twice gets its new session
  // token but keeps its single place in the queue, so identityOrder_ and identities_ hold the same
  // keys and the trimming below removes matching entries.
  if (identities_.insert_or_assign(jwt, Identity{sessionToken, displayName}).second) identityOrder_.push_back(jwt);
  // Every identity the panel signs is new (its time is in it): keep the latest.
  while (identityOrder_.size() > kRecorded) {
    identities_.erase(identityOrder_.front());
    identityOrder_.pop_front();
  }
}

// Makes the token known in advance, as a visitor's. Being a visitor, its contact counts towards
// kMaxVisitors and can be forgotten when newer ones arrive.
void SupportService::acceptVisitor(const std::string& token) {
  std::lock_guard lock(mutex_);
  contactFor(token, true, std::string());
}

// As for a visitor, but the contact is a signed-in user, which forgetOldestVisitor() passes over.
void SupportService::acceptSession(const std::string& token) {
  std::lock_guard lock(mutex_);
  contactFor(token, false, std::string());
}

// Replaces every registered identity by this one. An empty jwt leaves none, so each exchange is
// then refused. Contacts and session tokens handed out earlier stay valid.
void SupportService::setIdentity(std::string jwt, std::string sessionToken) {
  std::lock_guard lock(mutex_);
  identities_.clear();
  identityOrder_.clear();
  if (!jwt.empty()) {
    identities_[jwt] = Identity{std::move(sessionToken), std::string()};
    identityOrder_.push_back(jwt);
  }
}

// From now on the conversation list answers with this data for whichever contact asks. The other
// routes go on using conversations_, so a uuid found in the data may be unknown to them.
void SupportService::setConversations(Json data) {
  std::lock_guard lock(mutex_);
  conversationsOverride_ = std::move(data);
}

// Builds a ready-made list for setConversations(): one conversation holding one unread agent
// message. It touches no stored state.
Json SupportService::agentReply(const std::string& text, const std::string& at, const std::string& name,
                                       const std::string& messageId) {
  Json message{
      {"uuid", messageId},
      {"id", 7},
      {"created_at", at},
      {"text_content", text},
      {"content_type", "text"},
      {"author", {{"type", "agent"}, {"first_name", name}, {"last_name", "Support"}, {"avatar_url", nullptr}}}};
  return Json::array({Json{
      {"uuid", kConversation}, {"unread_message_count", 1}, {"unread_messages", Json::array({message})}}});
}

// 0 also stands for a path first requested after kRecorded different paths were already being
// counted, as faulted() adds no further ones.
int SupportService::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

std::string SupportService::lastAuthorization() const {
  std::lock_guard lock(mutex_);
  return lastAuthorization_;
}

std::string SupportService::lastInboxHeader() const {
  std::lock_guard lock(mutex_);
  return lastInbox_;
}

std::vector<std::string> SupportService::dismissed() const {
  std::lock_guard lock(mutex_);
  return {dismissed_.begin(), dismissed_.end()};
}

// The map is walked in uuid order, which says nothing about time, so the texts are sorted by
// message id, drawn from one counter for all conversations. If message 1 is in conversation "f…"
// and message 2 in "0…", the walk finds 2 then 1, and the sort restores 1, 2.
std::vector<std::string> SupportService::messageTexts(bool agent) const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::int64_t, std::string>> found;
  for (const auto& [uuid, c] : conversations_) {
    for (const Message& m : c.messages) {
      if (m.agent == agent) found.emplace_back(m.id, m.text);
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> texts;
  for (auto& [id, text] : found) texts.push_back(std::move(text));
  return texts;
}

std::string SupportService::report(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = reports_.find(name);
  return it == reports_.end() ? std::string() : it->second;
}

// The page is compared with the built-in one on each request for /widget: any other text is served
// without the Content-Security-Policy header.
void SupportService::setFramePage(std::string html) {
  std::lock_guard lock(mutex_);
  framePage_ = std::move(html);
}

void SupportService::setPicture(std::string png) {
  std::lock_guard lock(mutex_);
  picture_ = std::move(png);
}

int SupportService::liveReaders() const {
  std::lock_guard lock(mutex_);
  return int(readers_.size());
}

// Records the request and applies the current fault. True means the answer is already written and
// the handler must return. It locks mutex_ itself, so call it before taking the lock; a handler
// that held it would deadlock. Recording comes first, so refused requests are counted too.
bool SupportService::faulted(const Req& req, Res& res) {
  {
    std::lock_guard lock(mutex_);
    // A path already known keeps counting even when the table is full; the cap stops new paths
    // from growing it without end.
    if (auto it = hits_.find(req.path); it != hits_.end()) ++it->second;
    else if (hits_.size() < kRecorded) hits_.emplace(req.path, 1);
    if (options_.recordAuthorization) lastAuthorization_ = req.get_header_value("Authorization");
    lastInbox_ = req.get_header_value("X-Libredesk-Inbox-ID");
  }
  if (stopping_) {
    fail(res, 503, "the service is stopping");
    return true;
  }
  switch (fault_.load()) {
    case SupportFault::slow:
      // Sleeps in 5 ms steps so that a stop is noticed quickly. With slowMs_ at 12, the steps
      // start at 0, 5 and 10, about 15 ms in total. The request is then handled normally, hence
      // false.
      for (int waited = 0; waited < slowMs_ && !stopping_; waited += 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return false;
    case SupportFault::unauthorized:
      // Only requests that carry a token are refused, so the page, its script and the routes that
      // hand out tokens keep working, and a client can be seen recovering from a rejected session.
      if (req.has_header("Authorization")) {
        fail(res, 401, "invalid token");
        return true;
      }
      return false;
    case SupportFault::serverError:
    case SupportFault::down: fail(res, 503, "the service is unavailable"); return true;
    default: return false;
  }
}

// Call with mutex_ held, as it reads tokens_. A result of 0 means that the 401 is already written,
// so 0 must not become a contact's id. The inbox is checked before the token.
std::int64_t SupportService::authorised(const Req& req, Res& res) {
  if (req.get_header_value("X-Libredesk-Inbox-ID") != options_.inboxId) {
    fail(res, 401, "unknown inbox");
    return 0;
  }
  const auto it = tokens_.find(bearer(req));
  if (it == tokens_.end()) {
    fail(res, 401, "invalid token");
    return 0;
  }
  return it->second;
}

std::optional<Json> SupportService::body(const Req& req, Res& res) const {
  if (req.body.size() > kMaxBody) {
    fail(res, 413, "request body too large");
    return std::nullopt;
  }
  // The third argument turns exceptions off: broken input comes back as a discarded value and
  // becomes a 400 here.
  Json json = Json::parse(req.body, nullptr, false);
  if (json.is_discarded()) {
    fail(res, 400, "malformed JSON");
    return std::nullopt;
  }
  // Handlers go on to call find() and value() on the result, and value() throws on anything but an
  // object, such as a bare array or number.
  if (!json.is_object()) {
    fail(res, 400, "the body must be a JSON object");
    return std::nullopt;
  }
  return json;
}

// Finds the token's contact or creates one; mutex_ must be held. For a known token the visitor
// flag is ignored, and an empty name leaves the stored one alone, so accepting a session again
// does not wipe the name its identity gave.
std::int64_t SupportService::contactFor(const std::string& token, bool visitor, const std::string& name) {
  if (const auto it = tokens_.find(token); it != tokens_.end()) {
    if (!name.empty()) contacts_[it->second].name = name;
    return it->second;
  }
  // The count includes the newcomer before it is stored. With a limit of 3 and 3 visitors, it
  // rises to 4, the oldest is forgotten and it falls to 3, and the new contact then fills the free
  // place.
  if (visitor && ++visitors_ > kMaxVisitors) forgetOldestVisitor();
  const std::int64_t id = nextContact_++;
  contacts_[id] = Contact{.id = id, .visitor = visitor, .name = name};
  tokens_[token] = id;
  return id;
}

// Takes the first visitor found in contacts_, whose ids are handed out in rising order. Its tokens
// and conversations go with it: a token left behind would still pass authorised() and lead to a
// contact that is gone. References to conversations held across this call may dangle.
void SupportService::forgetOldestVisitor() {
  const auto oldest = std::find_if(contacts_.begin(), contacts_.end(), [](const auto& c) { return c.second.visitor; });
  if (oldest == contacts_.end()) return;
  // Copied out because the erase below invalidates the iterator, and both later clean-ups compare
  // with the id.
  const std::int64_t id = oldest->first;
  contacts_.erase(oldest);
  --visitors_;
  std::erase_if(tokens_, [id](const auto& t) { return t.second == id; });
  std::erase_if(conversations_, [id](const auto& c) { return c.second.contact == id; });
}

std::string SupportService::newToken() {
  unsigned char bytes[24];
  RAND_bytes(bytes, sizeof bytes);
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string token;
  // The low six bits pick one of 64 characters: 200 & 63 is 8, giving 'I'. As 256 is a multiple of
  // 64, each character is equally likely, and 24 bytes give a 24-character token.
  for (unsigned char b : bytes) token += digits[b & 63];
  return token;
}

std::string SupportService::newUuid() {
  unsigned char b[16];
  RAND_bytes(b, sizeof b);
  // Marks the random bytes as a version 4 UUID: the high half of byte 6 becomes 4 (0xa7 turns into
  // 0x47), and the top two bits of byte 8 become binary 10 (0xf3 turns into 0xb3).
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  // 32 hex digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

// Gives null both for an unknown uuid and for another contact's conversation, so a caller gets the
// same 404 and can't tell that the latter exists. Use the pointer only while mutex_ stays held.
SupportService::Conversation* SupportService::conversationOf(std::int64_t contact, const std::string& uuid) {
  const auto it = conversations_.find(uuid);
  return it == conversations_.end() || it->second.contact != contact ? nullptr : &it->second;
}

// Ids come from one rising counter, which lets seenUpTo and dismissedUpTo work as simple marks:
// whatever has an id up to the mark is done with. Use the returned reference before another
// message is added to the conversation.
SupportService::Message& SupportService::addMessage(Conversation& c, bool agent, std::string text) {
  Message m{.id = nextMessage_++,
            .uuid = newUuid(),
            .conversation = c.uuid,
            .agent = agent,
            .text = std::move(text),
            .createdAt = nowIso()};
  // A contact's own message means it has read what came before.
  if (!agent) c.seenUpTo = m.id;
  c.messages.push_back(std::move(m));
  return c.messages.back();
}

Json SupportService::messageJson(const Message& m) const {
  Json author =
      m.agent ? Json{{"type", "agent"},
                            {"first_name", kAgentFirst},
                            {"last_name", kAgentLast},
                            {"avatar_url", nullptr}}
              : Json{{"type", "contact"}, {"first_name", ""}, {"last_name", ""}, {"avatar_url", nullptr}};
  return Json{{"id", m.id},
                     {"uuid", m.uuid},
                     {"conversation_uuid", m.conversation},
                     {"created_at", m.createdAt},
                     {"author", std::move(author)},
                     {"content_type", "text"},
                     {"text_content", m.text},
                     {"content", m.text},
                     {"attachments", Json::array()}};
}

// Counts agent messages past two marks. Take message 1 from the contact and 2 and 3 from the
// agent, with seenUpTo 1 and dismissedUpTo 2: both replies are unread, but only 3 still notifies,
// so the counts are 2 and 1 and unread_messages holds just 3.
Json SupportService::conversationJson(const Conversation& c, bool withMessages) const {
  Json unread = Json::array();
  int unreadCount = 0;
  int notifyCount = 0;
  // Newest first: a reader that looks at the first few sees the latest replies.
  for (auto it = c.messages.rbegin(); it != c.messages.rend(); ++it) {
    if (!it->agent || it->id <= c.seenUpTo) continue;
    ++unreadCount;
    if (it->id <= c.dismissedUpTo) continue;
    ++notifyCount;
    unread.push_back(messageJson(*it));
  }
  Json out{{"uuid", c.uuid},
                  {"status", "open"},
                  {"created_at", c.createdAt},
                  {"unread_message_count", unreadCount},
                  {"notification_unread_message_count", notifyCount},
                  {"unread_messages", std::move(unread)},
                  {"last_message", c.messages.empty() ? Json(nullptr) : messageJson(c.messages.back())}};
  if (withMessages) {
    Json all = Json::array();
    for (const Message& m : c.messages) all.push_back(messageJson(m));
    out["messages"] = std::move(all);
  }
  return out;
}

void SupportService::publish(std::int64_t contact, const Json& event) {
  // dump() without indentation escapes line breaks inside strings, so the newline added here is
  // the only one and each event stays on one line.
  const std::string line = event.dump() + "\n";
  // Each reader has its own queue, so two open pages of one contact both get the event. Nothing is
  // sent here: the channel's own thread writes it after the wake-up. Call with mutex_ held.
  for (const auto& r : readers_) {
    if (r->contact == contact) r->lines.push_back(line);
  }
  changed_.notify_all();
}

// Needs mutex_ held. The message is stored before the event is built, so the conversation sent
// along already has it as last_message and in its counts.
Json SupportService::say(Conversation& c, bool agent, const std::string& text) {
  Json message = messageJson(addMessage(c, agent, text));
  publish(c.contact,
          Json{{"type", "message"}, {"message", message}, {"conversation", conversationJson(c, false)}});
  // Just a contact's message earns a reply; answering the agent's too would make the worker reply
  // to itself without end.
  if (!agent) queueReply(c, text);
  return message;
}

void SupportService::queueReply(const Conversation& c, const std::string& text) {
  const Contact& who = contacts_[c.contact];
  std::string name = who.name;
  // Without a name, the part of the email before '@' is used; if there is no '@', find() gives
  // npos and substr() keeps the whole text.
  if (name.empty() && !who.email.empty()) name = who.email.substr(0, who.email.find('@'));
  const std::string thanks = name.empty() ? "Thanks!" : "Thanks, " + name + "!";
  // Stores the conversation's uuid rather than a reference, because the conversation may be
  // forgotten with its visitor before the reply is due.
  pending_.push_back(PendingReply{
      .due = std::chrono::steady_clock::now() + options_.replyDelay,
      .conversation = c.uuid,
      .text = thanks + " This is the development support desk: your message '" + text + "' was received."});
  changed_.notify_all();
}

// Sends queued replies when they fall due, holding the lock except while waiting. After any
// wake-up the loop starts over, so a spurious wake, a stop or a newly queued earlier reply needs
// no special case. Replies still pending at a stop are dropped.
void SupportService::replyWorker() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (pending_.empty()) {
      changed_.wait(lock);
      continue;
    }
    auto next = std::min_element(pending_.begin(), pending_.end(),
                                 [](const PendingReply& a, const PendingReply& b) { return a.due < b.due; });
    if (std::chrono::steady_clock::now() < next->due) {
      changed_.wait_until(lock, next->due);
      continue;
    }
    // Copied before the erase, which destroys the element that next points to.
    const PendingReply due = *next;
    pending_.erase(next);
    const auto it = conversations_.find(due.conversation);
    // The visitor and its conversations were forgotten while the reply waited.
    if (it == conversations_.end()) continue;
    say(it->second, true, due.text);
  }
}

// The live channel: one JSON object per line ("application/x-ndjson", which no server
// compresses and so buffers): "hello" first, then "message" for every new message of the
// contact's conversations, "ping" while idle. It ends when the reader goes or the service stops.
void SupportService::stream(const Req&, Res& res, std::int64_t contact) {
  const auto own = std::count_if(readers_.begin(), readers_.end(), [&](const auto& r) { return r->contact == contact; });
  if (own >= kLivePerContact || int(readers_.size()) >= kLiveChannels) return fail(res, 429, "too many live channels");
  auto reader = std::make_shared<LiveReader>();
  reader->contact = contact;
  // Queued before the reader is registered, so no published message can get ahead of the greeting.
  reader->lines.push_back(Json{{"type", "hello"}}.dump() + "\n");
  readers_.push_back(reader);
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  // Asks a reverse proxy that honours this header to pass lines on as they come instead of
  // collecting them.
  res.set_header("X-Accel-Buffering", "no");
  res.set_chunked_content_provider(
      "application/x-ndjson",
      [this, reader](std::size_t, httplib::DataSink& sink) {
        std::unique_lock lock(mutex_);
        const auto idleUntil = std::chrono::steady_clock::now() + options_.livePing;
        // Returns on a stop, on new lines, or once livePing has passed. The predicate matters
        // because changed_ is also notified for other contacts' messages and for queued replies.
        changed_.wait_until(lock, idleUntil, [&] { return stopping_ || !reader->lines.empty(); });
        if (stopping_) {
          sink.done();
          return true;
        }
        std::vector<std::string> lines;
        // Takes the whole queue in one step so the writing can happen without the lock; a client
        // that reads slowly then blocks its own thread and not the service.
        lines.swap(reader->lines);
        // Still empty after the wait means that the idle time ran out. The ping also reveals a
        // client that has gone, since writing to it eventually fails.
        if (lines.empty()) lines.push_back(Json{{"type", "ping"}}.dump() + "\n");
        lock.unlock();
        for (const std::string& l : lines) {
          if (!sink.write(l.data(), l.size())) return false;
        }
        return true;
      },
      [this, reader](bool) {
        // Runs when the server is finished with the response, however it ended, and frees the
        // place counted against both channel limits.
        std::lock_guard lock(mutex_);
        std::erase(readers_, reader);
      });
}

// Registration order matters: the server takes the first matching route, so the catch-all patterns
// come after the API's real ones. The handlers capture this object.
void SupportService::install(httplib::Server& server) {
  const std::string api = kApi;
  // A handler of the token's contact: run under the lock once the token is known.
  const auto forContact = [this](auto then) {
    // The action is captured by copy, since the parameter is gone by the time a request arrives.
    return [this, then](const Req& req, Res& res) {
      if (faulted(req, res)) return;
      std::lock_guard lock(mutex_);
      if (const std::int64_t contact = authorised(req, res)) then(req, res, contact);
    };
  };
  // A handler that posts a message: the body and its text are read before the lock (they touch
  // nothing shared); the handler answers a text's fault after the token's.
  const auto forMessage = [this](auto then) {
    return [this, then](const Req& req, Res& res) {
      if (faulted(req, res)) return;
      // A body that is too large or not a JSON object is answered before the token is looked at,
      // so such a request gets its 413 or 400 even with a bad token.
      const auto json = body(req, res);
      if (!json) return;
      const MessageText message = messageText(*json);
      std::lock_guard lock(mutex_);
      if (const std::int64_t contact = authorised(req, res)) then(req, res, contact, message);
    };
  };
  server.Get(api + "/auth/me", forContact([this](const Req&, Res& res, std::int64_t contact) {
               succeed(res, Json{{"is_visitor", contacts_[contact].visitor}, {"user_id", contact}});
             }));
  server.Post(api + "/auth/exchange", [this](const Req& req, Res& res) {
    if (faulted(req, res)) return;
    const auto json = body(req, res);
    if (!json) return;
    const auto jwt = json->find("jwt");
    if (jwt == json->end() || !jwt->is_string()) return fail(res, 400, "jwt is required");
    // No authorised() here: the caller is just about to obtain its session token, so the inbox is
    // checked directly.
    std::lock_guard lock(mutex_);
    if (req.get_header_value("X-Libredesk-Inbox-ID") != options_.inboxId) return fail(res, 401, "unknown inbox");
    const auto it = identities_.find(jwt->get<std::string>());
    if (it == identities_.end() || it->first.empty()) return fail(res, 401, "identity not accepted");
    // Exchanging the same jwt again finds the same session token and thus the same contact, so its
    // conversations survive a page reload.
    const std::int64_t contact = contactFor(it->second.sessionToken, false, it->second.name);
    succeed(res, Json{{"identity_provider", "support-sync"},
                             {"session_token", it->second.sessionToken},
                             {"user", {{"user_id", contact}, {"is_visitor", false}}}});
  });
  // A new visitor (a chat without a signed identity): the frame keeps both tokens through the
  // program, which gives them back at the next page load.
  server.Post(api + "/auth/visitor", [this](const Req& req, Res& res) {
    if (faulted(req, res)) return;
    // What a visitor brings is kept as long as the service runs.
    if (req.body.size() > kMaxAttributes) return fail(res, 413, "the visitor's details are too large");
    const auto json = body(req, res);
    if (!json) return;
    // A missing email and an explicit null are both accepted. Attributes differ: missing ones
    // become an empty object, while an explicit null is not an object and gets a 400.
    const Json email = json->value("email", Json());
    const Json attributes = json->value("contact_custom_attributes", Json::object());
    if (!email.is_null() && !email.is_string()) return fail(res, 400, "email must be a text");
    if (!attributes.is_object()) return fail(res, 400, "contact_custom_attributes must be an object");
    std::lock_guard lock(mutex_);
    if (req.get_header_value("X-Libredesk-Inbox-ID") != options_.inboxId) return fail(res, 401, "unknown inbox");
    const std::string visitorToken = newToken();
    const std::string sessionToken = newToken();
    const std::int64_t contact = contactFor(visitorToken, true, std::string());
    // Entered directly so that both tokens lead to one contact; contactFor() would create a second
    // contact for the unknown token.
    tokens_[sessionToken] = contact;
    Contact& c = contacts_[contact];
    c.email = email.is_string() ? email.get<std::string>() : std::string();
    c.attributes = attributes;
    succeed(res, Json{{"visitor_token", visitorToken},
                             {"session_token", sessionToken},
                             {"user", {{"user_id", contact}, {"is_visitor", true}}}});
  });
  server.Get(api + "/conversations", forContact([this](const Req&, Res& res, std::int64_t contact) {
               // A set answer replaces the list as a whole; nothing is merged or filtered by
               // contact.
               if (conversationsOverride_) return succeed(res, *conversationsOverride_);
               Json list = Json::array();
               for (const auto& [uuid, c] : conversations_) {
                 if (c.contact == contact) list.push_back(conversationJson(c, false));
               }
               succeed(res, std::move(list));
             }));
  // A new conversation with its first message.
  server.Post(api + "/conversations",
              forMessage([this](const Req&, Res& res, std::int64_t contact, const MessageText& message) {
                // Checked before the map is touched, so a refused message leaves no empty
                // conversation behind.
                if (message.text.empty()) return fail(res, message.status, message.reason);
                const std::string uuid = newUuid();
                Conversation& c = conversations_[uuid];
                // uuid and contact must be filled in before say(), which copies them into the
                // message, the live event and the queued reply.
                c.uuid = uuid;
                c.contact = contact;
                c.createdAt = nowIso();
                say(c, false, message.text);
                succeed(res, conversationJson(c, true));
              }));
  // The group matches one path segment without a slash, so longer paths such as ".../messages" do
  // not land here. matches[1] is the uuid.
  server.Get(api + R"(/conversations/([^/]+))", forContact([this](const Req& req, Res& res, std::int64_t contact) {
               const Conversation* c = conversationOf(contact, req.matches[1]);
               if (!c) return fail(res, 404, "conversation not found");
               succeed(res, conversationJson(*c, true));
             }));
  server.Post(api + R"(/conversations/([^/]+)/messages)",
              forMessage([this](const Req& req, Res& res, std::int64_t contact, const MessageText& message) {
                Conversation* c = conversationOf(contact, req.matches[1]);
                // An unknown conversation is reported before a faulty text: a blank message to a
                // wrong uuid gets 404, not 422.
                if (!c) return fail(res, 404, "conversation not found");
                if (message.text.empty()) return fail(res, message.status, message.reason);
                succeed(res, say(*c, false, message.text));
              }));
  server.Post(api + R"(/conversations/([^/]+)/update-last-seen)",
              forContact([this](const Req& req, Res& res, std::int64_t contact) {
                Conversation* c = conversationOf(contact, req.matches[1]);
                if (!c) return fail(res, 404, "conversation not found");
                // Moves the mark to the newest message, whoever wrote it, which brings both unread
                // counts to 0. An empty conversation has no id to take, and back() on it would be
                // undefined.
                if (!c->messages.empty()) c->seenUpTo = c->messages.back().id;
                succeed(res, conversationJson(*c, false));
              }));
  server.Post(api + R"(/conversations/([^/]+)/dismiss-reply-preview)", [this](const Req& req, Res& res) {
    if (faulted(req, res)) return;
    const auto json = body(req, res);
    if (!json) return;
    const auto uuid = json->find("message_uuid");
    if (uuid == json->end() || !uuid->is_string()) return fail(res, 400, "message_uuid is required");
    std::lock_guard lock(mutex_);
    const std::int64_t contact = authorised(req, res);
    if (!contact) return;
    const std::string conversation = req.matches[1];
    // A full list drops its oldest entry, so it keeps the latest kRecorded dismissals. Entries are
    // added one at a time under the lock, so testing for equality is enough.
    if (dismissed_.size() == kRecorded) dismissed_.pop_front();
    dismissed_.push_back(conversation + "/" + uuid->get<std::string>());
    // Dismissing is forgetting a preview: one the service does not know (a set conversations
    // answer, a conversation of before a restart) is already forgotten.
    if (Conversation* c = conversationOf(contact, conversation)) {
      const auto m = std::find_if(c->messages.begin(), c->messages.end(),
                                  [&](const Message& m) { return m.uuid == uuid->get<std::string>(); });
      // The mark covers the message and everything before it. max() keeps it from moving back:
      // after dismissing id 5, a late request for id 3 leaves it at 5 and the newer preview stays
      // hidden.
      if (m != c->messages.end()) c->dismissedUpTo = std::max(c->dismissedUpTo, m->id);
    }
    succeed(res, true);
  });
  server.Get(api + "/live",
             forContact([this](const Req& req, Res& res, std::int64_t contact) { stream(req, res, contact); }));
  // Whatever else is asked under the API is not there; the panel's server keeps its own
  // answer for the rest.
  const auto unknown = [this](const Req& req, Res& res) {
    // Unknown paths go through faulted() too, so they are counted in hits() and follow the chosen
    // fault like real ones.
    if (faulted(req, res)) return;
    fail(res, 404, "not found");
  };
  const std::string rest = api + "/.*";
  server.Get(rest, unknown);
  server.Post(rest, unknown);
  server.Put(rest, unknown);
  server.Delete(rest, unknown);
  server.Patch(rest, unknown);

  server.Get("/widget", [this](const Req& req, Res& res) {
    if (faulted(req, res)) return;
    // Remembers the round in which the request came. The wait below ends when the hold is lifted,
    // when the round changes or on a stop, so one waiting page can be let through while later
    // requests are held. No lock is held meanwhile, so other routes keep answering.
    const int round = frameRound_;
    while (frameHeld_ && round == frameRound_ && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (req.get_param_value("inbox_id") != options_.inboxId) {
      res.status = 404;
      res.set_content("Unknown inbox", "text/plain; charset=utf-8");
      return;
    }
    std::lock_guard lock(mutex_);
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
    // The built-in page loads its script from here and talks to this origin only; a page a
    // test sets brings its own inline scripts.
    if (framePage_ == supportWidgetPage()) {
      // Allows scripts and connections from this origin alone and blocks whatever is not listed. A
      // new kind of resource in the built-in page needs its own entry here, or the browser refuses
      // it.
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'unsafe-inline'; "
                     "img-src 'self' data:; base-uri 'none'; form-action 'none'");
    }
    res.set_content(framePage_, "text/html; charset=utf-8");
  });
  server.Get("/widget.js", [this](const Req& req, Res& res) {
    if (faulted(req, res)) return;
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(supportWidgetScript(), "text/javascript; charset=utf-8");
  });
  // Skips faulted(), so reports are stored even while a fault is set, and they don't show up in
  // hits().
  server.Get("/report", [this](const Req& req, Res& res) {
    {
      std::lock_guard lock(mutex_);
      for (const auto& [k, v] : req.params) {
        // Once kRecorded names exist, new ones are ignored but known ones can still be updated.
        // Values are cut to kMaxAttributes bytes, and a name given twice keeps its last value.
        if (reports_.size() < kRecorded || reports_.count(k)) reports_[k] = v.substr(0, kMaxAttributes);
      }
    }
    res.status = 204;
  });
  server.Get("/picture.png", [this](const Req& req, Res& res) {
    if (faulted(req, res)) return;
    std::lock_guard lock(mutex_);
    res.status = 200;
    res.set_content(picture_, "image/png");
  });
  server.Get("/file.txt", [this](const Req& req, Res& res) {
    if (faulted(req, res)) return;
    res.status = 200;
    // "attachment" makes a browser download the file under this name instead of showing it.
    res.set_header("Content-Disposition", "attachment; filename=\"file.txt\"");
    res.set_content("transcript", "application/octet-stream");
  });
}

}  // namespace veldra::devpanel
