#pragma once
// A custom profile's proxy groups and dial links as observable state, edited optimistically.
// A group rename reaches the other groups' members, rule and dial targets, the profile's
// overrides and selections in one transaction, inside the profile collection's write chain.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "models/profile.h"
#include "models/proxy_group.h"
#include "state/collections/optimistic_stream.h"

namespace veldra::state {

using ProxyGroupList = QList<ProxyGroup>;

class ProxyGroups : public OptimisticCollection<ProxyGroupList> {
 public:
  explicit ProxyGroups(qint64 profileId) : profileId_(profileId) {}

  // False (nothing changes) when another group already has the name; otherwise adds the
  // group at the end or replaces the group with its id, carrying a rename everywhere.
  bool put(const ProxyGroup& group);
  // Replaces the profile's whole group list, keyed "a0", "a1", ... by position.
  void setAll(const ProxyGroupList& groups);
  void delAll(const QSet<qint64>& ids);
  // Moves the group at `from` so that it ends at `to`; writes only that group.
  void order(int from, int to);
  void insertAfterEach(const QHash<qint64, ProxyGroup>& inserts);

 protected:
  Stream<ProxyGroupList> changes(Database* db) override;
  std::function<QCoro::Task<ProxyGroupList>()> oneShot(Database* db) override;

 private:
  qint64 profileId_;
};

// Carries a proxy or group rename into the profile's stored groups, rule targets and dial
// targets (inside the caller's transaction); answers the rewrite of the profile itself.
std::function<Profile(const Profile&)> renameProxyIn(Session& s, qint64 profileId, const QString& newName,
                                                    const QString& oldName, bool group);

// Proxy id -> the name of the proxy or group it dials through.
using DialerMap = QMap<qint64, QString>;

class ProxyDialers : public OptimisticCollection<DialerMap> {
 public:
  explicit ProxyDialers(qint64 profileId) : profileId_(profileId) {}
  // No target removes the proxy's dialer; the row is written even when nothing changes.
  void set(qint64 proxyId, const std::optional<QString>& target);
  void setAll(const DialerMap& dialers);

 protected:
  Stream<DialerMap> changes(Database* db) override;
  std::function<QCoro::Task<DialerMap>()> oneShot(Database* db) override;

 private:
  qint64 profileId_;
};

// The number of the profile's groups, for the profile list.
struct ProfileGroupsCount : StreamNotifier<qint64> {
  explicit ProfileGroupsCount(qint64 profileId) : profileId(profileId) {}
  Stream<qint64> stream() override;
  qint64 profileId;
};

extern const Family<qint64, NotifierProvider<ProxyGroups>> proxyGroupsProvider;

extern const Family<qint64, NotifierProvider<ProxyDialers>> proxyDialersProvider;

extern const Family<qint64, NotifierProvider<ProfileGroupsCount>> profileGroupsCountProvider;

}  // namespace veldra::state
