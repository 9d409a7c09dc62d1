#include "models/migration_data.h"

#include "base/text_form.h"

namespace veldra {

QString MigrationData::toString() const {
  return TextForm("MigrationData")
      .field("configMap", configMap ? QStringLiteral("***") : QStringLiteral("null"))
      .field("rules", rules)
      .field("scripts", scripts)
      .field("profiles", profiles)
      .field("disabledRules", disabledRules)
      .field("proxyGroups", proxyGroups)
      .field("clashProviders", clashProviders)
      .field("customProxies", customProxies)
      .field("proxyDialers", proxyDialers)
      .field("mitmModules", mitmModules)
      .str();
}

}  // namespace veldra
