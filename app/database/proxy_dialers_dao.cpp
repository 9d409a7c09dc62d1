#include "database/proxy_dialers_dao.h"

#include "database/column_forms.h"

namespace veldra {

ProxyDialer toProxyDialer(const RawProxyDialer& row) { return ProxyDialer{row.profileId, row.proxyId, row.target}; }

RawProxyDialer toCompanion(const ProxyDialer& dialer) {
  return RawProxyDialer{dialer.profileId, dialer.proxyId, dialer.target};
}

Selectable<RawProxyDialer> ProxyDialersDao::query(std::int64_t profileId) {
  Database* db = &db_;
  return Selectable<RawProxyDialer>(db_, {"proxy_dialers"}, [db, profileId]() -> QCoro::Task<std::vector<RawProxyDialer>> {
    auto job = [profileId](Session& s) {
      return s.readRows<RawProxyDialer>(
          "proxy_dialers", schema::proxyDialers().selectAll() + " WHERE profile_id = ?", {profileId},
          [](SQLite::Statement& st) {
            return RawProxyDialer{readInt(st, "profile_id"), readInt(st, "proxy_id"), readText(st, "target")};
          });
    };
    co_return co_await db->run(std::move(job));
  });
}

void ProxyDialersDao::setProfileDialersWithBatch(std::int64_t profileId, Batch& batch,
                                                 std::vector<std::pair<std::int64_t, QString>> dialers) {
  batch.add([profileId, dialers = std::move(dialers)](Session& s) {
    s.remove(schema::proxyDialers(), "profile_id = ?", {profileId});
    for (const auto& [proxy, target] : dialers)
      s.put(schema::proxyDialers(), {{"profile_id", profileId}, {"proxy_id", proxy}, {"target", target}});
  });
}

QCoro::Task<void> ProxyDialersDao::set(std::int64_t profileId, std::int64_t proxyId, std::optional<QString> target) {
  auto job = [=](Session& s) {
    if (!target) {
      s.remove(schema::proxyDialers(), "profile_id = ? AND proxy_id = ?", {profileId, proxyId});
    } else {
      s.put(schema::proxyDialers(), {{"profile_id", profileId}, {"proxy_id", proxyId}, {"target", *target}});
    }
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<std::map<std::int64_t, QSet<QString>>> ProxyDialersDao::targetsNaming(QSet<QString> names) {
  auto job = [names](Session& s) { return profilesNaming(s, schema::proxyDialers(), QStringLiteral("target"), names); };
  co_return co_await db_.run(std::move(job));
}

int ProxyDialersDao::renameTarget(Session& s, std::int64_t profileId, const QString& newName,
                                  const QString& oldName) {
  return renameInProfile(s, schema::proxyDialers(), QStringLiteral("target"), profileId, newName, oldName);
}

QCoro::Task<int> ProxyDialersDao::renameTarget(std::int64_t profileId, QString newName, QString oldName) {
  auto job = [=](Session& s) { return renameTarget(s, profileId, newName, oldName); };
  const int changed = co_await db_.run(std::move(job));
  co_return changed;
}

}  // namespace veldra
