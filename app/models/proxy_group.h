#pragma once
// A custom profile's proxy group: every core option plus the application's own fields,
// the exact core definition it compiles to, and its YAML editing.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/json.h"
#include "enum/group_type.h"
#include "enum/load_balance_strategy.h"

namespace veldra {

// Provider name -> index among the explicit members before which its proxies appear.
// Keeps insertion order (it reaches the compiled text); compares by entries.
struct UsePositions {
  QList<QPair<QString, qint64>> entries;

  bool isEmpty() const { return entries.isEmpty(); }
  std::optional<qint64> value(const QString& key) const;
  void insert(const QString& key, qint64 value);  // replaces in place
  bool operator==(const UsePositions& other) const;
  Json toJson() const;
};

struct ProxyGroup {
  std::optional<qint64> profileId;
  qint64 id = 0;
  QString name;
  GroupType type = GroupType::Selector;
  std::optional<QStringList> proxies;
  std::optional<QStringList> use;
  std::optional<UsePositions> usePosition;
  std::optional<qint64> interval;
  std::optional<bool> lazy;
  std::optional<bool> disableUDP;
  std::optional<QString> url;
  std::optional<qint64> timeout;
  std::optional<qint64> maxFailedTimes;
  std::optional<QString> filter;
  std::optional<QString> excludeFilter;
  std::optional<QString> excludeType;
  std::optional<QString> expectedStatus;
  std::optional<qint64> tolerance;
  std::optional<LoadBalanceStrategy> strategy;
  std::optional<QString> hashKey;
  std::optional<QString> defaultSelected;
  std::optional<QString> emptyFallback;
  std::optional<bool> includeAllProxies;
  std::optional<bool> includeAllProviders;
  std::optional<bool> hidden;
  std::optional<QString> icon;
  std::optional<QString> order;
  std::optional<QStringList> memberLayout;

  // Out of line: inlined, these were a few KB of code in every unit that copies or
  // compares a group.
  ProxyGroup();
  ProxyGroup(const ProxyGroup&);
  ProxyGroup(ProxyGroup&&) noexcept;
  ProxyGroup& operator=(const ProxyGroup&);
  ProxyGroup& operator=(ProxyGroup&&) noexcept;
  ~ProxyGroup();
  bool operator==(const ProxyGroup&) const;

  // Stored JSON or a core group mapping. Missing id: a fresh snowflake id.
  static ProxyGroup fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;

  // The map the core receives: only the keys that apply to this group's type.
  Json definition() const;
  QString definitionYaml() const;
  // The group with an edited definition text laid over it. Throws MessageException
  // "Not a proxy group mapping", YamlException or JsonError.
  ProxyGroup withDefinitionYaml(const QString& text) const;
  // The positions that change the default layout (before the end of the members).
  std::optional<UsePositions> effectiveUsePosition() const;
  // Every member, default selection and empty fallback renamed.
  ProxyGroup renamedProxies(const QHash<QString, QString>& renames) const;
};

// Positions from loosely typed data; provider names mapped through `renames`.
std::optional<UsePositions> usePositionOf(const Json& value, const QHash<QString, QString>& renames = {});

}  // namespace veldra
