#pragma once
// View-state records of the proxies page: what a view watches, condensed so that it is
// rebuilt only when the record changes by value.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/text_form.h"
#include "enum/mode.h"
#include "enum/proxy_card_type.h"
#include "models/group.h"

namespace veldra {

// A selection resolved through nested groups.
struct SelectedProxyState {
  QString proxyName;
  bool group = false;
  std::optional<QString> testUrl;
  bool operator==(const SelectedProxyState&) const = default;
  QString toString() const {
    return TextForm("SelectedProxyState").field("proxyName", proxyName).field("group", group).field("testUrl", testUrl).str();
  }
};

struct GroupsState {
  Groups value;
  bool operator==(const GroupsState&) const = default;
  QString toString() const { return TextForm("GroupsState").field("value", std::vector<Group>(value.begin(), value.end())).str(); }
};

struct ProxiesListState {
  Groups groups;
  QSet<QString> currentUnfoldSet;
  ProxyCardType proxyCardType = ProxyCardType::standard;
  bool operator==(const ProxiesListState&) const = default;
};

struct ProxiesTabState {
  Groups groups;
  std::optional<QString> currentGroupName;
  ProxyCardType proxyCardType = ProxyCardType::standard;
  bool operator==(const ProxiesTabState&) const = default;
};

struct ProxiesTabControllerState {
  QStringList groupNames;
  std::optional<QString> currentGroupName;
  bool operator==(const ProxiesTabControllerState&) const = default;

  static ProxiesTabControllerState of(const ProxiesTabState& tab);
  QString toString() const {
    return TextForm("ProxiesTabControllerState")
        .field("groupNames", groupNames)
        .field("currentGroupName", currentGroupName)
        .str();
  }
};

// Groups with every `now` (of the groups and of their members) cleared, so the record
// changes with groups and members but not with selections.
Groups withoutCurrentMembers(const Groups& groups);
// The groups the proxies page shows in an outbound mode: none in direct mode, in rule mode
// those whose `hidden` is false (no value counts as hidden), all in global mode; with
// every `now` cleared.
GroupsState groupsStateFor(const Groups& groups, Mode mode);
// Per group only the members whose search fields match; groups left empty are dropped.
// A search without terms gives the groups themselves.
GroupsState filterGroupsState(const GroupsState& state, const QString& searchText);

// Any collection watched by content: lists in order, sets and maps by entries.
template <typename T>
struct SelectValue {
  T value;
  bool operator==(const SelectValue&) const = default;
};

}  // namespace veldra
