/*
 * Converts a proxy group between its stored JSON, the definition handed to the core and the YAML
 * text that can be edited. The stored form has a key for every field, while the definition leaves
 * out what is unset, empty or meant for another group type. Edited text is merged with the stored
 * fields that the definition did not show, and the result goes through the same reader as stored
 * data. Provider positions are kept as an ordered list with one entry per name and are checked
 * against the current members whenever a definition is built.
 */
#include "models/proxy_group.h"

#include <cmath>

#include "base/exceptions.h"
#include "base/ids.h"
#include "base/plain_yaml.h"
#include "base/text_form.h"
#include "base/text_utils.h"
#include "base/yaml_writer.h"

namespace veldra {

namespace {

// A number of either kind, truncated towards zero.
std::optional<qint64> readWhole(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (v->is_number_integer() || v->is_number_unsigned()) return in.maybe<qint64>(key);
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // Infinity and NaN have no whole part, so they are refused before the conversion. Finite
    // values lose their fraction: 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(d)) throw JsonError(QString::fromUtf8(key), "expected a finite number");
    return static_cast<qint64>(std::trunc(d));
  }
  throw JsonError(QString::fromUtf8(key), "expected a number, found " + jsonTypeName(*v));
}

// A true include-all wins over the specific key, even if that key says false; with any other value
// the specific key decides. Both writers put out only the two separate keys, so the shorthand
// itself does not survive a round trip.
std::optional<bool> readIncludeAll(const JsonIn& in, const char* key) {
  const Json* all = in.find("include-all");
  if (all != nullptr && all->is_boolean() && all->get<bool>()) return true;
  return in.maybe<bool>(key);
}

QString listText(const std::optional<QStringList>& l) { return l ? toText(*l) : QStringLiteral("null"); }

// Unset and empty count as the same here, which lets definition() leave both out.
bool filled(const std::optional<QString>& s) { return s && !s->isEmpty(); }
bool filled(const std::optional<QStringList>& s) { return s && !s->isEmpty(); }

// A scalar's text form as the YAML/JSON source wrote it.
QString scalarText(const Json& v) {
  // Strings are taken raw, because dump() at the end would put them in quotes. Lists and objects
  // also fall through to dump() and come back as JSON text.
  if (v.is_string()) return fromStd(v.get<std::string>());
  if (v.is_number_float()) return fromStd(formatYamlReal(v.get<double>()));
  if (v.is_null()) return QStringLiteral("null");
  return fromStd(v.dump());
}

}  // namespace

std::optional<qint64> UsePositions::value(const QString& key) const {
  for (const auto& [k, v] : entries) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// Scanning for the key first keeps names unique, which the comparison below relies on.
void UsePositions::insert(const QString& key, qint64 value) {
  for (auto& e : entries) {
    if (e.first == key) {
      e.second = value;
      return;
    }
  }
  entries.append({key, value});
}

// With equal sizes and unique names, finding every entry of one side in the other proves both sets
// equal, whatever their order. A name the other side lacks yields no value, which differs from any
// number.
bool UsePositions::operator==(const UsePositions& other) const {
  if (entries.size() != other.entries.size()) return false;
  for (const auto& [k, v] : entries) {
    if (other.value(k) != v) return false;
  }
  return true;
}

ProxyGroup::ProxyGroup() = default;
ProxyGroup::ProxyGroup(const ProxyGroup&) = default;
ProxyGroup::ProxyGroup(ProxyGroup&&) noexcept = default;
ProxyGroup& ProxyGroup::operator=(const ProxyGroup&) = default;
ProxyGroup& ProxyGroup::operator=(ProxyGroup&&) noexcept = default;
ProxyGroup::~ProxyGroup() = default;
bool ProxyGroup::operator==(const ProxyGroup&) const = default;

Json UsePositions::toJson() const {
  Json j = Json::object();
  for (const auto& [k, v] : entries) j[toStd(k)] = v;
  return j;
}

ProxyGroup ProxyGroup::fromJson(const Json& j) {
  JsonIn in(j);
  ProxyGroup g;
  g.profileId = readWhole(in, "profileId");
  g.id = readWhole(in, "id").value_or(0);
  // The line above gives 0 both for a missing id and for a stored 0, so the key is looked at
  // again. Only an absent or null id draws a new one.
  if (!in.find("id") || in.find("id")->is_null()) g.id = snowflake().id();
  g.name = in.req<QString>("name");
  g.type = in.req<GroupType>("type");
  g.proxies = in.maybe<QStringList>("proxies");
  g.use = in.maybe<QStringList>("use");
  if (const Json* pos = in.find("use-position"); pos && !pos->is_null()) {
    if (!pos->is_object()) throw JsonError("use-position", "expected an object, found " + jsonTypeName(*pos));
    UsePositions p;
    JsonIn posIn(*pos);
    for (const auto& [k, v] : pos->items()) {
      // The 0 put in for a null never reaches a caller, since the next line throws for that entry.
      p.insert(fromStd(k), readWhole(posIn, k.c_str()).value_or(0));
      if (v.is_null()) throw JsonError(QStringLiteral("use-position.") + fromStd(k), "expected a number, found null");
    }
    g.usePosition = p;
  }
  g.interval = readWhole(in, "interval");
  g.lazy = in.maybe<bool>("lazy");
  g.disableUDP = in.maybe<bool>("disable-udp");
  g.url = in.maybe<QString>("url");
  g.timeout = readWhole(in, "timeout");
  g.maxFailedTimes = readWhole(in, "max-failed-times");
  g.filter = in.maybe<QString>("filter");
  g.excludeFilter = in.maybe<QString>("exclude-filter");
  g.excludeType = in.maybe<QString>("exclude-type");
  g.expectedStatus = in.maybe<QString>("expected-status");
  g.tolerance = readWhole(in, "tolerance");
  g.strategy = in.maybe<LoadBalanceStrategy>("strategy");
  g.hashKey = in.maybe<QString>("hash-key");
  g.defaultSelected = in.maybe<QString>("default-selected");
  g.emptyFallback = in.maybe<QString>("empty-fallback");
  g.includeAllProxies = readIncludeAll(in, "include-all-proxies");
  g.includeAllProviders = readIncludeAll(in, "include-all-providers");
  g.hidden = in.maybe<bool>("hidden");
  g.icon = in.maybe<QString>("icon");
  g.order = in.maybe<QString>("order");
  g.memberLayout = in.maybe<QStringList>("memberLayout");
  return g;
}

// Writes a key for each field, set or not. withDefinitionYaml() depends on this to carry over the
// fields that a definition does not show.
Json ProxyGroup::toJson() const {
  Json j = Json::object();
  j["profileId"] = toJsonValue(profileId);
  j["id"] = id;
  j["name"] = name;
  j["type"] = toJsonValue(type);
  j["proxies"] = toJsonValue(proxies);
  j["use"] = toJsonValue(use);
  j["use-position"] = usePosition ? usePosition->toJson() : Json();
  j["interval"] = toJsonValue(interval);
  j["lazy"] = toJsonValue(lazy);
  j["disable-udp"] = toJsonValue(disableUDP);
  j["url"] = toJsonValue(url);
  j["timeout"] = toJsonValue(timeout);
  j["max-failed-times"] = toJsonValue(maxFailedTimes);
  j["filter"] = toJsonValue(filter);
  j["exclude-filter"] = toJsonValue(excludeFilter);
  j["exclude-type"] = toJsonValue(excludeType);
  j["expected-status"] = toJsonValue(expectedStatus);
  j["tolerance"] = toJsonValue(tolerance);
  j["strategy"] = toJsonValue(strategy);
  j["hash-key"] = toJsonValue(hashKey);
  j["default-selected"] = toJsonValue(defaultSelected);
  j["empty-fallback"] = toJsonValue(emptyFallback);
  j["include-all-proxies"] = toJsonValue(includeAllProxies);
  j["include-all-providers"] = toJsonValue(includeAllProviders);
  j["hidden"] = toJsonValue(hidden);
  j["icon"] = toJsonValue(icon);
  j["order"] = toJsonValue(order);
  j["memberLayout"] = toJsonValue(memberLayout);
  return j;
}

// The URL passes through redactedUrl only here; toJson() and definition() carry it whole.
QString ProxyGroup::toString() const {
  return TextForm("ProxyGroup")
      .field("profileId", profileId)
      .field("id", id)
      .field("name", name)
      .field("type", type)
      .field("proxies", listText(proxies))
      .field("use", listText(use))
      .field("usePosition", usePosition ? fromStd(usePosition->toJson().dump()) : QStringLiteral("null"))
      .field("interval", interval)
      .field("lazy", lazy)
      .field("disableUDP", disableUDP)
      .field("url", redactedUrl(url))
      .field("timeout", timeout)
      .field("maxFailedTimes", maxFailedTimes)
      .field("filter", filter)
      .field("excludeFilter", excludeFilter)
      .field("excludeType", excludeType)
      .field("expectedStatus", expectedStatus)
      .field("tolerance", tolerance)
      .field("strategy", strategy)
      .field("hashKey", hashKey)
      .field("defaultSelected", defaultSelected)
      .field("emptyFallback", emptyFallback)
      .field("includeAllProxies", includeAllProxies)
      .field("includeAllProviders", includeAllProviders)
      .field("hidden", hidden)
      .field("icon", icon)
      .field("order", order)
      .field("memberLayout", listText(memberLayout))
      .str();
}

// The result follows the order of `use`, not that of the stored positions, and skips positions of
// providers that are no longer in `use`.
std::optional<UsePositions> ProxyGroup::effectiveUsePosition() const {
  const qint64 n = proxies ? proxies->size() : 0;
  UsePositions out;
  if (use && usePosition) {
    for (const auto& provider : *use) {
      const auto p = usePosition->value(provider);
      // With 3 explicit members, positions -1, 1 and 3 become 0, 1 and nothing: an index at or
      // past the end is where the provider would appear by default.
      if (!p || *p >= n) continue;
      out.insert(provider, std::max<qint64>(*p, 0));
    }
  }
  // Giving no value instead of an empty set keeps the use-position key out of the definition.
  if (out.isEmpty()) return std::nullopt;
  return out;
}

Json ProxyGroup::definition() const {
  Json d = Json::object();
  d["name"] = name;
  d["type"] = toJsonValue(type);
  if (filled(proxies)) d["proxies"] = *proxies;
  if (filled(use)) d["use"] = *use;
  if (const auto pos = effectiveUsePosition()) d["use-position"] = pos->toJson();
  if (filled(url)) d["url"] = *url;
  if (interval) d["interval"] = *interval;
  if (timeout) d["timeout"] = *timeout;
  if (maxFailedTimes) d["max-failed-times"] = *maxFailedTimes;
  if (filled(emptyFallback)) d["empty-fallback"] = *emptyFallback;
  if (lazy) d["lazy"] = *lazy;
  if (disableUDP) d["disable-udp"] = *disableUDP;
  if (filled(filter)) d["filter"] = *filter;
  if (filled(excludeFilter)) d["exclude-filter"] = *excludeFilter;
  if (filled(excludeType)) d["exclude-type"] = *excludeType;
  if (filled(expectedStatus)) d["expected-status"] = *expectedStatus;
  // These two flags are written only when true, so false and unset look the same. In contrast,
  // lazy, disable-udp and hidden are written as false when set so.
  if (includeAllProxies == true) d["include-all-proxies"] = true;
  if (includeAllProviders == true) d["include-all-providers"] = true;
  if (hidden) d["hidden"] = *hidden;
  if (filled(icon)) d["icon"] = *icon;
  // Options of one group type stay in the stored group but are written only for that type. A
  // tolerance thus survives a change from URLTest to Selector and back.
  if (type == GroupType::URLTest && tolerance) d["tolerance"] = *tolerance;
  if (type == GroupType::Selector && filled(defaultSelected)) d["default-selected"] = *defaultSelected;
  if (type == GroupType::LoadBalance) {
    if (strategy) d["strategy"] = toJsonValue(*strategy);
    // An unset strategy also differs from roundRobin, so the hash key is written in that case too.
    if (strategy != LoadBalanceStrategy::roundRobin && filled(hashKey)) d["hash-key"] = *hashKey;
  }
  return d;
}

QString ProxyGroup::definitionYaml() const { return writeYamlText(definition()); }

ProxyGroup ProxyGroup::withDefinitionYaml(const QString& text) const {
  const Json parsed = loadPlainYaml(text);
  // A numeric name passes because unquoted YAML such as 123 is read as a number; it is turned into
  // text further down.
  if (!parsed.is_object() || !parsed.contains("name") || !parsed.contains("type") ||
      !(parsed["name"].is_string() || parsed["name"].is_number()) || !parsed["type"].is_string()) {
    throw MessageException(QStringLiteral("Not a proxy group mapping"));
  }
  const Json current = definition();
  Json merged = Json::object();
  const Json own = toJson();
  for (const auto& [k, v] : own.items()) {
    // Keys that the definition showed are not carried over, so deleting a line from the text
    // clears that field. Keys it did not show, such as a tolerance on a Selector group, keep their
    // stored value. Positions are left to the text in every case.
    if (k == "use-position" || current.contains(k)) continue;
    merged[k] = v;
  }
  for (const auto& [k, v] : parsed.items()) merged[k] = v;
  // fromJson() asks for strings here, but an unquoted expected-status of 204 arrives as a number
  // and must become "204" first. Null stays as it is and means unset.
  for (const char* key : {"name", "url", "filter", "exclude-filter", "exclude-type", "expected-status", "hash-key",
                          "default-selected", "empty-fallback", "icon"}) {
    if (parsed.contains(key) && !parsed[key].is_null() && !parsed[key].is_string()) merged[key] = toStd(scalarText(parsed[key]));
  }
  // List items get the same conversion, so 1 and true become "1" and "true". A value that is not a
  // list is left for fromJson() to judge.
  for (const char* key : {"proxies", "use"}) {
    if (parsed.contains(key) && parsed[key].is_array()) {
      Json list = Json::array();
      for (const auto& item : parsed[key]) list.push_back(toStd(scalarText(item)));
      merged[key] = list;
    }
  }
  // Replaces the raw value merged above with whole numbers only, as fromJson() throws on a
  // position that is text or null. A value that is not a mapping becomes null, meaning no
  // positions.
  if (parsed.contains("use-position")) {
    const auto pos = usePositionOf(parsed["use-position"]);
    merged["use-position"] = pos ? pos->toJson() : Json();
  }
  // The text cannot change which group this is. The id goes back in before reading, because a null
  // id would draw a new one; profile and order are restored afterwards.
  merged["id"] = id;
  ProxyGroup g = fromJson(merged);
  g.profileId = profileId;
  g.order = order;
  // Checked against the edited lists, so removing a provider or members in the text leaves no
  // outdated position behind.
  g.usePosition = g.effectiveUsePosition();
  return g;
}

// Each name is looked up once in the map, so swapping two names works and renames do not chain.
// Names not in the map stay, and provider names in `use` are not touched.
ProxyGroup ProxyGroup::renamedProxies(const QHash<QString, QString>& renames) const {
  ProxyGroup g = *this;
  auto rename = [&](const QString& s) { return renames.value(s, s); };
  if (g.proxies) {
    for (auto& p : *g.proxies) p = rename(p);
  }
  if (g.defaultSelected) g.defaultSelected = rename(*g.defaultSelected);
  if (g.emptyFallback) g.emptyFallback = rename(*g.emptyFallback);
  return g;
}

std::optional<UsePositions> usePositionOf(const Json& value, const QHash<QString, QString>& renames) {
  if (!value.is_object()) return std::nullopt;
  UsePositions out;
  for (const auto& [k, v] : value.items()) {
    const QString key = fromStd(k);
    bool ok = false;
    // Going through text accepts 7 and " 7 " alike, while 2.5, null or a word is skipped without
    // an error.
    const qint64 n = scalarText(v).trimmed().toLongLong(&ok);
    if (!ok) continue;
    // If two providers are renamed to the same name, the later entry sets the position.
    out.insert(renames.value(key, key), n);
  }
  return out;
}

}  // namespace veldra
