#pragma once
// Access object of the rule providers table; the downloaded rule files live in the providers folder.

#include <optional>
#include <vector>

#include "database/database.h"
#include "database/rows.h"
#include "database/selectable.h"
#include "models/clash_provider.h"

namespace veldra {

// Missing behaviour reads as classical and a missing format as yaml; the kind is dropped.
ClashProvider toClashProvider(const RawClashProvider& row);
// All seven columns with kind "rule"; `order` given overrides the provider's own.
RawClashProvider toCompanion(const ClashProvider& provider, std::optional<int> order = std::nullopt);
// Unknown kind, behaviour or format names make the row unreadable.
RawClashProvider readRawClashProvider(SQLite::Statement& st);

class ClashProvidersDao {
 public:
  explicit ClashProvidersDao(Database& db) : db_(db) {}
  // Rule providers only, by order ascending (none last), then id.
  Selectable<ClashProvider> query();
  void putAllWithBatch(Batch& batch, std::vector<ClashProvider> providers);

 private:
  Database& db_;
};

}  // namespace veldra
