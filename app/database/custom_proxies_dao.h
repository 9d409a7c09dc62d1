#pragma once
// The custom proxies table: its row record, access object and conversions.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "database/database.h"
#include "database/selectable.h"
#include "models/custom_proxy.h"

namespace veldra {

struct RawCustomProxy {
  std::int64_t id = 0;
  Json definition = Json::object();  // credentials clear in memory, sealed in the column
  std::optional<QString> order;
  std::optional<QStringList> emptyOptions;
  bool operator==(const RawCustomProxy&) const = default;

  Columns toColumns() const;  // definition as given (the access object seals it first)
  static RawCustomProxy read(SQLite::Statement& st, Session& s);
};

// Custom proxies: credential values inside the definition are stored sealed with the local
// configuration key; values written in clear by earlier versions are read as they are.
class CustomProxiesDao {
 public:
  explicit CustomProxiesDao(Database& db) : db_(db) {}
  Selectable<RawCustomProxy> query();
  QCoro::Task<void> putAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies);

 private:
  Database& db_;
};

// Stored empty-option names that name no proxy field are dropped; NULL reads as none.
CustomProxy toCustomProxy(const RawCustomProxy& row);
// `order` wins over the proxy's own key; no empty options are written as "[]".
RawCustomProxy toCompanion(const CustomProxy& proxy, std::optional<QString> order = std::nullopt);

}  // namespace veldra
