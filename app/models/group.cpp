/*
 * Converts proxy groups to and from JSON, finds them by name, decides which member counts as
 * selected and ranks delays. For repeated names both lookups let the last group win: getGroup()
 * scans backwards and returns a copy, while GroupIndex hashes the names once for many lookups.
 */
#include "models/group.h"

#include <algorithm>

namespace veldra {

Group Group::fromJson(const Json& j) {
  JsonIn in(j);
  Group g;
  const QString type = in.req<QString>("type");
  // Any parse failure becomes a JsonError that names the field and lists the accepted types.
  try {
    g.type = parseGroupType(type);
  } catch (const std::exception&) {
    throw JsonError("type", "`" + type + "` is not one of the supported values: " + enumWireNames<GroupType>().join(", "));
  }
  g.all = in.opt<std::vector<Proxy>>("all");
  g.now = in.maybe<QString>("now");
  g.hidden = in.maybe<bool>("hidden");
  g.testUrl = in.maybe<QString>("testUrl");
  g.icon = in.opt<QString>("icon");
  g.name = in.req<QString>("name");
  return g;
}

Json Group::toJson() const {
  Json j = Json::object();
  j["type"] = toJsonValue(type);
  j["all"] = toJsonValue(all);
  j["now"] = toJsonValue(now);
  j["hidden"] = hidden ? Json(*hidden) : Json();
  j["testUrl"] = toJsonValue(testUrl);
  j["icon"] = icon;
  j["name"] = name;
  return j;
}

QString Group::toString() const {
  return TextForm("Group")
      .field("type", type)
      .field("all", all)
      .field("now", now)
      .field("hidden", hidden)
      .field("testUrl", testUrl)
      .field("icon", icon)
      .field("name", name)
      .str();
}

namespace {
// An empty member list accepts every name, so a stored pick survives in a group that lists no
// members.
bool isMember(const Group& group, const QString& name) {
  return group.all.empty() ||
         std::any_of(group.all.begin(), group.all.end(), [&](const Proxy& p) { return p.name == name; });
}
}  // namespace

QString getCurrentSelectedName(const Group& group, const QString& storedPick) {
  // For computed types the reported member wins and the pick only fills in. For the others a valid
  // pick wins: with members A and B, now A and pick C, the result is A.
  if (isComputedSelected(group.type)) {
    return group.now && !group.now->isEmpty() ? *group.now : storedPick;
  }
  if (!storedPick.isEmpty() && isMember(group, storedPick)) return storedPick;
  return group.now.value_or(QString());
}

std::optional<Group> getGroup(const Groups& groups, const QString& name) {
  for (auto it = groups.crbegin(); it != groups.crend(); ++it) {
    if (it->name == name) return *it;
  }
  return std::nullopt;
}

GroupIndex::GroupIndex(const Groups& groups) : groups_(groups) {
  // Inserting a repeated name replaces the earlier position, which makes the last group win.
  for (qsizetype i = 0; i < groups_.size(); ++i) byName_.insert(groups_.at(i).name, i);
}

// The pointer refers to the list held by this index and must not outlive it.
const Group* GroupIndex::find(const QString& name) const {
  auto it = byName_.constFind(name);
  return it == byName_.cend() ? nullptr : &groups_.at(*it);
}

namespace {
// Ranks the kinds of delay: 120 gives 0, 0 gives 1, -1 gives 2 and -5 gives 3.
int delayClass(qint64 d) {
  if (d > 0) return 0;
  if (d == 0) return 1;
  if (d == -1) return 2;
  return 3;
}
}  // namespace

int DelayState::compareTo(const DelayState& other) const {
  const int a = delayClass(delay), b = delayClass(other.delay);
  if (a != b) return a < b ? -1 : 1;
  if (delay != other.delay) return delay < other.delay ? -1 : 1;
  if (group != other.group) return group ? -1 : 1;
  return 0;
}

}  // namespace veldra
