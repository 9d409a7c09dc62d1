// The live support's inbox polling and the preview it keeps, apart from the page's life:
// the inbox exchange's coroutines are most of the support client's compile time.
#include "panel/zavedo_support_client.h"

#include "base/clock.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_failure.h"

namespace veldra {

namespace {

// Gives the text as a quoted, escaped JSON string, which openPreviewConversation places in a
// script as a literal: a quote inside the id becomes \" and cannot end the string early.
std::string jsonText(const QString& s) { return Json(s.toStdString()).dump(); }

// Waits for the end of a check and drops its failure, so that pollInbox reaches its own cleanup
// either way.
QCoro::Task<void> swallow(Completion<> c) {
  try {
    co_await c.wait();
  } catch (...) {
  }
}

}  // namespace

// ---- inbox polling and preview ----

bool ZAvedoLiveSupport::canPollInbox() const {
  // Polling runs only while the support page is not displayed but the app and its window are
  // visible, and only after a session has been seen.
  if (!backgroundRequested_ || closing() || displayed_ || !appVisible_ || !windowVisible_ || !supportSettings_.isEnabled() ||
      !lastSession_) {
    return false;
  }
  // Reading the panel identity may throw; that counts as "do not poll", so callers can use this as
  // a plain test.
  try {
    return lastSession_->panel == controller_.config().identity();
  } catch (...) {
    return false;
  }
}

// At most one timer or request exists at a time, and none while connected_ is set, so repeated
// calls are harmless.
void ZAvedoLiveSupport::scheduleInbox() {
  if (!canPollInbox() || connected_ || inboxRequest_ || inboxTimer_) return;
  LifeWatch alive = lifetime_.watch();
  inboxTimer_ = appClock().schedule(randomInboxInterval(), [this, alive] {
    if (!alive) return;
    // Cleared before the work starts, because pollInbox returns at once while a timer is set.
    inboxTimer_.reset();
    if (!backgroundOperation_) {
      track(startBackground());
    } else {
      track(pollInbox());
    }
  });
}

void ZAvedoLiveSupport::stopInbox() {
  if (inboxTimer_) inboxTimer_->cancel();
  inboxTimer_.reset();
  // The member is emptied before the cancel: checkInbox compares it with its own request, so the
  // stopped check neither updates the preview nor schedules another poll.
  if (auto r = std::move(inboxRequest_)) {
    inboxRequest_.reset();
    r->token.cancel();
    r->session->dispose();
  }
}

QCoro::Task<void> ZAvedoLiveSupport::pollInbox() {
  if (!canPollInbox() || connected_ || inboxRequest_ || inboxTimer_) co_return;
  auto request = std::make_shared<InboxRequest>();
  request->session = std::make_unique<ZAvedoSupportSession>(controller_);
  // Set before checkInbox is started, since its test holds only while this member is that same
  // request.
  inboxRequest_ = request;
  Completion<> c = Completion<>::from(checkInbox(request));
  tracked_.push_back(c);
  LifeWatch alive = lifetime_.watch();
  co_await swallow(c);
  // tracked_ belongs to the object, which may have gone during the wait, hence the look at `alive`
  // first.
  if (alive) std::erase_if(tracked_, [&](const Completion<>& t) { return t.sameAs(c); });
}

// Runs `send` with a usable chat token and retries at most once when the service calls the token
// expired. Gives nullopt when there is no inbox access or `test` stops holding at the first or
// last steps; in between, a lost `test` throws `cancelled`. Both polling and dismissal go through
// here.
template <typename T>
QCoro::Task<std::optional<T>> ZAvedoLiveSupport::requestInbox(
    ZAvedoSupportSession& session, CancelToken token, std::function<bool()> test,
    std::function<QCoro::Task<T>(ZAvedoSupportInbox&, QUrl, QString, QString)> send) {
  LifeWatch alive = lifetime_.watch();
  auto holds = [&] { return alive && test(); };
  // With a hint the session skips asking the panel whether identities are signed; without one it
  // asks.
  const auto access = co_await session.readInbox(signedHint_);
  if (!access || !holds()) co_return std::nullopt;
  signedHint_ = access->isSigned;
  if (!access->isSigned && access->token.isEmpty()) co_return std::nullopt;
  if (!inbox_) inbox_ = std::make_unique<ZAvedoSupportInbox>(platform_.inboxClient);
  ZAvedoSupportInbox* inbox = inbox_.get();
  auto cancelled = [] { throw ZAvedoSupportInboxException(ZAvedoSupportInboxFailure::cancelled); };
  auto exchange = [&]() -> QCoro::Task<QString> {
    const QString identity = co_await session.issueIdentity();
    if (!holds()) cancelled();
    co_return co_await inbox->exchangeIdentity(access->baseUrl, access->inboxId, identity, token);
  };
  bool fromExchange = false;
  QString chatToken;
  if (access->isSigned) {
    // A token from an earlier successful request is reused, so polls do not each need a new
    // identity exchange.
    if (exchangedSessionToken_) {
      chatToken = *exchangedSessionToken_;
    } else {
      chatToken = co_await exchange();
      fromExchange = true;
    }
  } else {
    chatToken = access->token;
  }
  if (!holds()) cancelled();
  auto sendWith = [&](QString t) -> QCoro::Task<T> {
    if (!holds()) cancelled();
    // Anything but the stored session token is a visitor token here, and it is checked with the
    // service before use.
    if (!access->isSigned && t != access->tokens.sessionToken()) {
      co_await inbox->verifyVisitor(access->baseUrl, access->inboxId, t, token);
      if (!holds()) cancelled();
    }
    co_return co_await send(*inbox, access->baseUrl, access->inboxId, t);
  };
  std::optional<T> result;
  bool reexchange = false;
  try {
    result = co_await sendWith(chatToken);
  } catch (const ZAvedoSupportInboxException& e) {
    // Only `expired` leads to a second try. Unsigned: a failed session token S is replaced by
    // visitor token V, but if V was the one that failed, the error goes on. Signed: the cached
    // token and the hint are dropped and one new exchange follows, unless this token was itself
    // freshly exchanged.
    if (e.failure() != ZAvedoSupportInboxFailure::expired || !holds()) throw;
    if (!access->isSigned) {
      const QString visitor = access->tokens.visitorToken();
      if (visitor.isEmpty() || visitor == chatToken) throw;
      chatToken = visitor;
    } else {
      exchangedSessionToken_.reset();
      signedHint_.reset();
      if (fromExchange) throw;
      reexchange = true;
    }
  }
  // Done outside the handler because C++ does not allow co_await inside a catch block.
  if (reexchange) chatToken = co_await exchange();
  if (!result) result = co_await sendWith(chatToken);
  if (!holds()) co_return std::nullopt;
  signedHint_ = access->isSigned;
  // Kept only after a successful send, so a refused token is never cached.
  exchangedSessionToken_ = access->isSigned ? std::optional<QString>(chatToken) : std::nullopt;
  // The visitor token did the work, so it is stored as the session token for the next poll. A
  // storage failure is ignored because the result is already in hand.
  if (!access->isSigned && chatToken != access->tokens.sessionToken()) {
    try {
      co_await session.saveInboxToken(chatToken, access->tokens, test);
    } catch (const ZAvedoException& e) {
      if (e.failure() != ZAvedoFailure::storage) throw;
    }
  }
  if (!holds()) co_return std::nullopt;
  co_return result;
}

QCoro::Task<void> ZAvedoLiveSupport::checkInbox(std::shared_ptr<InboxRequest> request) {
  LifeWatch alive = lifetime_.watch();
  // dismissPreview raises this count; if it moves during the wait, the answer predates the
  // dismissal and is dropped rather than bringing the preview back.
  const int m = messageCount_;
  ZAvedoSupportSession* session = request->session.get();
  auto test = [this, alive, request, session] {
    return alive && inboxRequest_ == request && canPollInbox() && session->isCurrent();
  };
  bool unauthorized = false;
  try {
    CancelToken token = request->token;
    const auto result = co_await requestInbox<ZAvedoSupportInboxResult>(
        *session, token, test, [token](ZAvedoSupportInbox& inbox, QUrl origin, QString inboxId, QString chat) {
          return inbox.fetch(origin, inboxId, chat, token);
        });
    if (alive && result && test() && messageCount_ == m) {
      updatePreview(result->preview ? ZAvedoSupportPreview::fromMessage(*result->preview) : std::nullopt, result->unread);
    }
  } catch (const ZAvedoException& e) {
    // A failure on the panel's side makes the next poll ask again whether identities are signed.
    if (alive && test()) signedHint_.reset();
    unauthorized = e.failure() == ZAvedoFailure::unauthorized;
  } catch (...) {
  }
  if (!alive) co_return;
  // Read before the request is cleared and its session disposed, as either would make the test
  // false.
  const bool stillWanted = test();
  if (inboxRequest_ == request) {
    inboxRequest_.reset();
    request->session->dispose();
  }
  // Other failures are retried at the next interval; `unauthorized` ends the chain here.
  if (stillWanted && !unauthorized) scheduleInbox();
}

void ZAvedoLiveSupport::updatePreview(std::optional<ZAvedoSupportPreview> preview, std::optional<bool> unread) {
  const std::optional<ZAvedoSupportPreview> shown = preview_;
  if (preview) {
    // A dismissed message is not shown again. If another preview is on show, it and the unread
    // mark stay as they are.
    for (const auto& d : dismissed_) {
      if (preview->sameMessage(d)) {
        if (!shown) setUnread(false);
        return;
      }
    }
  }
  if (unread) {
    setUnread(*unread);
  } else if (preview && !dismissed_.empty()) {
    setUnread(true);
  }
  // The same message with the same content is not set again; no preview at all clears the one
  // shown.
  if (preview && shown && preview->sameMessage(*shown) && preview->sameContent(*shown)) return;
  setPreview(std::move(preview));
}

// Hides the preview at once, then tells the service. False means that the service call failed
// while still wanted and the dismissal was taken back; true covers success, nothing to do and a
// session that is no longer current.
QCoro::Task<bool> ZAvedoLiveSupport::dismissPreview(ZAvedoSupportPreview preview) {
  if (closing() || !preview_ || !(*preview_ == preview)) co_return true;
  const bool u = unread_;
  // Keeps the newest 32 dismissals: with 32 held, the oldest goes before the new one is added.
  if (dismissed_.size() > 31) dismissed_.erase(dismissed_.begin());
  dismissed_.push_back(preview);
  ++messageCount_;
  unread_ = false;
  preview_.reset();
  notify();
  // Without a conversation and a message key the service cannot be told, so the dismissal stays
  // local.
  if (!preview.conversation || !preview.key) co_return true;
  auto session = std::make_shared<ZAvedoSupportSession>(controller_);
  CancelToken token;
  const int requestId = ++deliveryCounter_;
  dismissalRequests_.emplace(requestId, token);
  LifeWatch alive = lifetime_.watch();
  auto test = [this, alive, token, session] { return alive && !closing() && !token.isCancelled() && session->isCurrent(); };
  bool answer = false;
  bool done = false;
  try {
    const auto r = co_await requestInbox<bool>(*session, token, test,
                                               [token, preview](ZAvedoSupportInbox& inbox, QUrl origin, QString inboxId, QString chat) {
                                                 return inbox.dismissReplyPreview(origin, inboxId, chat, token, *preview.conversation,
                                                                                  *preview.key);
                                               });
    if (r && *r) {
      answer = true;
      done = true;
    }
  } catch (...) {
  }
  if (!alive) co_return true;
  if (!done) {
    // Undoes the local dismissal, but puts the preview back only if the page is not displayed and
    // no newer preview has taken its place. The test must come before session->dispose(), which
    // would make it false.
    if (test()) {
      std::erase_if(dismissed_, [&](const ZAvedoSupportPreview& d) { return d == preview; });
      if (!displayed_ && !preview_) {
        unread_ = u;
        preview_ = preview;
        notify();
      }
      answer = false;
    } else {
      answer = true;
    }
  }
  dismissalRequests_.erase(requestId);
  session->dispose();
  co_return answer;
}

void ZAvedoLiveSupport::openPreviewConversation() {
  if (closing()) return;
  // Copied first, because the next line clears the preview it comes from.
  const std::optional<QString> conversation = preview_ ? preview_->conversation : std::nullopt;
  setPreview(std::nullopt);
  if (conversation && supportSession_ && supportSession_->isCurrent() && boundView_) {
    evaluateQuietly(QStringLiteral("window.VeldraSupport?.openConversation(") + QString::fromStdString(jsonText(*conversation)) +
                    QStringLiteral(")"));
  }
}

}  // namespace veldra
