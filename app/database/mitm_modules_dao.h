#pragma once
// Access object of the MITM modules table; the module texts live in the modules folder.

#include <optional>
#include <vector>

#include "database/database.h"
#include "database/selectable.h"
#include "models/mitm_module.h"

namespace veldra {

struct RawMitmModule {
  std::int64_t id = 0;
  QString name;
  QString description;
  std::optional<QString> url;
  bool enabled = true;
  std::optional<std::int64_t> order;
  std::vector<std::pair<QString, QString>> arguments;
  std::vector<std::pair<QString, QString>> resources;
  std::optional<QString> system;
  std::int64_t scripts = 0;
  std::int64_t lastUpdateTime = 0;  // whole seconds
  bool operator==(const RawMitmModule&) const = default;

  Columns toColumns() const;  // all eleven: none writes NULL
  // Damaged argument or resource maps read as empty with a warning; the row is kept.
  static RawMitmModule read(SQLite::Statement& st, Session& s);
};

MitmModule toMitmModule(const RawMitmModule& row);
// All eleven columns; `order` given overrides the module's own, none writes NULL.
RawMitmModule toCompanion(const MitmModule& module, std::optional<int> order = std::nullopt);

class MitmModulesDao {
 public:
  explicit MitmModulesDao(Database& db) : db_(db) {}
  // By order ascending (none last), then id.
  Selectable<MitmModule> query();
  QCoro::Task<void> putAll(std::vector<RawMitmModule> companions);

 private:
  Database& db_;
};

}  // namespace veldra
