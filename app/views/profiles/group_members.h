#pragma once
// A group's members as one ordered list: named proxies and groups, providers, the two
// include-all switches and the filter parts live in separate fields, and two ordering fields
// (`use-position`, `memberLayout`) keep the order the user chose across a save and a reload.
// Pure functions over immutable values; the same list serves a provider's filters.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/provider_options.h"
#include "models/proxy_group.h"

namespace veldra {

// In the order fields are written and runs are read.
enum class MemberKind { proxy, provider, allProxies, allProviders, filter, excludeFilter };

struct GroupMember {
  MemberKind kind = MemberKind::proxy;
  QString name;
  bool operator==(const GroupMember&) const = default;
};
using MemberList = QList<GroupMember>;

// One candidate of the member picker.
struct MemberPickerEntry {
  MemberKind kind = MemberKind::proxy;
  QString name;
  std::optional<QString> subtitle;
  QString title;
  bool operator==(const MemberPickerEntry&) const = default;
};

// The stored layout's name of the run a kind belongs to (a provider is in the proxy run).
QString memberRunName(MemberKind kind);
bool isFilterKind(MemberKind kind);

// A group's members: all six kinds.
struct GroupMembers {
  using Value = ProxyGroup;
  static const std::vector<MemberKind>& kinds();
  static QStringList namesOf(const ProxyGroup& value, MemberKind kind);
  static ProxyGroup withNames(ProxyGroup value, MemberKind kind, const QStringList& names);
  static MemberList membersOf(const ProxyGroup& value);
  static ProxyGroup withMembers(ProxyGroup value, const MemberList& members);
};

// A provider's filters: the filter and the exclude filter.
struct ProviderFilters {
  using Value = ProxyProviderOptions;
  static const std::vector<MemberKind>& kinds();
  static QStringList namesOf(const ProxyProviderOptions& value, MemberKind kind);
  static ProxyProviderOptions withNames(ProxyProviderOptions value, MemberKind kind, const QStringList& names);
  static MemberList membersOf(const ProxyProviderOptions& value);
  static ProxyProviderOptions withMembers(ProxyProviderOptions value, const MemberList& members);
};

// The shortest layout that reproduces the list: none when it is grouped in run order.
std::optional<QStringList> memberLayoutOf(const MemberList& members);

}  // namespace veldra
