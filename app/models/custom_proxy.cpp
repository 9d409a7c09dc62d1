/*
 * Reads and compares user-defined proxies whose settings live in a free-form JSON map. Name, type,
 * server and port are looked up by exact key on each call, so they follow any edit of the
 * definition. The type then decides which credential fields apply, and each such field maps to a
 * key path that is followed through nested objects without regard to case. Lookups treat null like
 * a missing key.
 */
#include "models/custom_proxy.h"

#include "base/text_form.h"
#include "base/yaml_writer.h"

namespace veldra {

namespace {

// Strings come back without JSON quotes and reals in the YAML writer's format; the rest is dumped,
// so 443 gives "443" and true gives "true".
QString textOf(const Json& v) {
  if (v.is_string()) return fromStd(v.get<std::string>());
  if (v.is_number_float()) return fromStd(formatYamlReal(v.get<double>()));
  return fromStd(v.dump());
}

// Returns a copy, so the result stays valid after the definition changes.
std::optional<Json> exactValue(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  return *it;
}

// Exact key first, else the first key equal ignoring case.
const Json* keyIn(const Json& map, const QString& key) {
  // The exact match must win: with both "Key" and "key" present, asking for "key" would otherwise
  // depend on the order of the entries.
  const auto exact = map.find(toStd(key));
  if (exact != map.end()) return &*exact;
  const QString lower = key.toLower();
  for (const auto& [k, v] : map.items()) {
    if (fromStd(k).toLower() == lower) return &v;
  }
  return nullptr;
}

using F = ProxyField;

}  // namespace

bool jsonDeepEquals(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    // Equal sizes make a one-way check enough: keys are unique, so if each key of a is in b, b has
    // no others.
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a.items()) {
      const auto it = b.find(k);
      if (it == b.end() || !jsonDeepEquals(v, *it)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!jsonDeepEquals(a[i], b[i])) return false;
    }
    return true;
  }
  // Reached by scalars and by pairs of different kinds. The library compares numbers by value, so
  // 1 equals 1.0, while 1 and "1" differ.
  return a == b;
}

bool CustomProxy::operator==(const CustomProxy& other) const {
  if (id != other.id || order != other.order || emptyOptions.size() != other.emptyOptions.size()) return false;
  // Checking one direction is enough because the sizes match and the list holds no duplicates.
  for (const auto f : emptyOptions) {
    if (!other.emptyOptions.contains(f)) return false;
  }
  return jsonDeepEquals(definition, other.definition);
}

QString CustomProxy::name() const {
  const auto v = exactValue(definition, "name");
  return v ? textOf(*v) : QString();
}

QString CustomProxy::type() const {
  const auto v = exactValue(definition, "type");
  return v ? textOf(*v) : QString();
}

std::optional<QString> CustomProxy::server() const {
  const auto v = exactValue(definition, "server");
  if (!v) return std::nullopt;
  return textOf(*v);
}

// Accepts a JSON integer or text holding one, in decimal or with a lower-case 0x prefix: 443,
// "443" and "0x1bb" all give 443. Text that does not parse gives nullopt.
std::optional<qint64> CustomProxy::port() const {
  const auto v = exactValue(definition, "port");
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<qint64>();
  if (v->is_number_unsigned()) return static_cast<qint64>(v->get<std::uint64_t>());
  const QString text = textOf(*v).trimmed();
  bool ok = false;
  qint64 n = 0;
  if (text.startsWith(QStringLiteral("0x"))) {
    const QString digits = text.mid(2);
    // toLongLong accepts a sign, so without this test "0x-5" would be read as -5.
    if (!digits.isEmpty() && digits[0] != QLatin1Char('+') && digits[0] != QLatin1Char('-')) n = digits.toLongLong(&ok, 16);
  } else {
    n = text.toLongLong(&ok, 10);
  }
  if (!ok) return std::nullopt;
  return n;
}

// The type is matched with case, and an unknown or missing one gives an empty list. A new proxy
// type has to be added here before accountKeys can report anything for it.
QList<ProxyField> CustomProxy::fields() const {
  const QString t = type();
  if (t == u"ss") return {F::cipher, F::password};
  if (t == u"ssr") return {F::cipher, F::protocol, F::obfs, F::password};
  if (t == u"vmess") return {F::cipher, F::alterId, F::uuid};
  if (t == u"vless") return {F::uuid};
  if (t == u"tuic") return {F::uuid, F::password};
  if (t == u"trojan" || t == u"anytls" || t == u"hysteria2") return {F::password};
  if (t == u"hysteria") return {F::up, F::down, F::authStr};
  if (t == u"snell") return {F::psk};
  if (t == u"sudoku") return {F::key};
  if (t == u"wireguard" || t == u"masque") return {F::privateKey, F::publicKey};
  if (t == u"mieru") return {F::transport, F::username, F::password};
  static const QStringList userPass{"socks5", "http", "ssh", "shadowquic", "trusttunnel", "gost-relay", "openvpn"};
  if (userPass.contains(t)) return {F::username, F::password};
  return {};
}

QList<ProxyField> CustomProxy::accountKeys() const {
  static const QList<ProxyField> account{F::username, F::password, F::uuid, F::psk, F::key, F::privateKey, F::authStr};
  QList<ProxyField> out;
  // Keeps the order of fields() and drops what does not identify an account. For "vmess" the list
  // cipher, alterId, uuid shrinks to uuid; for "wireguard" privateKey stays and publicKey goes.
  for (const auto f : fields()) {
    if (account.contains(f)) out << f;
  }
  return out;
}

std::optional<Json> CustomProxy::valueAt(const QStringList& path) const {
  // Moves a pointer down the definition and copies only the final value. An empty path gives the
  // whole definition; a scalar or list in the middle of the path gives nullopt.
  const Json* current = &definition;
  for (const auto& key : path) {
    if (!current->is_object()) return std::nullopt;
    current = keyIn(*current, key);
    if (current == nullptr || current->is_null()) return std::nullopt;
  }
  return *current;
}

std::optional<Json> CustomProxy::valueOf(ProxyField field) const {
  QStringList path;
  // The length is passed explicitly, so the key text need not end in a null character.
  for (const auto& k : proxyFieldKeyPath(field)) path << QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size()));
  return valueAt(path);
}

Json CustomProxy::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["definition"] = definition;
  j["order"] = toJsonValue(order);
  Json opts = Json::array();
  for (const auto f : emptyOptions) opts.push_back(toJsonValue(f));
  j["emptyOptions"] = opts;
  return j;
}

QString CustomProxy::toString() const {
  QStringList opts;
  for (const auto f : emptyOptions) opts << wireNameQ(f);
  // The definition holds secrets: print its keys only.
  QStringList keys;
  for (const auto& [k, v] : definition.items()) keys << fromStd(k);
  return TextForm("CustomProxy")
      .field("id", id)
      .field("definition", "{" + keys.join(QStringLiteral(", ")) + "}")
      .field("order", order)
      .field("emptyOptions", opts)
      .str();
}

QString ProxyDialer::toString() const {
  return TextForm("ProxyDialer").field("profileId", profileId).field("proxyId", proxyId).field("target", target).str();
}

}  // namespace veldra
