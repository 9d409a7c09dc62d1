#include "database/custom_proxies_dao.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <span>
#include <string_view>

#include "base/common_print.h"
#include "enum/proxy_field.h"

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
  // Parsed from the statement's own UTF-8 bytes: no QString between them and the tree.
  const std::string_view text = readTextBytesAt(st, st.getColumnIndex("definition"));
  try {
    p.definition = parseJson(text.data(), text.data() + text.size());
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

namespace {
// Views, not strings: these meet every key of every stored proxy.
bool isCredentialName(std::string_view key) {
  static const std::set<std::string, std::less<>> keys = {"password", "uuid",     "private-key", "pre-shared-key", "psk",
                                                          "auth",     "auth-str", "token",       "obfs-password"};
  return keys.find(key) != keys.end();
}
}  // namespace

namespace {
bool sameProxyKey(std::string_view stored, std::string_view wanted) {
  return stored.size() == wanted.size() && std::equal(stored.begin(), stored.end(), wanted.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool isSealableValue(const Json& value) { return value.is_string() || value.is_number() || value.is_boolean(); }

// Credential keys found at any depth (nested peers and options included). The walks go over
// the containers themselves: the tree's iterators cost several times more per member.
void collectCredentialKeys(Json& node, std::vector<Json*>& out) {
  if (node.is_object()) {
    for (auto& [key, value] : node.get_ref<Json::object_t&>()) {
      if (isCredentialName(key.view()) && isSealableValue(value)) {
        out.push_back(&value);
      } else {
        collectCredentialKeys(value, out);
      }
    }
  } else if (node.is_array()) {
    for (auto& item : node.get_ref<Json::array_t&>()) collectCredentialKeys(item, out);
  }
}

// The key paths of the proxy field table whose kind is secret, found once.
const std::vector<std::span<const std::string_view>>& secretPaths() {
  static const std::vector<std::span<const std::string_view>> paths = [] {
    std::vector<std::span<const std::string_view>> out;
    for (const auto& info : kProxyFieldInfo) {
      if (info.kind == ProxyFieldKind::secret) out.emplace_back(info.path.data(), info.depth);
    }
    return out;
  }();
  return paths;
}

// Every secret value of the definition: the paths of the proxy field table whose kind is
// secret, and the credential keys at any depth; each value once.
std::vector<Json*> secretValues(Json& definition) {
  std::vector<Json*> out;
  for (const auto path : secretPaths()) {
    Json* node = &definition;
    for (const std::string_view key : path) {
      Json* next = nullptr;
      if (node->is_object()) {
        for (auto& [name, value] : node->get_ref<Json::object_t&>()) {
          if (sameProxyKey(name.view(), key)) {
            next = &value;
            break;
          }
        }
      }
      node = next;
      if (node == nullptr) break;
    }
    if (node != nullptr && isSealableValue(*node)) out.push_back(node);
  }
  collectCredentialKeys(definition, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// A value that is not text is sealed as its JSON form behind a zero byte, so that it opens
// with its type.
constexpr char kTypedSecret = '\0';

// A sealed value of a read row with its decoded bytes: each stored value is decoded once.
struct SealedValue {
  Json* value;
  QByteArray bytes;
};

std::vector<SealedValue> sealedValues(Json& definition) {
  std::vector<SealedValue> out;
  for (Json* value : secretValues(definition)) {
    QByteArray bytes;
    if (value->is_string() && looksSealed(QString::fromStdString(value->get<std::string>()), bytes)) {
      out.push_back({value, std::move(bytes)});
    }
  }
  return out;
}

void openSecrets(const std::vector<SealedValue>& sealed, sealing::Opener& opener) {
  for (const auto& [value, bytes] : sealed) {
    const QByteArray clear = opener.open(bytes);
    if (clear.startsWith(kTypedSecret)) {
      *value = Json::parse(clear.mid(1).toStdString());
    } else {
      *value = clear.toStdString();
    }
  }
}

void sealCredentials(Json& definition, const LocalKey& key) {
  for (Json* value : secretValues(definition)) {
    const QByteArray plain = value->is_string() ? QByteArray::fromStdString(value->get<std::string>())
                                                : kTypedSecret + QByteArray::fromStdString(value->dump());
    *value = sealing::sealBytes(plain, key).toBase64().toStdString();
  }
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
    // Each row's sealed values are found and decoded once: the walk over a definition is
    // most of this read. An empty list stands for a row with nothing sealed.
    std::vector<std::vector<SealedValue>> sealedRows(rows.size());
    bool sealed = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      sealedRows[i] = sealedValues(rows[i].definition);
      sealed = sealed || !sealedRows[i].empty();
    }
    if (!sealed) co_return rows;
    std::optional<sealing::Opener> opener;
    QString keyFailure;
    try {
      opener.emplace(LocalKey(co_await sealer(*db).key()));
    } catch (...) {
      keyFailure = compactError(std::current_exception());
    }
    // A row whose credentials do not open (another key, or none) is skipped; its stored
    // text stays as it is and opens again with the right key.
    std::vector<RawCustomProxy> readable;
    readable.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      RawCustomProxy& row = rows[i];
      try {
        if (!sealedRows[i].empty()) {
          if (!opener) throw DatabaseException(keyFailure);
          openSecrets(sealedRows[i], *opener);
        }
        readable.push_back(std::move(row));
      } catch (...) {
        logWarning(QStringLiteral("Skipped unreadable custom_proxies row: %1: %2")
                       .arg(row.id)
                       .arg(compactError(std::current_exception())));
      }
    }
    co_return readable;
  });
}

QCoro::Task<void> CustomProxiesDao::putAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies) {
  bool needsKey = false;
  for (auto& p : proxies) needsKey = needsKey || !secretValues(p.definition).empty();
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
