#include "database/mitm_modules_dao.h"

#include "database/column_forms.h"

namespace veldra {

Columns RawMitmModule::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("name"), name},
          {QStringLiteral("description"), description},
          {QStringLiteral("url"), sqlText(url)},
          {QStringLiteral("enabled"), sqlFlag(enabled)},
          {QStringLiteral("order"), sqlInt(order)},
          {QStringLiteral("arguments"), writeStringMap(arguments)},
          {QStringLiteral("resources"), writeStringMap(resources)},
          {QStringLiteral("system"), sqlText(system)},
          {QStringLiteral("scripts"), scripts},
          {QStringLiteral("last_update_time"), lastUpdateTime}};
}

RawMitmModule RawMitmModule::read(SQLite::Statement& st, Session& s) {
  RawMitmModule m;
  m.id = readInt(st, "id");
  m.name = readText(st, "name");
  m.description = readText(st, "description");
  m.url = readTextOrNull(st, "url");
  m.enabled = readFlag(st, "enabled");
  m.order = readIntOrNull(st, "order");
  const QString arguments = readText(st, "arguments");
  const QString resources = readText(st, "resources");
  m.system = readTextOrNull(st, "system");
  m.scripts = readInt(st, "scripts");
  m.lastUpdateTime = readInt(st, "last_update_time");
  m.arguments = readStringMap(s, arguments);
  m.resources = readStringMap(s, resources);
  return m;
}

MitmModule toMitmModule(const RawMitmModule& row) {
  MitmModule m;
  m.id = row.id;
  m.name = row.name;
  m.description = row.description;
  m.url = row.url;
  m.enabled = row.enabled;
  if (row.order) m.order = int(*row.order);
  m.arguments = {row.arguments.begin(), row.arguments.end()};
  m.resources = {row.resources.begin(), row.resources.end()};
  m.system = row.system;
  m.scripts = int(row.scripts);
  m.lastUpdateTime = QDateTime::fromSecsSinceEpoch(row.lastUpdateTime);
  return m;
}

RawMitmModule toCompanion(const MitmModule& module, std::optional<int> order) {
  RawMitmModule row;
  row.id = module.id;
  row.name = module.name;
  row.description = module.description;
  row.url = module.url;
  row.enabled = module.enabled;
  const auto o = order ? order : module.order;
  if (o) row.order = *o;
  row.arguments = {module.arguments.begin(), module.arguments.end()};
  row.resources = {module.resources.begin(), module.resources.end()};
  row.system = module.system;
  row.scripts = module.scripts;
  row.lastUpdateTime = floorSeconds(module.lastUpdateTime.toMSecsSinceEpoch());
  return row;
}

Selectable<MitmModule> MitmModulesDao::query() {
  Database* db = &db_;
  return Selectable<MitmModule>(db_, {"mitm_modules"}, [db]() -> QCoro::Task<std::vector<MitmModule>> {
    auto job = [](Session& s) {
      return s.readRows<RawMitmModule>(
          "mitm_modules", schema::mitmModules().selectAll() + " ORDER BY \"order\" ASC NULLS LAST, id ASC", {},
          [&](SQLite::Statement& st) { return RawMitmModule::read(st, s); });
    };
    std::vector<MitmModule> modules;
    for (const auto& row : co_await db->run(std::move(job))) modules.push_back(toMitmModule(row));
    co_return modules;
  });
}

QCoro::Task<void> MitmModulesDao::putAll(std::vector<RawMitmModule> companions) {
  Batch batch;
  batch.add([companions = std::move(companions)](Session& s) {
    for (const auto& c : companions) s.put(schema::mitmModules(), c.toColumns());
  });
  co_await db_.execute(std::move(batch));
}

}  // namespace veldra
