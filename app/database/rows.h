#pragma once
// Row records of the tables and their column forms (companions list only present columns).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/json.h"
#include "database/sql.h"
#include "enum/extend_type.h"
#include "enum/profile_type.h"
#include "enum/rule_action.h"

namespace veldra {

// Converters shared by several tables; damaged text falls back with a warning.
QString writeStringMap(const std::vector<std::pair<QString, QString>>& map);
std::vector<std::pair<QString, QString>> readStringMap(Session& s, const QString& text);
QString writeStringList(const QStringList& list);
QStringList readStringList(Session& s, const QString& text, const QString& subject = QStringLiteral("string list"));
QStringList readStringSet(Session& s, const QString& text);

struct RawProfile {
  std::int64_t id = 0;
  ProfileType type = ProfileType::file;
  QString label;
  std::optional<QString> currentGroupName;
  QString url;
  std::optional<QString> ageSecretKey;  // clear text in memory; sealed in the column
  std::optional<std::int64_t> lastUpdateDate;  // whole seconds
  ExtendType extendType = ExtendType::standard;
  std::optional<std::int64_t> scriptId;
  std::optional<QString> matchTarget;
  std::int64_t autoUpdateDurationMillis = 0;
  std::optional<QString> subscriptionInfo;  // compact JSON, validated on read
  bool autoUpdate = false;
  std::vector<std::pair<QString, QString>> selectedMap;
  QStringList unfoldSet;
  std::optional<std::int64_t> order;
  std::optional<QString> overrides;  // compact JSON object or none
  bool operator==(const RawProfile&) const = default;

  Columns toColumns() const;  // ageSecretKey as given (the access object seals it first)
  static RawProfile read(SQLite::Statement& st, Session& s);
};

struct RawRule {
  std::int64_t id = 0;
  std::optional<std::int64_t> profileId;
  RuleAction ruleAction = RuleAction::DOMAIN;  // stored by identifier name
  std::optional<QString> content, ruleTarget, ruleProvider, subRule;
  bool noResolve = false;
  bool src = false;
  std::optional<QString> order;
  bool operator==(const RawRule&) const = default;

  Columns toColumns() const;
  static RawRule read(SQLite::Statement& st);
};

struct RawDisabledRule {
  std::int64_t profileId = 0;
  std::int64_t ruleId = 0;
  bool operator==(const RawDisabledRule&) const = default;
};


struct RawProxyGroup {
  std::int64_t id = 0;
  std::int64_t profileId = 0;
  QString name;
  QString type = QStringLiteral("select");  // wire name
  std::optional<QStringList> proxies;
  std::optional<QStringList> use;
  QString definition = QStringLiteral("{}");  // compact JSON object of the other options
  std::optional<QString> order;
  bool operator==(const RawProxyGroup&) const = default;

  Columns toColumns() const;
  // Damaged lists and definitions read as none / "{}" with a warning; the row is kept.
  static RawProxyGroup read(SQLite::Statement& st, Session& s);
};

struct RawScript {
  std::int64_t id = 0;
  QString label;
  std::int64_t lastUpdateTime = 0;  // whole seconds
  std::optional<QString> url;
  std::optional<std::int64_t> order;
  bool operator==(const RawScript&) const = default;

  Columns toColumns() const;
};

struct RawClashProvider {
  std::int64_t id = 0;
  QString kind = QStringLiteral("rule");
  QString label;
  QString url;
  std::optional<QString> behavior;
  std::optional<QString> format;
  std::optional<std::int64_t> order;
  bool operator==(const RawClashProvider&) const = default;

  Columns toColumns() const;
};

struct RawCustomProxy {
  std::int64_t id = 0;
  Json definition = Json::object();  // credentials clear in memory, sealed in the column
  std::optional<QString> order;
  std::optional<QStringList> emptyOptions;
  bool operator==(const RawCustomProxy&) const = default;

  Columns toColumns() const;  // definition as given (the access object seals it first)
  static RawCustomProxy read(SQLite::Statement& st, Session& s);
};

struct RawProxyDialer {
  std::int64_t profileId = 0;
  std::int64_t proxyId = 0;
  QString target;
  bool operator==(const RawProxyDialer&) const = default;
};

}  // namespace veldra
