#pragma once
// The version-23 schema: twelve tables and four indices, in creation order.

#include <QStringList>

#include "database/sql.h"

namespace veldra::schema {

inline constexpr int schemaVersion = 23;

const TableDef& profiles();
const TableDef& scripts();
const TableDef& rules();
const TableDef& disabledRules();
const TableDef& proxyGroups();
const TableDef& iconRecords();
const TableDef& iconSets();
const TableDef& clashProviders();
const TableDef& customProxies();
const TableDef& proxyDialers();
const TableDef& ipQualities();
const TableDef& mitmModules();

inline const QString idxRuleTarget = QStringLiteral("CREATE INDEX idx_rule_target ON rules (rule_target)");
inline const QString idxRulesProfileOrder =
    QStringLiteral("CREATE INDEX idx_rules_profile_order ON rules (profile_id, \"order\")");
inline const QString idxProxyGroupsProfileOrder =
    QStringLiteral("CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, \"order\")");
inline const QString lastAccessedUrl =
    QStringLiteral("CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)");

// Every statement that creates a new file's schema, in order.
QStringList allSchemaEntities();
const TableDef* tableNamed(const QString& name);

}  // namespace veldra::schema
