/*
 * Moves rule providers between database rows and the model in two steps: reading a row is strict
 * about enum names, while converting it to the model falls back to defaults. A query reads rows in
 * a database job and converts them after it returns. Writes go the other way, as complete rows
 * handed to a batch.
 */
#include "database/clash_providers_dao.h"

#include "enum/provider_kind.h"

namespace veldra {

Columns RawClashProvider::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("kind"), kind},
          {QStringLiteral("label"), label},
          {QStringLiteral("url"), url},
          {QStringLiteral("behavior"), sqlText(behavior)},
          {QStringLiteral("format"), sqlText(format)},
          {QStringLiteral("order"), sqlInt(order)}};
}

namespace {
// Returns the stored text, not the enum value; absent text stays absent instead of throwing.
template <typename E>
std::optional<QString> checkedName(const std::optional<QString>& text, const char* column) {
  if (!text) return std::nullopt;
  if (!enumFromName<E>(*text)) throw RowException(QStringLiteral("%1: `%2` is not a known name").arg(column, *text));
  return text;
}
}  // namespace

ClashProvider toClashProvider(const RawClashProvider& row) {
  ClashProvider p;
  p.id = row.id;
  p.label = row.label;
  p.url = row.url;
  // Rows from readRawClashProvider hold a known name or none, so the inner fallback matters only
  // for records built elsewhere.
  p.behavior = row.behavior ? enumFromName<RuleProviderBehavior>(*row.behavior).value_or(RuleProviderBehavior::classical)
                            : RuleProviderBehavior::classical;
  p.format = row.format ? enumFromName<RuleProviderFormat>(*row.format).value_or(RuleProviderFormat::yaml)
                        : RuleProviderFormat::yaml;
  if (row.order) p.order = int(*row.order);
  return p;
}

RawClashProvider toCompanion(const ClashProvider& provider, std::optional<int> order) {
  RawClashProvider row;
  row.id = provider.id;
  row.kind = enumNameQ(ProviderKind::rule);
  row.label = provider.label;
  row.url = provider.url;
  row.behavior = enumNameQ(provider.behavior);
  row.format = enumNameQ(provider.format);
  // Presence decides, not the number: a given 0 overrides a provider's 5. With neither set, the
  // column stays empty and the row sorts last.
  const auto o = order ? order : provider.order;
  if (o) row.order = *o;
  return row;
}

RawClashProvider readRawClashProvider(SQLite::Statement& st) {
  RawClashProvider r;
  r.id = readInt(st, "id");
  r.kind = *checkedName<ProviderKind>(readText(st, "kind"), "kind");
  r.label = readText(st, "label");
  r.url = readText(st, "url");
  r.behavior = checkedName<RuleProviderBehavior>(readTextOrNull(st, "behavior"), "behavior");
  r.format = checkedName<RuleProviderFormat>(readTextOrNull(st, "format"), "format");
  r.order = readIntOrNull(st, "order");
  return r;
}

Selectable<ClashProvider> ClashProvidersDao::query() {
  // Captured instead of `this`, so the Selectable may outlive this object but not the database.
  Database* db = &db_;
  return Selectable<ClashProvider>(db_, {"clash_providers"}, [db]() -> QCoro::Task<std::vector<ClashProvider>> {
    auto job = [](Session& s) {
      // SQLite puts NULL first in ascending order, hence NULLS LAST. Ids 7, 3, 9 with orders 2,
      // none, 1 come back as 9, 7, 3.
      return s.readRows<RawClashProvider>(
          "clash_providers",
          schema::clashProviders().selectAll() + " WHERE kind = 'rule' ORDER BY \"order\" ASC NULLS LAST, id ASC", {},
          readRawClashProvider);
    };
    std::vector<ClashProvider> providers;
    for (const auto& row : co_await db->run(std::move(job))) providers.push_back(toClashProvider(row));
    co_return providers;
  });
}

void ClashProvidersDao::putAllWithBatch(Batch& batch, std::vector<ClashProvider> providers) {
  std::vector<RawClashProvider> rows;
  for (const auto& p : providers) rows.push_back(toCompanion(p));
  // The job owns its rows, so it does not depend on the argument, which ends with this call.
  batch.add([rows = std::move(rows)](Session& s) {
    for (const auto& r : rows) s.put(schema::clashProviders(), r.toColumns());
  });
}

}  // namespace veldra
