#pragma once
// The scripts table: its row record, access object and conversions; the script texts live
// in the scripts folder.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "database/database.h"
#include "database/selectable.h"
#include "models/script.h"

namespace veldra {

struct RawScript {
  std::int64_t id = 0;
  QString label;
  std::int64_t lastUpdateTime = 0;  // whole seconds
  std::optional<QString> url;
  std::optional<std::int64_t> order;
  bool operator==(const RawScript&) const = default;

  Columns toColumns() const;
};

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
  QCoro::Task<void> del(std::int64_t scriptId);

 private:
  Selectable<Script> where(QString where, std::vector<SqlValue> params);
  Database& db_;
};

}  // namespace veldra
