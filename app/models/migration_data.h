#pragma once
// What converting older local data yields: the settings document to read and the rows the
// database restore merges in.

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

#include "base/json.h"
#include "models/clash_provider.h"
#include "models/custom_proxy.h"
#include "models/mitm_module.h"
#include "models/profile.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "models/script.h"

namespace veldra {

// Old text id -> the 64-bit id the legacy conversion gave it. A legacy restore records it in
// the database with the rows, so converting the same document again reuses the same ids.
using LegacyIds = QMap<QString, qint64>;

struct MigrationData {
  std::optional<Json> configMap;
  std::vector<Rule> rules;
  std::vector<Script> scripts;
  std::vector<Profile> profiles;
  std::vector<DisabledRule> disabledRules;
  std::vector<ProxyGroup> proxyGroups;
  std::vector<ClashProvider> clashProviders;
  std::vector<CustomProxy> customProxies;
  std::vector<ProxyDialer> proxyDialers;
  std::vector<MitmModule> mitmModules;

  bool operator==(const MigrationData&) const = default;
  // The document can hold passwords, so only whether it is present is written.
  QString toString() const;
};

}  // namespace veldra
