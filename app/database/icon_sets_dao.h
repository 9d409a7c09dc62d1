#pragma once
// Access object of the downloaded icon sets.

#include <optional>
#include <vector>

#include "database/database.h"
#include "database/selectable.h"
#include "models/icon_set.h"

namespace veldra {

struct RawIconSet {
  std::int64_t id = 0;
  QString name;
  QString url;
  std::vector<IconSetIcon> icons;
  std::optional<std::int64_t> lastUpdateTime;  // whole seconds
  std::optional<std::int64_t> order;
  bool operator==(const RawIconSet&) const = default;

  Columns toColumns() const;  // all six: none writes NULL
  // Icons that do not read make the row unreadable.
  static RawIconSet read(SQLite::Statement& st);
};

IconSet toIconSet(const RawIconSet& row);
RawIconSet toCompanion(const IconSet& set, std::optional<std::int64_t> order = std::nullopt);

class IconSetsDao {
 public:
  explicit IconSetsDao(Database& db) : db_(db) {}
  // By order ascending (none last), then id.
  Selectable<IconSet> query();
  QCoro::Task<void> put(RawIconSet row);

 private:
  Database& db_;
};

}  // namespace veldra
