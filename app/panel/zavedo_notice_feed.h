#pragma once
// The panel's announcements for the signed-in account: every page of the notice list, without
// duplicates, newest first, reused for an hour, with an unread flag that holds while a loaded
// notice has not been marked read on this device for this account on this panel. One feed per
// controller, shared by the home action, the announcements page and the panel services.

#include <QDateTime>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "base/json.h"
#include "lifetime/lifetime.h"
#include "panel/zavedo_controller.h"
#include "state/container/provider.h"

namespace veldra {

class PreferencesLayer;

inline constexpr char kZAvedoNoticesReadPrefix[] = "zavedo.notices.read.v1.";
inline constexpr qint64 kZAvedoNoticeCacheSeconds = 3600;

struct ZAvedoNoticeFeedResult {
  QSet<QString> ids;
  std::vector<Json> notices;
  // The binding the load ran under (compared by identity).
  std::shared_ptr<const int> scope;
};
using ZAvedoNoticeResultPtr = std::shared_ptr<const ZAvedoNoticeFeedResult>;

// Every page of "user/notice/fetch", duplicates dropped, newest first. Fails with
// ZAvedoException (`response` for a malformed list).
QCoro::Task<std::vector<Json>> loadZAvedoNotices(ZAvedoController& controller);
// The notice's `created_at` in local time: ten digits or fewer are seconds, more are
// milliseconds; text is read as an ISO date and time (local without a zone). None otherwise.
std::optional<QDateTime> zavedoNoticeDate(const Json& notice);
// Newest first; undated after dated; ties by the larger id.
void sortZAvedoNotices(std::vector<Json>& notices);
// A notice member as text (strings as they are, anything else as JSON), and a member or
// null when the notice has none.
QString zavedoNoticeText(const Json& value);
Json zavedoNoticeMember(const Json& notice, const char* key);

class ZAvedoNoticeFeed {
 public:
  // Either may be absent in tests; without preferences nothing is read or written.
  ZAvedoNoticeFeed(ZAvedoController* controller, PreferencesLayer* preferences);
  ~ZAvedoNoticeFeed();
  ZAvedoNoticeFeed(const ZAvedoNoticeFeed&) = delete;
  ZAvedoNoticeFeed& operator=(const ZAvedoNoticeFeed&) = delete;

  bool unread() const { return unread_; }
  // Told whenever `unread` changes.
  Subscription listenUnread(std::function<void(bool)> listener);

  // The cached result while under an hour old, else a new load (shared by overlapping calls).
  QCoro::Task<ZAvedoNoticeResultPtr> load();
  // A new load when open and signed in; failures are swallowed.
  QCoro::Task<void> check();
  void markRead(const ZAvedoNoticeFeedResult& result);
  void dispose();
  bool closed() const { return closed_; }

  // "id:" and the id's text, or "content:" and the digest of [title, created_at, content].
  static QString noticeId(const Json& notice);
  // Lower-case SHA-256 hex of the compact JSON text of `list`.
  static QString digest(const Json& list);
  const std::optional<QString>& readKey() const { return readKey_; }
  const QSet<QString>& readIds() const { return readIds_; }

 private:
  void useSession(ZAvedoController::SessionPtr session);
  void sessionChanged();
  QCoro::Task<ZAvedoNoticeResultPtr> refresh();
  QCoro::Task<ZAvedoNoticeResultPtr> loadFor(std::shared_ptr<const int> scope);
  void updateUnread();
  void setUnread(bool value);

  ZAvedoController* controller_;
  PreferencesLayer* preferences_;
  bool unread_ = false;
  Broadcast<bool> unreadChanges_;
  ZAvedoController::SessionPtr bound_;
  std::optional<QString> readKey_;
  QSet<QString> readIds_;
  ZAvedoNoticeResultPtr cached_;
  QDateTime cachedAt_;
  std::optional<Completion<ZAvedoNoticeResultPtr>> inFlight_;
  std::shared_ptr<const int> scope_;
  bool closed_ = false;
  Subscription listening_;
  Lifetime lifetime_;  // last: ends first
};

// The feed of a controller: made when first watched (bound to the controller's session and
// the preferences of its secure store), disposed once nobody watches it.
extern const state::Family<ZAvedoController*, state::Provider<std::shared_ptr<ZAvedoNoticeFeed>>> zavedoControllerNoticeFeed;
// The feed of the program's controller, for screens; fails with "Notice feed was closed" when
// released while waiting for the controller.
extern const state::AsyncProvider<std::shared_ptr<ZAvedoNoticeFeed>> zavedoNoticeFeedProvider;

// The automatic refresh: the controller's refresh when signed in and idle, then, when the
// session is still the same and `alive` holds, the feed's check.
QCoro::Task<void> zavedoRefreshSubscriptionAutomatically(ZAvedoController& controller, std::weak_ptr<ZAvedoNoticeFeed> feed,
                                                         LifeWatch alive);

}  // namespace veldra
