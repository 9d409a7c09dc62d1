#include "database/custom_proxies_dao.h"

#include <set>

#include "database/column_forms.h"
#include "database/sealed_columns.h"

namespace veldra {

Columns RawCustomProxy::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("definition"), QString::fromStdString(definition.dump())},
          {QStringLiteral("order"), sqlText(order)},
          {QStringLiteral("empty_options"), sqlList(emptyOptions)}};
}

RawCustomProxy RawCustomProxy::read(SQLite::Statement& st, Session& s) {
  RawCustomProxy p;
  p.id = readInt(st, "id");
  const QString text = readText(st, "definition");
  try {
    p.definition = parseJsonText(text);
  } catch (const std::exception& e) {
    throw RowException(QStringLiteral("definition: ") + QString::fromUtf8(e.what()));
  }
  if (!p.definition.is_object()) throw RowException("definition: expected a JSON object");
  p.order = readTextOrNull(st, "order");
  if (auto options = readTextOrNull(st, "empty_options")) p.emptyOptions = readStringSet(s, *options);
  return p;
}

CustomProxy toCustomProxy(const RawCustomProxy& row) {
  CustomProxy proxy;
  proxy.id = row.id;
  proxy.definition = row.definition;
  proxy.order = row.order;
  for (const auto& name : row.emptyOptions.value_or(QStringList{}))
    if (const auto field = enumFromName<ProxyField>(name); field && !proxy.emptyOptions.contains(*field))
      proxy.emptyOptions << *field;
  return proxy;
}

RawCustomProxy toCompanion(const CustomProxy& proxy, std::optional<QString> order) {
  RawCustomProxy row;
  row.id = proxy.id;
  row.definition = proxy.definition;
  row.order = order ? order : proxy.order;
  QStringList names;
  for (const ProxyField field : proxy.emptyOptions) names << enumNameQ(field);
  row.emptyOptions = names;
  return row;
}

bool isCredentialKey(const std::string& key) {
  static const std::set<std::string> keys = {"password", "uuid",  "private-key", "pre-shared-key", "psk",
                                             "auth",     "auth-str", "token",   "obfs-password"};
  return keys.count(key) > 0;
}

namespace {
// Seals (or opens) every credential string in the definition, at any depth.
void transformCredentials(Json& node, const std::function<void(Json&)>& change) {
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (it.value().is_string() && isCredentialKey(it.key())) {
        change(it.value());
      } else {
        transformCredentials(it.value(), change);
      }
    }
  } else if (node.is_array()) {
    for (auto& item : node) transformCredentials(item, change);
  }
}

void openCredentials(Json& definition, const LocalKey& key) {
  transformCredentials(definition, [&](Json& value) {
    QByteArray bytes;
    if (looksSealed(QString::fromStdString(value.get<std::string>()), bytes))
      value = sealing::openLocalConfig(bytes, key).toStdString();
  });
}

void sealCredentials(Json& definition, const LocalKey& key) {
  transformCredentials(definition, [&](Json& value) {
    value = sealing::sealText(QString::fromStdString(value.get<std::string>()), key).toBase64().toStdString();
  });
}

bool hasCredentials(Json definition) {
  bool found = false;
  transformCredentials(definition, [&](Json&) { found = true; });
  return found;
}
}  // namespace

Selectable<RawCustomProxy> CustomProxiesDao::query() {
  Database* db = &db_;
  return Selectable<RawCustomProxy>(db_, {"custom_proxies"}, [db]() -> QCoro::Task<std::vector<RawCustomProxy>> {
    auto job = [](Session& s) {
      return s.readRows<RawCustomProxy>("custom_proxies", schema::customProxies().selectAll() + kOrderKeyOrder, {},
                                        [&](SQLite::Statement& st) { return RawCustomProxy::read(st, s); });
    };
    auto rows = co_await db->run(std::move(job));
    bool sealed = false;
    for (auto& row : rows) {
      transformCredentials(row.definition, [&](Json& value) {
        QByteArray bytes;
        if (looksSealed(QString::fromStdString(value.get<std::string>()), bytes)) sealed = true;
      });
    }
    if (sealed) {
      const LocalKey key(co_await sealer(*db).key());
      for (auto& row : rows) openCredentials(row.definition, key);
    }
    co_return rows;
  });
}

QCoro::Task<void> CustomProxiesDao::putAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies) {
  bool needsKey = false;
  for (const auto& p : proxies) needsKey = needsKey || hasCredentials(p.definition);
  std::optional<LocalKey> key;
  if (needsKey) key.emplace(co_await sealer(db_).key());
  for (auto& p : proxies) {
    if (key) sealCredentials(p.definition, *key);
    if (!p.emptyOptions) p.emptyOptions = QStringList{};
  }
  batch.add([proxies = std::move(proxies)](Session& s) {
    for (const auto& p : proxies) s.put(schema::customProxies(), p.toColumns());
  });
}

}  // namespace veldra
