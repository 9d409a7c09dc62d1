#pragma once
// The custom import's work on the stored collections, compiled apart from the import
// coroutine: each collection type's listen and write code is instantiated here once.

#include "base/completion.h"
#include "lifetime/lifetime.h"
#include "compile/custom_import.h"
#include "state/container/provider.h"

namespace veldra::actions {

enum class ImportCollection { ruleProviders, customProxies, proxyGroups, profileRules, proxyDialers };

// Keeps the collection watched while `keep` lives; completes at its first reading.
Completion<> watchImportCollection(state::Container& c, ImportCollection which, qint64 profileId, Lifetime& keep);

// Adds the document's proxies to the shared ones, replaces the profile's groups, rules and
// dialer links, and sets its overrides.
void storeImportCollections(state::Container& c, qint64 profileId, const CustomProfileImport& record);

}  // namespace veldra::actions
