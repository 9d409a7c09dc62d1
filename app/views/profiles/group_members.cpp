/*
 * Converts between the separate stored fields of a group, or of a provider's filters, and one
 * ordered member list. Reading splits the value into runs, one per kind except that proxies and
 * providers share the first, and weaves them together by the stored layout. Writing puts the names
 * back into their fields, then stores the layout and, for a group, the providers' positions among
 * the proxies. Both directions must agree on the order and names of the runs, or a saved order
 * does not come back.
 */
#include "views/profiles/group_members.h"

#include <QHash>

#include "components/page_bits.h"

namespace veldra {

namespace {

const std::vector<MemberKind> kGroupKinds{MemberKind::proxy,        MemberKind::provider, MemberKind::allProxies,
                                          MemberKind::allProviders, MemberKind::filter,   MemberKind::excludeFilter};
const std::vector<MemberKind> kFilterKinds{MemberKind::filter, MemberKind::excludeFilter};

// The numbers follow the order in which GroupMembers::membersOf passes its runs to interleave.
// memberLayoutOf compares them to find where a list goes back to an earlier run.
int runIndex(MemberKind kind) {
  switch (kind) {
    case MemberKind::proxy:
    case MemberKind::provider:
      return 0;
    case MemberKind::allProxies:
      return 1;
    case MemberKind::allProviders:
      return 2;
    case MemberKind::filter:
      return 3;
    case MemberKind::excludeFilter:
      return 4;
  }
  return 0;
}

// No parts gives no value rather than an empty string, so an emptied filter becomes unset.
std::optional<QString> joined(const QStringList& parts) {
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QLatin1Char('`'));
}

MemberList oneRun(const QStringList& names, MemberKind kind) {
  MemberList out;
  out.reserve(names.size());
  for (const QString& n : names) out.push_back(GroupMember{kind, n});
  return out;
}

// Takes members from the runs as the layout names them, then the rest run by run.
MemberList interleave(std::vector<MemberList> runs, const QStringList& runNames, const std::optional<QStringList>& layout) {
  // Counts how much of each run is used, so each member comes out exactly once. Layout entries
  // with an unknown name or a used-up run are passed over, and a layout that no longer fits loses
  // no member. Proxies [A, B], filter [f] and layout [proxy, filter] give A, f, B.
  std::vector<qsizetype> taken(runs.size(), 0);
  MemberList out;
  for (const QString& entry : layout.value_or(QStringList{})) {
    const qsizetype r = runNames.indexOf(entry);
    if (r < 0) continue;
    if (taken[std::size_t(r)] < runs[std::size_t(r)].size()) out.push_back(runs[std::size_t(r)][taken[std::size_t(r)]++]);
  }
  for (std::size_t r = 0; r < runs.size(); ++r)
    for (qsizetype i = taken[r]; i < runs[r].size(); ++i) out.push_back(runs[r][i]);
  return out;
}

QStringList namesOfKind(const MemberList& members, MemberKind kind) {
  QStringList out;
  for (const GroupMember& m : members)
    if (m.kind == kind) out.push_back(m.name);
  return out;
}

}  // namespace

QString memberRunName(MemberKind kind) {
  switch (kind) {
    case MemberKind::proxy:
    case MemberKind::provider:
      return QStringLiteral("proxy");
    case MemberKind::allProxies:
      return QStringLiteral("allProxies");
    case MemberKind::allProviders:
      return QStringLiteral("allProviders");
    case MemberKind::filter:
      return QStringLiteral("filter");
    case MemberKind::excludeFilter:
      return QStringLiteral("excludeFilter");
  }
  return QString();
}

bool isFilterKind(MemberKind kind) { return kind == MemberKind::filter || kind == MemberKind::excludeFilter; }

// Finds the last place where the run order steps back and records the run names before it. What
// follows is in run order, which interleave restores unaided. For [filter f, proxy A, filter g]
// the step is at A, so the layout is just [filter].
std::optional<QStringList> memberLayoutOf(const MemberList& members) {
  qsizetype j = -1;
  for (qsizetype i = 1; i < members.size(); ++i)
    if (runIndex(members[i].kind) < runIndex(members[i - 1].kind)) j = i;
  if (j < 0) return std::nullopt;
  QStringList layout;
  for (qsizetype i = 0; i < j; ++i) layout.push_back(memberRunName(members[i].kind));
  return layout;
}

// ---- Groups ----

const std::vector<MemberKind>& GroupMembers::kinds() { return kGroupKinds; }

QStringList GroupMembers::namesOf(const ProxyGroup& g, MemberKind kind) {
  switch (kind) {
    case MemberKind::proxy:
      return g.proxies.value_or(QStringList{});
    case MemberKind::provider:
      return g.use.value_or(QStringList{});
    case MemberKind::allProxies:
      return g.includeAllProxies.value_or(false) ? QStringList{QStringLiteral("*")} : QStringList{};
    case MemberKind::allProviders:
      return g.includeAllProviders.value_or(false) ? QStringList{QStringLiteral("*")} : QStringList{};
    case MemberKind::filter:
      return filterParts(g.filter);
    case MemberKind::excludeFilter:
      return filterParts(g.excludeFilter);
  }
  return {};
}

ProxyGroup GroupMembers::withNames(ProxyGroup g, MemberKind kind, const QStringList& names) {
  // No names unsets the field, for a switch too, which is then absent rather than false. For a
  // switch the names themselves do not matter, only that there are some.
  const auto list = names.isEmpty() ? std::nullopt : std::optional<QStringList>(names);
  const auto flag = names.isEmpty() ? std::nullopt : std::optional<bool>(true);
  switch (kind) {
    case MemberKind::proxy:
      g.proxies = list;
      break;
    case MemberKind::provider:
      g.use = list;
      break;
    case MemberKind::allProxies:
      g.includeAllProxies = flag;
      break;
    case MemberKind::allProviders:
      g.includeAllProviders = flag;
      break;
    case MemberKind::filter:
      g.filter = joined(names);
      break;
    case MemberKind::excludeFilter:
      g.excludeFilter = joined(names);
      break;
  }
  return g;
}

MemberList GroupMembers::membersOf(const ProxyGroup& g) {
  // The proxy run: each provider before the proxy at its effective position, the rest after
  // the last proxy.
  const QStringList proxies = g.proxies.value_or(QStringList{});
  const qsizetype n = proxies.size();
  // One bucket before each proxy and a last one, at index n, behind them all. A provider without a
  // position goes into the last; those in one bucket keep their stored order. Positions are used
  // as indexes, so they must lie within 0 to n. Proxies [A, B] and providers [P, Q] with P at 1
  // give A, P, B, Q.
  std::vector<QStringList> buckets(std::size_t(n + 1));
  const auto positions = g.effectiveUsePosition();
  for (const QString& provider : g.use.value_or(QStringList{})) {
    const auto p = positions ? positions->value(provider) : std::nullopt;
    buckets[std::size_t(p ? *p : n)].push_back(provider);
  }
  MemberList proxyRun;
  for (qsizetype i = 0; i <= n; ++i) {
    for (const QString& provider : buckets[std::size_t(i)]) proxyRun.push_back(GroupMember{MemberKind::provider, provider});
    if (i < n) proxyRun.push_back(GroupMember{MemberKind::proxy, proxies[i]});
  }
  std::vector<MemberList> runs{proxyRun,
                               oneRun(namesOf(g, MemberKind::allProxies), MemberKind::allProxies),
                               oneRun(namesOf(g, MemberKind::allProviders), MemberKind::allProviders),
                               oneRun(namesOf(g, MemberKind::filter), MemberKind::filter),
                               oneRun(namesOf(g, MemberKind::excludeFilter), MemberKind::excludeFilter)};
  return interleave(std::move(runs), {QStringLiteral("proxy"), QStringLiteral("allProxies"), QStringLiteral("allProviders"),
                                      QStringLiteral("filter"), QStringLiteral("excludeFilter")},
                    g.memberLayout);
}

ProxyGroup GroupMembers::withMembers(ProxyGroup g, const MemberList& members) {
  // A field is written only when its names differ, so an untouched one keeps its exact form, such
  // as a switch stored as false, which reads the same as an unset one.
  for (MemberKind kind : kinds()) {
    const QStringList names = namesOfKind(members, kind);
    if (names != namesOf(g, kind)) g = withNames(std::move(g), kind, names);
  }
  const auto layout = memberLayoutOf(members);
  if (layout != g.memberLayout) g.memberLayout = layout;
  qint64 total = 0;
  for (const GroupMember& m : members)
    if (m.kind == MemberKind::proxy) ++total;
  // A provider's position is the number of proxies before it. Behind the last proxy none is
  // stored, since membersOf puts it there anyway: [A, P, B, Q] stores 1 for P and nothing for Q.
  UsePositions positions;
  qint64 seen = 0;
  for (const GroupMember& m : members) {
    if (m.kind == MemberKind::proxy) ++seen;
    else if (m.kind == MemberKind::provider && seen < total) positions.insert(m.name, seen);
  }
  const UsePositions stored = g.usePosition.value_or(UsePositions{});
  if (!(positions == stored)) g.usePosition = positions.isEmpty() ? std::nullopt : std::optional<UsePositions>(positions);
  return g;
}

// ---- Provider filters ----

const std::vector<MemberKind>& ProviderFilters::kinds() { return kFilterKinds; }

QStringList ProviderFilters::namesOf(const ProxyProviderOptions& o, MemberKind kind) {
  if (kind == MemberKind::filter) return filterParts(o.filter);
  if (kind == MemberKind::excludeFilter) return filterParts(o.excludeFilter);
  return {};
}

ProxyProviderOptions ProviderFilters::withNames(ProxyProviderOptions o, MemberKind kind, const QStringList& names) {
  if (kind == MemberKind::filter) o.filter = joined(names);
  if (kind == MemberKind::excludeFilter) o.excludeFilter = joined(names);
  return o;
}

MemberList ProviderFilters::membersOf(const ProxyProviderOptions& o) {
  std::vector<MemberList> runs{oneRun(namesOf(o, MemberKind::filter), MemberKind::filter),
                               oneRun(namesOf(o, MemberKind::excludeFilter), MemberKind::excludeFilter)};
  return interleave(std::move(runs), {QStringLiteral("filter"), QStringLiteral("excludeFilter")}, o.memberLayout);
}

// The same steps as for a group, but without positions, since each of the two filter kinds has a
// run to itself.
ProxyProviderOptions ProviderFilters::withMembers(ProxyProviderOptions o, const MemberList& members) {
  for (MemberKind kind : kinds()) {
    const QStringList names = namesOfKind(members, kind);
    if (names != namesOf(o, kind)) o = withNames(std::move(o), kind, names);
  }
  const auto layout = memberLayoutOf(members);
  if (layout != o.memberLayout) o.memberLayout = layout;
  return o;
}

}  // namespace veldra
