#pragma once
// Access object of the scripts table; the script texts live in the scripts folder.

#include <optional>
#include <vector>

#include "database/database.h"
#include "database/rows.h"
#include "database/selectable.h"
#include "models/script.h"

namespace veldra {

// Times are stored as whole seconds and read back in local time.
Script toScript(const RawScript& row);
// All five columns; `order` given overrides the script's own, none writes NULL.
RawScript toCompanion(const Script& script, std::optional<int> order = std::nullopt);
RawScript readRawScript(SQLite::Statement& st);

class ScriptsDao {
 public:
  explicit ScriptsDao(Database& db) : db_(db) {}
  Selectable<Script> get(std::int64_t scriptId);
  // By order ascending (none last), then id.
  Selectable<Script> query();
  QCoro::Task<void> putAll(std::vector<RawScript> companions);
  void putAllWithBatch(Batch& batch, std::vector<Script> scripts);

 private:
  Selectable<Script> where(QString where, std::vector<SqlValue> params);
  Database& db_;
};

}  // namespace veldra
