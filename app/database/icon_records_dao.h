#pragma once
// Access objects of the icon tables: recently used icon addresses and downloaded icon sets.

#include <optional>
#include <vector>

#include "database/database.h"
#include "database/selectable.h"
#include "models/icon_set.h"

namespace veldra {

struct IconRecord {
  QString url;
  std::int64_t lastAccessed = 0;  // milliseconds since the epoch
  bool operator==(const IconRecord&) const = default;
};

class IconRecordsDao {
 public:
  static constexpr int limit = 1000;
  explicit IconRecordsDao(Database& db) : db_(db) {}
  // Records a use now; past the limit the least recently used records go.
  QCoro::Task<void> put(QString url);
  // The same inside a caller's transaction (the proxy group write).
  static void put(Session& s, const QString& url, std::int64_t nowMs);
  QCoro::Task<int> del(QString url);
  // Most recently used first.
  QCoro::Task<std::vector<IconRecord>> query();

 private:
  Database& db_;
};

}  // namespace veldra
