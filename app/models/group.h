#pragma once
// Proxy groups of the running configuration as the application shows them, the rules for
// finding a group and its selected member, and the delay sort key of a proxy.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

#include "base/json.h"
#include "base/text_form.h"
#include "enum/group_type.h"
#include "models/proxy.h"

namespace veldra {

struct Group {
  GroupType type = GroupType::Selector;
  std::vector<Proxy> all;
  std::optional<QString> now;
  std::optional<bool> hidden;
  std::optional<QString> testUrl;
  QString icon;
  QString name;
  bool operator==(const Group&) const = default;

  static Group fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

using Groups = QList<Group>;
// Test URL -> proxy name -> delay in milliseconds (none: no value).
using DelayMap = QMap<QString, QMap<QString, std::optional<qint64>>>;
// Group name -> the member the user selected.
using SelectedMap = QMap<QString, QString>;

// The member that counts as selected, given the user's stored pick ("" when none).
QString getCurrentSelectedName(const Group& group, const QString& storedPick);

// The group of that name (the last one when names repeat), or none.
std::optional<Group> getGroup(const Groups& groups, const QString& name);

// A name index over one list of groups, for lookups in loops (the last group of a name wins).
class GroupIndex {
 public:
  explicit GroupIndex(const Groups& groups);
  const Group* find(const QString& name) const;

 private:
  Groups groups_;  // shares the caller's list
  QHash<QString, qsizetype> byName_;
};

struct DelayState {
  qint64 delay = 0;  // >0 measured, 0 untested, -1 timed out, other negatives failed
  bool group = false;
  bool operator==(const DelayState&) const = default;

  // Negative when this comes first: measured (fastest first), untested, timed out, failed
  // (most negative first); for equal delays the one with `group` set first.
  int compareTo(const DelayState& other) const;
  QString toString() const { return TextForm("DelayState").field("delay", delay).field("group", group).str(); }
};

}  // namespace veldra
