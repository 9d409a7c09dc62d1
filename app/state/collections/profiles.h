#pragma once
// The stored profiles as observable state: edited optimistically, their database steps
// chained one after another, the database's change events held back while a step is pending.

#include <QList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "base/async.h"
#include "database/database.h"
#include "models/profile.h"
#include "state/collections/optimistic.h"
#include "state/container/provider.h"

namespace veldra::state {

// The local database; the bootstrap overrides it with the opened one.
extern const Provider<Database*> databaseProvider;

using ProfileList = QList<Profile>;
// What a rewrite of custom profiles does to each profile it names, by id.
using ProfileRewrites = std::map<qint64, std::function<Profile(const Profile&)>>;

struct ProfilesStream : StreamNotifier<ProfileList> {
  Stream<ProfileList> stream() override;
  bool updateShouldNotify(const AsyncValue<ProfileList>& a, const AsyncValue<ProfileList>& b) const override {
    return !(a.valueOrNull() == b.valueOrNull()) || a.kind() != b.kind();
  }
};
extern const NotifierProvider<ProfilesStream> profilesStreamProvider;

class Profiles : public Notifier<ProfileList> {
 public:
  ProfileList build() override;
  // Element by element: an equal list notifies nobody.
  bool updateShouldNotify(const ProfileList& a, const ProfileList& b) const override { return !(a == b); }

  Profile labeled(const Profile& profile) const;
  void put(const Profile& profile);
  // The same, with `before` run in the write chain ahead of the row's write (a failure of
  // it is logged and the row written all the same).
  void put(const Profile& profile, std::function<QCoro::Task<void>()> before);
  QCoro::Task<void> del(qint64 id);
  void updateProfile(qint64 id, const std::function<Profile(const Profile&)>& update);
  void reorder(const ProfileList& profiles);
  // In the write chain and one transaction: `body` writes its own rows and names the
  // profiles to rewrite; the stored profiles and the list follow. All or nothing.
  QCoro::Task<void> rewriteCustom(std::function<ProfileRewrites(Session&)> body);

  int pendingWrites() const { return writes_->pending(); }

 private:
  QCoro::Task<void> optimisticAsync(ProfileList next, std::function<QCoro::Task<void>()> persist);
  void optimistic(ProfileList next, std::function<QCoro::Task<void>()> persist);
  std::function<QCoro::Task<void>()> serial(std::function<QCoro::Task<void>()> step);
  std::function<QCoro::Task<void>()> putLatest(std::vector<qint64> ids);
  // One transaction: the custom profiles' groups that use `oldLabel` switch to `newLabel`, and
  // the current forms of `ids` are written.
  std::function<QCoro::Task<void>()> renameCarryOver(std::vector<qint64> ids, QString oldLabel, QString newLabel);
  void reread();
  QCoro::Task<void> rereadTask(LifeWatch alive, Database* db);
  void assign(ProfileList next);
  QCoro::Task<void> rewriteStep(Database* db, std::function<ProfileRewrites(Session&)> body, LifeWatch alive);

  Database* db_ = nullptr;
  std::shared_ptr<Writes> writes_;
  std::shared_ptr<SerialQueue> chain_ = std::make_shared<SerialQueue>();
  std::shared_ptr<qint64> version_ = std::make_shared<qint64>(0);
  Lifetime lifetime_;  // last: its watches die first
};

extern const NotifierProvider<Profiles> profilesProvider;

}  // namespace veldra::state
