#pragma once
#include "base/enum_table.h"
#include <QStringList>
#include <vector>

namespace veldra {

// Proxy-group types; records, the core definition and the database use the wire names.
enum class GroupType { Selector, URLTest, Fallback, LoadBalance, Relay };

template <>
struct EnumNames<GroupType> {
  static constexpr std::array<std::pair<GroupType, std::string_view>, 5> table{{
      {GroupType::Selector, "select"},
      {GroupType::URLTest, "url-test"},
      {GroupType::Fallback, "fallback"},
      {GroupType::LoadBalance, "load-balance"},
      {GroupType::Relay, "relay"},
  }};
  static constexpr std::array<std::string_view, 5> names{
      "Selector", "URLTest", "Fallback", "LoadBalance", "Relay"};
};

// The type the core reports, in any letter case and with the older spellings.
inline GroupType parseGroupType(const QString& text) {
  const QString t = text.toLower();
  if (t == u"url-test" || t == u"urltest") return GroupType::URLTest;
  if (t == u"select" || t == u"selector") return GroupType::Selector;
  if (t == u"fallback") return GroupType::Fallback;
  if (t == u"load-balance" || t == u"loadbalance") return GroupType::LoadBalance;
  if (t == u"relay") return GroupType::Relay;
  throw std::logic_error(("group type `" + text + "` is not implemented").toStdString());
}

// The core chooses the current member of these groups itself.
constexpr bool isComputedSelected(GroupType t) { return t == GroupType::URLTest || t == GroupType::Fallback; }

// The identifiers of all types ("Selector", "URLTest", ...).
inline QStringList groupTypeValueList() {
  QStringList out;
  for (const auto& [v, name] : EnumNames<GroupType>::table) out.push_back(enumNameQ(v));
  return out;
}

// The types the group editor offers: all but Relay.
inline std::vector<GroupType> selectableGroupTypes() {
  return {GroupType::Selector, GroupType::URLTest, GroupType::Fallback, GroupType::LoadBalance};
}

}  // namespace veldra
