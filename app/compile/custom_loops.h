#pragma once
// Loops in a custom profile: groups that contain each other, and dial links that lead back
// through groups and other dial links to the proxy they start from. Pure functions over
// names (a name denotes a proxy or a group alike).

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "models/clash_config.h"
#include "models/custom_proxy.h"
#include "models/proxy_group.h"

namespace veldra {

// Group name -> its members; a later group of a name replaces an earlier one but keeps the
// earlier one's place.
struct MembersByName {
  QStringList names;
  QHash<QString, QStringList> members;
  void set(const QString& name, QStringList list);
  static MembersByName of(const QList<ProxyGroup>& groups);
};

// Proxy name -> dial target, in order.
using DialLinks = QList<QPair<QString, QString>>;
DialLinks dialLinksOf(const QMap<QString, QString>& dialers);

// Tarjan's strongly connected components: each node's component number, numbered in the
// order the components complete (an edge between components goes from higher to lower).
std::vector<int> componentsOf(const std::vector<std::vector<int>>& adjacency);

// The groups that lie on a group loop.
QSet<QString> namesOnLoops(const MembersByName& membersByName);
// One loop from start back to start ([start, ..., start]), or none.
std::optional<QStringList> loopFrom(const QString& start, const MembersByName& membersByName);
// The loop through a group being edited with the profile's groups (an older version of the
// same group, by id, is left out).
std::optional<QStringList> proxyGroupLoop(const ProxyGroup& group, const QList<ProxyGroup>& groups);

// A group takes in every proxy: include-all-proxies with no filter of any kind.
bool takesInEveryProxy(const ProxyGroup& group);

class DialerGraph {
 public:
  DialerGraph(const QList<ProxyGroup>& groups, const DialLinks& dialers);
  // For a target: the names on the loop that letting `proxy` dial through it would close
  // (empty: no loop).
  std::function<QSet<QString>(const QString&)> loopsOf(const QString& proxy) const;

  QSet<QString> members;
  DialLinks dialers;
  QStringList edgeOrder;
  QHash<QString, QStringList> edges;
  QSet<QString> groups;
  QStringList groupOrder;
  QSet<QString> takeAll;
  QHash<QString, QStringList> reverse;
};

struct DialLoops {
  DialLoops(const QList<ProxyGroup>& groups, const DialLinks& dialers);
  QSet<QString> loopingProxies;
  QHash<QString, QList<DialerLoopIssue>> groupIssues;
};

std::function<QSet<QString>(const QString&)> dialerLoopsOf(const QList<ProxyGroup>& groups, const DialLinks& dialers,
                                                           const QString& proxy);
QSet<QString> dialerLoop(const QString& target, const QList<ProxyGroup>& groups, const DialLinks& dialers,
                         const QString& proxy);

// The custom proxies the core receives for a custom profile: those its groups use, each
// with its dial link unless the link loops (then dropped with a warning).
QList<Json> appProxiesPayload(const QList<CustomProxy>& proxies, const QMap<qint64, QString>& dialers,
                              const QList<ProxyGroup>& groups);

}  // namespace veldra
