#include "panel/zavedo_notice_feed.h"

#include <QCryptographicHash>

#include "base/clock.h"
#include "base/exceptions.h"
#include "base/text_form.h"
#include "panel/zavedo_failure.h"
#include "settings/preferences_layer.h"

// The notice list (loading, dates, order) is in zavedo_notice_list.cpp and the providers in
// zavedo_notice_providers.cpp: each unit compiles its own share of the JSON and coroutine code.

namespace veldra {

// ---- the feed ------------------------------------------------------------------------

QString ZAvedoNoticeFeed::digest(const Json& list) {
  return QString::fromLatin1(QCryptographicHash::hash(dumpJson(list), QCryptographicHash::Sha256).toHex());
}

QString ZAvedoNoticeFeed::noticeId(const Json& notice) {
  const Json id = zavedoNoticeMember(notice, "id");
  if (!id.is_null()) return QStringLiteral("id:") + zavedoNoticeText(id);
  return QStringLiteral("content:") +
         digest(Json::array({zavedoNoticeMember(notice, "title"), zavedoNoticeMember(notice, "created_at"),
                             zavedoNoticeMember(notice, "content")}));
}

ZAvedoNoticeFeed::ZAvedoNoticeFeed(ZAvedoController* controller, PreferencesLayer* preferences)
    : controller_(controller), preferences_(preferences) {
  useSession(controller_ ? controller_->session() : nullptr);
  if (controller_) listening_ = controller_->listen([this] { sessionChanged(); });
}

ZAvedoNoticeFeed::~ZAvedoNoticeFeed() { dispose(); }

Subscription ZAvedoNoticeFeed::listenUnread(std::function<void(bool)> listener) {
  return unreadChanges_.subscribe(std::move(listener));
}

void ZAvedoNoticeFeed::useSession(ZAvedoController::SessionPtr session) {
  bound_ = std::move(session);
  scope_ = std::make_shared<const int>(0);
  inFlight_.reset();
  cached_.reset();
  readIds_.clear();
  readKey_.reset();
  if (bound_) {
    readKey_ = QString::fromLatin1(kZAvedoNoticesReadPrefix) +
               digest(Json::array({toStd(bound_->panel), toStd(bound_->email)}));
  }
  if (readKey_ && preferences_) {
    try {
      if (const auto stored = preferences_->getStringList(*readKey_)) {
        for (const QString& id : *stored) readIds_.insert(id);
      }
    } catch (...) {
      readIds_.clear();  // not a list of strings: ignored
    }
  }
  setUnread(false);
}

void ZAvedoNoticeFeed::sessionChanged() {
  if (closed_ || !controller_) return;
  if (controller_->session() == bound_) return;
  useSession(controller_->session());
  (void)Completion<>::from(check());
}

QCoro::Task<ZAvedoNoticeResultPtr> ZAvedoNoticeFeed::load() {
  if (!closed_ && controller_ && bound_ == controller_->session() && cached_) {
    const qint64 age = cachedAt_.secsTo(appClock().now());
    // A copy: QCoro's co_return moves from any non-const lvalue, which would empty the cache.
    if (age >= 0 && age < kZAvedoNoticeCacheSeconds) co_return ZAvedoNoticeResultPtr(cached_);
  }
  co_return co_await refresh();
}

QCoro::Task<void> ZAvedoNoticeFeed::check() {
  if (closed_ || !bound_) co_return;
  try {
    (void)co_await refresh();
  } catch (...) {
  }
}

QCoro::Task<ZAvedoNoticeResultPtr> ZAvedoNoticeFeed::refresh() {
  if (inFlight_) co_return co_await inFlight_->wait();
  const std::shared_ptr<const int> scope = scope_;
  Completion<ZAvedoNoticeResultPtr> flight = Completion<ZAvedoNoticeResultPtr>::from(loadFor(scope));
  const LifeWatch alive = lifetime_.watch();
  if (!flight.isDone()) {
    inFlight_ = flight;
    flight.onDone([this, alive, scope, flight] {
      if (alive && scope_ == scope && inFlight_ && inFlight_->sameAs(flight)) inFlight_.reset();
    });
  }
  co_return co_await flight.wait();
}

QCoro::Task<ZAvedoNoticeResultPtr> ZAvedoNoticeFeed::loadFor(std::shared_ptr<const int> scope) {
  if (closed_ || !controller_) throw StateError(QStringLiteral("Notice feed was closed"));
  const LifeWatch alive = lifetime_.watch();
  ZAvedoController* controller = controller_;
  std::vector<Json> notices = co_await loadZAvedoNotices(*controller);
  if (!alive || closed_ || scope_ != scope || bound_ != controller_->session()) {
    throw ZAvedoException(ZAvedoFailure::unauthorized);
  }
  auto result = std::make_shared<ZAvedoNoticeFeedResult>();
  for (const Json& n : notices) result->ids.insert(noticeId(n));
  result->notices = std::move(notices);
  result->scope = scope;
  cached_ = result;
  cachedAt_ = appClock().now();
  updateUnread();
  co_return result;
}

void ZAvedoNoticeFeed::updateUnread() {
  if (!cached_) return setUnread(false);
  for (const QString& id : cached_->ids) {
    if (!readIds_.contains(id)) return setUnread(true);
  }
  setUnread(false);
}

void ZAvedoNoticeFeed::setUnread(bool value) {
  if (unread_ == value) return;
  unread_ = value;
  unreadChanges_.publish(value);
}

void ZAvedoNoticeFeed::markRead(const ZAvedoNoticeFeedResult& result) {
  if (closed_ || !readKey_ || result.scope != scope_) return;
  bool added = false;
  for (const QString& id : result.ids) {
    if (!readIds_.contains(id)) {
      readIds_.insert(id);
      added = true;
    }
  }
  if (!added) return;
  updateUnread();
  if (!preferences_) return;
  QStringList ids(readIds_.begin(), readIds_.end());
  ids.sort();
  (void)Completion<bool>::from(preferences_->setStringList(*readKey_, ids));  // a failed write keeps the marks in memory
}

void ZAvedoNoticeFeed::dispose() {
  if (closed_) return;
  closed_ = true;
  listening_ = Subscription();
  inFlight_.reset();
  unreadChanges_.close();
}

}  // namespace veldra
