#pragma once
// The rule providers table: its row record, access object and conversions; the downloaded
// rule files live in the providers folder.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "database/database.h"
#include "database/selectable.h"
#include "models/clash_provider.h"

namespace veldra {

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
