#include "state/collections/profiles.h"

#include <algorithm>

#include "contract/contract.h"
#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "models/references.h"

namespace veldra::state {

const Provider<Database*> databaseProvider("databaseProvider", Lifespan::keepAlive, [](Ref&) -> Database* {
  contract::violated("the database is installed at start-up");
});

namespace {

ProfileList toProfiles(const std::vector<RawProfile>& rows) {
  ProfileList out;
  out.reserve(static_cast<qsizetype>(rows.size()));
  for (const auto& row : rows) out << toProfile(row);
  return out;
}

QCoro::Task<void> reportFailure(QCoro::Task<void> task) {
  try {
    co_await task;
  } catch (...) {
    reportOptimisticFailure(std::current_exception());
  }
}

}  // namespace

Stream<ProfileList> ProfilesStream::stream() {
  Database* db = ref().read(databaseProvider);
  return [db](std::function<void(ProfileList)> onData, std::function<void(std::exception_ptr)>) {
    return db->profilesDao().query().watch([onData](std::vector<RawProfile> rows) { onData(toProfiles(rows)); });
  };
}

ProfileList Profiles::build() {
  db_ = ref().read(databaseProvider);
  writes_ = std::make_shared<Writes>([this, alive = lifetime_.watch()] {
    if (alive.alive()) reread();
  });
  ref().listen(profilesStreamProvider, [this](const auto&, const AsyncValue<ProfileList>& next) {
    if (!mounted() || !writes_->admit()) return;
    assign(next.valueOrNull().value_or(ProfileList{}));
  });
  return ref().read(profilesStreamProvider).valueOrNull().value_or(ProfileList{});
}

void Profiles::assign(ProfileList next) {
  if (!mounted() || !updateShouldNotify(state(), next)) return;
  ++*version_;
  setState(std::move(next));
}

Profile Profiles::labeled(const Profile& profile) const { return optimizeLabel(state(), profile); }

QCoro::Task<void> Profiles::optimisticAsync(ProfileList next, std::function<QCoro::Task<void>()> persist) {
  const ProfileList previous = state();
  auto version = version_;
  auto alive = lifetime_.watch();
  std::function<QCoro::Task<void>()> body = [this, previous, next, persist, version, alive]() -> QCoro::Task<void> {
    assign(next);
    const qint64 mine = *version;
    try {
      auto task = persist();
      co_await task;
    } catch (...) {
      // Undo only when nothing replaced the value since: a later change keeps its own.
      if (alive.alive() && *version == mine) assign(previous);
      throw;
    }
  };
  auto writes = writes_;
  auto task = writes->track(std::move(body));
  co_await task;
}

void Profiles::optimistic(ProfileList next, std::function<QCoro::Task<void>()> persist) {
  reportFailure(optimisticAsync(std::move(next), std::move(persist)));
}

std::function<QCoro::Task<void>()> Profiles::serial(std::function<QCoro::Task<void>()> step) {
  auto chain = chain_;
  return [chain, step]() -> QCoro::Task<void> {
    auto task = chain->run<void>(step);
    co_await task;
  };
}

std::function<QCoro::Task<void>()> Profiles::putLatest(std::vector<qint64> ids) {
  return [this, ids, alive = lifetime_.watch(), db = db_]() -> QCoro::Task<void> {
    for (qint64 id : ids) {
      if (!alive.alive()) co_return;
      // The form current when the step runs: a later edit decides what is written.
      auto profile = getProfile(state(), id);
      if (!profile) continue;
      auto task = db->profilesDao().put(toCompanion(*profile, profile->order));
      co_await task;
    }
  };
}

void Profiles::reread() { rereadTask(lifetime_.watch(), db_); }

// A member coroutine: its inputs live in its own frame until it ends.
QCoro::Task<void> Profiles::rereadTask(LifeWatch alive, Database* db) {
  try {
    auto task = db->profilesDao().query().get();
    auto rows = co_await task;
    if (!alive.alive() || !mounted()) co_return;
    if (writes_->admit()) assign(toProfiles(rows));
  } catch (...) {
    reportReread(std::current_exception());
  }
}

QCoro::Task<void> Profiles::rewriteCustom(std::function<ProfileRewrites(Session&)> body) {
  std::function<QCoro::Task<void>()> step = [this, db = db_, body = std::move(body), alive = lifetime_.watch()]() {
    return rewriteStep(db, body, alive);
  };
  auto writes = writes_;
  auto task = writes->track(serial(std::move(step)));
  co_await task;
}

QCoro::Task<void> Profiles::rewriteStep(Database* db, std::function<ProfileRewrites(Session&)> body, LifeWatch alive) {
  auto job = [body](Session& s) {
    ProfileRewrites rewrites = body(s);
    for (const auto& [id, rewrite] : rewrites) {
      auto row = ProfilesDao::getStored(s, id);
      if (!row) continue;
      // The stored row keeps its sealed identity: the rewrites never touch it.
      const Profile stored = toProfile(*row);
      const Profile changed = rewrite(stored);
      if (!(changed == stored)) ProfilesDao::putStored(s, toCompanion(changed));
    }
    return rewrites;
  };
  auto task = db->transaction(std::move(job));
  ProfileRewrites rewrites = co_await task;
  if (!alive.alive() || !mounted()) co_return;
  ProfileList list = state();
  for (auto& p : list) {
    auto it = rewrites.find(p.id);
    if (it != rewrites.end()) p = it->second(p);
  }
  assign(std::move(list));
}

void Profiles::put(const Profile& profile) { put(profile, {}); }

std::function<QCoro::Task<void>()> Profiles::renameCarryOver(std::vector<qint64> ids, QString oldLabel,
                                                              QString newLabel) {
  return [this, ids, oldLabel, newLabel, alive = lifetime_.watch(), db = db_]() -> QCoro::Task<void> {
    if (!alive.alive()) co_return;
    // The forms current when the step runs, as in putLatest.
    std::vector<RawProfile> rows;
    for (qint64 id : ids) {
      if (auto profile = getProfile(state(), id)) rows.push_back(toCompanion(*profile, profile->order));
    }
    // One transaction: the groups' uses and the profiles commit or roll back together.
    Batch batch;
    batch.add([oldLabel, newLabel](Session& s) {
      ProxyGroupsDao::renameUse(s, ProfilesDao::customIds(s), newLabel, oldLabel);
    });
    auto sealing = db->profilesDao().putAllWithBatch(batch, std::move(rows));
    co_await sealing;
    auto task = db->execute(std::move(batch));
    co_await task;
  };
}

void Profiles::put(const Profile& profile, std::function<QCoro::Task<void>()> before) {
  const Profile next = labeled(profile);
  ProfileList list = state();
  std::optional<QString> oldLabel;
  auto existing = std::find_if(list.begin(), list.end(), [&](const Profile& p) { return p.id == next.id; });
  if (existing != list.end()) {
    oldLabel = existing->realLabel();
    *existing = next;
  } else {
    auto at = std::find_if(list.begin(), list.end(), [&](const Profile& p) { return !ProfilesDao::compare(p, next); });
    list.insert(at, next);
  }
  std::function<QCoro::Task<void>()> write;
  const QString newLabel = next.realLabel();
  if (next.type != ProfileType::custom && oldLabel && *oldLabel != newLabel) {
    // Custom profiles name a subscription they take proxies from by its label: they follow
    // the rename, in their provider keys and in their groups' uses.
    const Renames renames{{*oldLabel, newLabel}};
    std::vector<qint64> changed;
    for (Profile& p : list) {
      if (p.type != ProfileType::custom) continue;
      ProfileOverrides renamed = renamedProxyProviders(p.overrides, renames);
      if (renamed == p.overrides) continue;
      p.overrides = std::move(renamed);
      changed.push_back(p.id);
    }
    changed.push_back(next.id);
    write = renameCarryOver(std::move(changed), *oldLabel, newLabel);
  } else {
    write = putLatest({next.id});
  }
  if (before) {
    write = [before = std::move(before), write = std::move(write)]() -> QCoro::Task<void> {
      try {
        auto first = before();
        co_await first;
      } catch (...) {
        logWarning("Before a profile's row: " + compactError(std::current_exception()));
      }
      auto task = write();
      co_await task;
    };
  }
  optimistic(std::move(list), serial(std::move(write)));
}

QCoro::Task<void> Profiles::del(qint64 id) {
  ProfileList list = state();
  list.removeIf([id](const Profile& p) { return p.id == id; });
  Database* db = db_;
  std::function<QCoro::Task<void>()> step = [db, id]() -> QCoro::Task<void> {
    auto task = db->deleteProfile(id);
    co_await task;
  };
  auto task = optimisticAsync(std::move(list), serial(std::move(step)));
  co_await task;
}

void Profiles::updateProfile(qint64 id, const std::function<Profile(const Profile&)>& update) {
  ProfileList list = state();
  for (auto& p : list) {
    if (p.id != id) continue;
    Profile updated = update(p);
    if (updated == p) return;
    p = std::move(updated);
    optimistic(std::move(list), serial(putLatest({id})));
    return;
  }
}

void Profiles::reorder(const ProfileList& profiles) {
  ProfileList list = profiles;
  std::vector<qint64> changed;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list[i].order == i) continue;
    list[i].order = i;
    changed.push_back(list[i].id);
  }
  optimistic(std::move(list), serial(putLatest(std::move(changed))));
}

const NotifierProvider<ProfilesStream> profilesStreamProvider("profilesStreamProvider", Lifespan::autoDispose);
const NotifierProvider<Profiles> profilesProvider("profilesProvider", Lifespan::keepAlive);

}  // namespace veldra::state
