/*
 * Reads a YAML profile document and turns it into providers, proxies, groups, rules and overrides
 * that fit beside what the application already stores. Providers and proxies come first, because
 * they decide the final names: a map from document name to final name, and one from provider key
 * to label, then drive the renaming of everything that refers to them. Large sections are taken
 * out of the document as they are read, so a section's order of use matters. Entries that cannot
 * be decoded stop the import with an exception that names the entry.
 */
#include "compile/custom_import.h"

#include <QStringDecoder>

#include "base/common_print.h"
#include "base/enum_table.h"
#include "base/plain_yaml.h"
#include "base/text_utils.h"
#include "base/yaml_writer.h"
#include "enum/rule_action.h"
#include "models/custom_proxy.h"
#include "models/override_keys.h"
#include "models/references.h"
#include "models/section_yaml.h"

namespace veldra {

namespace {

// A scalar as text: numbers in decimal, booleans as true/false; none for null.
QString importText(const Json& v) {
  if (v.is_string()) return fromStd(v.get<std::string>());
  if (v.is_null()) return {};
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  if (v.is_number_unsigned()) return QString::number(v.get<quint64>());
  if (v.is_number_float()) return QString::fromStdString(v.dump());
  return fromStd(writeYaml(v)).trimmed();
}

// Empty for a non-map, a missing key and a null alike, so callers need to test just for an empty
// text.
QString fieldText(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key);
  return it == map.end() ? QString() : importText(*it);
}

bool hasKey(const Json& map, const char* key) { return map.is_object() && map.contains(key); }

// Map keys and numbers as texts, so 443 and "443" compare equal.
Json weaklyTyped(const Json& v) {
  if (v.is_object()) {
    Json out = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = weaklyTyped(it.value());
    return out;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(weaklyTyped(e));
    return out;
  }
  // Booleans stay as they are, so true and "true" still differ, while 0.5 and "0.5" become equal.
  if (v.is_number()) return toStd(importText(v));
  return v;
}

// The dump of this form decides whether two proxies are the same definition, so proxies that
// differ just in name or dialer match. The definition must be a map, as erasing by key fails on
// other kinds.
Json comparisonForm(const Json& definition) {
  Json copy = definition;
  copy.erase("name");
  copy.erase("dialer-proxy");
  return weaklyTyped(copy);
}

// Name, type, server, port and the credential fields; null when the proxy has none.
Json identityOf(const Json& definition) {
  // A looser match than the comparison form: a stored proxy is recognised even when its other
  // options differ. The name is part of it, so a match also means that a stored proxy has this
  // very name.
  CustomProxy proxy{.definition = definition};
  const QString server = fieldText(definition, "server");
  if (server.isEmpty()) return nullptr;
  const auto keys = proxy.accountKeys();
  if (keys.isEmpty()) return nullptr;
  Json out = Json::array();
  out.push_back(toStd(fieldText(definition, "name")));
  out.push_back(toStd(fieldText(definition, "type")));
  out.push_back(toStd(server));
  Json port = nullptr;
  if (hasKey(definition, "port")) {
    // Port 443 and "443" give the same number; a port that is no whole number counts as missing.
    bool ok = false;
    const qint64 n = importText(definition["port"]).toLongLong(&ok);
    if (ok) port = n;
  }
  out.push_back(port);
  for (const auto f : keys) {
    const auto v = proxy.valueOf(f);
    // An absent field keeps its place as null, so a value cannot slide into another field's
    // position.
    out.push_back(v ? Json(toStd(importText(*v))) : Json(nullptr));
  }
  return out;
}

QSet<QString> reservedProxyNames() {
  return {"DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE", "PASS", "PASS-RULE", "GLOBAL"};
}

// A provider matched to an existing source appears in labels but adds nothing to items.
struct ProvidersRead {
  QList<CustomImportProvider> items;
  QHash<QString, QString> labels;  // document key -> label
};

// Gives each usable provider of the section a label, reusing that of a known source where the
// address matches. Sources are looked up in two ways, by key and address together and by address
// alone, and in both the first label listed wins. The set of taken labels is a copy, so labels
// given here do not reach the caller's set.
ProvidersRead importProviders(const Json& section, QSet<QString> taken, const char* payloadKey, bool ageAllowed,
                              const QList<QPair<ProviderSource, QString>>& storedSources) {
  QHash<ProviderSource, QString> sources;
  QHash<QString, QString> byAddress;
  for (const auto& [source, label] : storedSources) {
    if (!sources.contains(source)) sources.insert(source, label);
    if (!byAddress.contains(source.second)) byAddress.insert(source.second, label);
  }
  ProvidersRead out;
  if (!section.is_object()) return out;
  for (auto it = section.begin(); it != section.end(); ++it) {
    const QString key = fromStd(it.key());
    const Json& value = it.value();
    // Entries skipped here get no label, and readCustomProfileImport relies on that to skip their
    // options too.
    if (!value.is_object() || key.trimmed().isEmpty()) continue;
    const bool hasType = value.contains("type");
    const QString type = hasType ? importText(value["type"]) : QString();
    // Other types keep an empty url, which leaves them out of both lookups, so each becomes an
    // item of its own.
    const QString url = hasType && type == "http" ? fieldText(value, "url").trimmed() : QString();
    const QString age = ageAllowed && !url.isEmpty() ? fieldText(value, "age-secret-key").trimmed() : QString();
    std::optional<QString> existing;
    if (!url.isEmpty()) {
      // With a key, both key and address must match, since the same address under another key is
      // another source. Without one, the address alone is enough.
      if (!age.isEmpty()) {
        const auto found = sources.constFind({age, url});
        if (found != sources.cend()) existing = *found;
      } else if (byAddress.contains(url)) {
        existing = byAddress.value(url);
      }
    }
    QString label;
    if (existing) {
      label = *existing;
    } else {
      label = uniqueLabelFor(key, key, [&](const QString& l) { return taken.contains(l); });
      taken.insert(label);
      if (!url.isEmpty()) {
        // Recording the new source lets a later document key with the same address share this
        // label instead of adding a second item.
        sources.insert({age, url}, label);
        if (!byAddress.contains(url)) byAddress.insert(url, label);
      }
      QString content;
      // An inline provider has nothing to download, so its payload is kept as a small YAML
      // document under payloadKey. Types other than http and inline are listed with both content
      // and url empty.
      if (type == "inline" && value.contains("payload") && value["payload"].is_array()) {
        Json doc = Json::object();
        doc[payloadKey] = value["payload"];
        content = fromStd(writeYaml(doc));
      }
      out.items << CustomImportProvider{age, content, label, url};
    }
    out.labels.insert(key, label);
  }
  return out;
}

// Copies the maps in document order; other entries are dropped, so positions count maps alone.
QList<Json> mapsOf(const Json& document, const char* key) {
  QList<Json> out;
  if (!hasKey(document, key) || !document[key].is_array()) return out;
  for (const auto& e : document[key])
    if (e.is_object()) out << e;
  return out;
}

// The same, packed, each let go from the document as it is packed: a big subscription's
// proxies are not held twice, nor as trees while the import goes on.
PackedDefinitions takeMapsOf(Json& document, const char* key) {
  PackedDefinitions out;
  if (!hasKey(document, key) || !document[key].is_array()) return out;
  Json& list = document[key];
  out.reserve(qsizetype(list.size()));
  for (auto& e : list) {
    if (!e.is_object()) continue;
    out.append(e);
    e = nullptr;
  }
  list.get_ref<Json::array_t&>() = Json::array_t();  // its emptied slots, one per proxy
  return out;
}

// The rule lines as texts in one buffer, each let go from the document as it is copied: a
// line as a value of the document costs more than twice its text, and the lines wait there
// while the proxies are read.
struct RuleLines {
  std::string text;
  std::vector<std::size_t> ends;
  qsizetype size() const { return qsizetype(ends.size()); }
  QString line(qsizetype i) const {
    const std::size_t from = i == 0 ? 0 : ends[std::size_t(i) - 1];
    return QString::fromUtf8(text.data() + from, qsizetype(ends[std::size_t(i)] - from));
  }
};

RuleLines takeRuleLines(Json& document) {
  RuleLines out;
  const auto rules = document.find("rules");
  if (rules == document.end() || !rules->is_array()) return out;
  // Strings as they are (the reader made them UTF-8), other values as their text.
  const auto textOf = [](const Json& line) {
    return line.is_string() ? line.get<std::string>() : toStd(importText(line));
  };
  // Adding up the sizes first lets the buffer be reserved once, without the brief doubling that
  // growing would cost.
  std::size_t total = 0;
  for (const auto& line : *rules)
    total += line.is_string() ? line.get_ref<const std::string&>().size() : textOf(line).size();
  out.text.reserve(total);
  out.ends.reserve(rules->size());
  for (auto& line : *rules) {
    if (line.is_string()) {
      out.text += line.get_ref<const std::string&>();
    } else {
      out.text += textOf(line);
    }
    out.ends.push_back(out.text.size());
    line = nullptr;
  }
  rules->get_ref<Json::array_t&>() = Json::array_t();
  return out;
}

// nameMap leads from a name as the document writes it to the final one, and covers proxies and
// groups together. groupNames runs parallel to the list of groups, one entry for each. dialers
// pairs a final proxy name with the final name of its dialer.
struct ProxiesRead {
  PackedDefinitions definitions;
  QList<QPair<QString, QString>> dialers;
  QStringList groupNames;
  QHash<QString, QString> nameMap;
};

// Names in use: the few reserved, stored and group names, and the document's claimable ones,
// looked up in place rather than copied into one more set of every proxy's name.
struct TakenNames {
  QSet<QString> own;
  // Held by reference, so the set must outlive this object. Counting these names as taken keeps a
  // numbered name from colliding with one that a later entry of the document will claim.
  const QSet<QString>& claimable;
  // The first number not yet tried for a name: a taken name stays taken, so the numbers below
  // it need no second look (thousands of proxies of one name are common in merged files).
  QHash<QString, int> nextNumber;
  bool contains(const QString& n) const { return own.contains(n) || claimable.contains(n); }
  // The first numbered form of `name` that is free, taken.
  QString numbered(const QString& name) {
    // For HK with HK-01 in use, n starts at 1, moves to 2, HK-02 is taken and 3 is left for the
    // next call, which then starts at HK-03.
    int& n = nextNumber[name];
    n = std::max(n, 1);
    QString out = numberedName(name, n);
    while (contains(out)) out = numberedName(name, ++n);
    ++n;
    own.insert(out);
    return out;
  }
  QString free(const QString& name) {
    if (contains(name)) return numbered(name);
    own.insert(name);
    return name;
  }
};

// Gives each document proxy and group its final name and keeps one definition for each proxy that
// is new. Names are collected over the whole document first, so that an entry can keep its own
// name even when an earlier duplicate needs a numbered one. Each proxy is then matched against the
// stored ones, next against those already kept, and is added if neither knows it. Groups follow,
// and dialers come last, when the name map is complete.
ProxiesRead importProxies(PackedDefinitions imported, const QList<Json>& stored, const QSet<QString>& groupNames,
                          const QList<Json>& groups) {
  QHash<QString, QString> storedByForm;  // dumped comparison form -> name
  QSet<QString> storedIdentities;
  QSet<QString> storedNames;
  for (const auto& d : stored) {
    const QString name = fieldText(d, "name");
    storedNames.insert(name);
    if (name.isEmpty()) continue;
    const QString form = fromStd(comparisonForm(d).dump());
    if (!storedByForm.contains(form)) storedByForm.insert(form, name);
    const Json id = identityOf(d);
    if (!id.is_null()) storedIdentities.insert(fromStd(id.dump()));
  }
  const QSet<QString> reserved = reservedProxyNames();
  QSet<QString> claimable;
  claimable.reserve(imported.size() + groups.size());
  for (const auto& p : imported) {
    const QString n = linkProxyName(p);
    // A proxy cannot claim a name held by a stored proxy or an existing group. Document groups,
    // collected below, are held back by stored proxies alone. Reserved names may get into this
    // set, so the naming step tests for them before it looks here.
    if (!storedNames.contains(n) && !groupNames.contains(n)) claimable.insert(n);
  }
  for (const auto& g : groups) {
    const QString n = fieldText(g, "name").trimmed();
    if (!storedNames.contains(n)) claimable.insert(n);
  }
  TakenNames taken{reserved + storedNames + groupNames, claimable};
  QSet<QString> claimed;
  // One copy of each name: the claimable set's, shared by the name map and the definitions.
  const auto shared = [&](const QString& n) {
    const auto it = claimable.constFind(n);
    return it == claimable.cend() ? n : *it;
  };

  ProxiesRead out;
  // A proxy met before (same name and comparison form) by a hash of both, each hit checked
  // against the kept definition: the forms' texts are not held for the whole import.
  QHash<std::size_t, qsizetype> earlier;             // -> index in out.definitions
  QMultiHash<std::size_t, qsizetype> earlierShared;  // the rare others of one hash
  QHash<qsizetype, QString> renamedFrom;             // a definition's name where its final name differs
  QList<QPair<QString, QString>> dialerTargets;      // final name -> dialer, read before the proxy moves on
  // Sized once: growing doubles them for a moment, and lists keep their slack.
  earlier.reserve(imported.size());
  out.definitions.reserve(imported.size());
  out.nameMap.reserve(imported.size() + groups.size());
  for (qsizetype k = 0; k < imported.size(); ++k) {
    Json proxy = imported.take(k);
    const QString name = shared(linkProxyName(proxy));
    // Kept untrimmed, because rules and groups refer to the proxy by the text in the document. The
    // next line swaps an equal text for the shared copy to save memory.
    QString documentName = fieldText(proxy, "name");
    if (documentName == name) documentName = name;
    QString dialer = fieldText(proxy, "dialer-proxy");
    Json candidate = std::move(proxy);
    candidate.erase("dialer-proxy");
    candidate["name"] = toStd(name);
    const std::string formText = comparisonForm(candidate).dump();
    const QString form = storedByForm.isEmpty() ? QString() : fromStd(formText);
    // The form leaves the name out, so the hash takes both. Equal hashes are just a hint, which
    // sameAsEarlier confirms against the kept definition.
    const std::size_t earlierKey = qHashMulti(0, name, QByteArrayView(formText.data(), qsizetype(formText.size())));
    // A definition's final name; its name was the same unless renamedFrom holds one.
    const auto finalNameOf = [&](qsizetype i) {
      return fromStd(out.definitions.unpack(i).at("name").get<std::string>());
    };
    const auto sameAsEarlier = [&](qsizetype i) {
      const auto renamed = renamedFrom.constFind(i);
      const QString earlierName = renamed == renamedFrom.cend() ? finalNameOf(i) : *renamed;
      return earlierName == name && comparisonForm(out.definitions.unpack(i)).dump() == formText;
    };
    QString finalName;
    // Stays true when an existing definition stands for this proxy; then nothing is added and just
    // the name map learns the final name.
    bool decided = true;
    const Json id = storedIdentities.isEmpty() ? Json() : identityOf(candidate);
    // The same definition is already stored, perhaps under another name, and that stored name is
    // used for it.
    if (!storedByForm.isEmpty() && storedByForm.contains(form)) {
      finalName = storedByForm.value(form);
    } else if (!id.is_null() && storedIdentities.contains(fromStd(id.dump()))) {
      // The identity includes the name, so the stored proxy already goes by it and no definition
      // is added.
      finalName = name;
    } else {
      decided = false;
      std::optional<qsizetype> met;
      // The first proxy of a hash sits in earlier, later ones with the same hash in earlierShared,
      // so both must be searched before the proxy counts as new.
      if (const auto first = earlier.constFind(earlierKey); first != earlier.cend()) {
        if (sameAsEarlier(*first)) met = *first;
        for (auto it = earlierShared.constFind(earlierKey);
             !met && it != earlierShared.cend() && it.key() == earlierKey; ++it)
          if (sameAsEarlier(*it)) met = *it;
      }
      if (met) {
        finalName = renamedFrom.contains(*met) ? finalNameOf(*met) : name;
        decided = true;
      }
    }
    if (!decided) {
      // Reserved and group names are refused outright: DIRECT becomes DIRECT-01. Otherwise the
      // first proxy of a claimable name keeps it and later, different ones are numbered. With two
      // different proxies HK and a third called HK-01, the second HK becomes HK-02, as HK-01 is
      // claimable and counts as taken.
      if (reserved.contains(name) || groupNames.contains(name)) {
        finalName = taken.numbered(name);
      } else if (claimable.contains(name) && !claimed.contains(name)) {
        finalName = name;
        claimed.insert(name);
      } else {
        finalName = taken.free(name);
      }
      candidate["name"] = toStd(finalName);
      // The current size is the index the definition is about to get, so the lookups must be
      // filled before it is appended.
      if (earlier.contains(earlierKey)) {
        earlierShared.insert(earlierKey, out.definitions.size());
      } else {
        earlier.insert(earlierKey, out.definitions.size());
      }
      if (finalName != name) renamedFrom.insert(out.definitions.size(), name);
      out.definitions.append(candidate);
    }
    // When several proxies share a document name, references to that name lead to the first of
    // them.
    if (!out.nameMap.contains(documentName)) out.nameMap.insert(documentName, finalName);
    if (!dialer.isEmpty()) dialerTargets << QPair<QString, QString>{finalName, std::move(dialer)};
  }
  // Proxies have had their turn, so a group that shares a claimed name gets a numbered one, and
  // the name map keeps pointing to the proxy.
  for (const auto& g : groups) {
    const QString name = fieldText(g, "name").trimmed();
    QString finalName;
    if (claimable.contains(name) && !claimed.contains(name)) {
      finalName = name;
      claimed.insert(name);
    } else {
      finalName = taken.free(name);
    }
    const QString documentName = fieldText(g, "name");
    if (!out.nameMap.contains(documentName)) out.nameMap.insert(documentName, finalName);
    out.groupNames << finalName;
  }
  QSet<QString> dialed;
  // Resolved here because a dialer may be a proxy further down or a group. The first dialer of a
  // final name wins, and a target the document does not define keeps its text.
  for (const auto& [finalName, target] : dialerTargets) {
    if (dialed.contains(finalName)) continue;
    dialed.insert(finalName);
    out.dialers << QPair<QString, QString>{finalName, out.nameMap.value(target, target)};
  }
  return out;
}

// Runs a decoding step and turns a standard exception into one that names the entry at fault, with
// the original message as detail.
template <typename F>
auto decodeEntry(const QString& item, F&& decode) -> decltype(decode()) {
  try {
    return decode();
  } catch (const std::exception& e) {
    throw CustomImportException(CustomImportIssue::entry, item, compactError(e));
  }
}

// Turns one line into a rule whose rule sets and target carry their final names. The type is
// checked in upper case, so its spelling in the document does not matter, and an unknown type ends
// the whole import.
Rule importRule(const QString& line, const QHash<QString, QString>& nameMap,
                const QHash<QString, QString>& ruleProviderLabels) {
  const QString type = line.section(',', 0, 0).trimmed().toUpper();
  if (!ruleActionFromKeyword(type)) throw CustomImportException(CustomImportIssue::ruleType, line);
  // Stored as read, such a line would run as another rule than the document's.
  if (!ruleLineReadsBack(line)) throw CustomImportException(CustomImportIssue::entry, line, ruleCommaText());
  Rule rule = renamedRuleSets(Rule::parse(line, 0), ruleProviderLabels);
  if (rule.ruleTarget && nameMap.contains(*rule.ruleTarget)) rule.ruleTarget = nameMap.value(*rule.ruleTarget);
  return rule;
}

Json renamedList(const Json& value, const QHash<QString, QString>& renames) {
  Json out = Json::array();
  if (!value.is_array()) return out;
  QSet<QString> seen;
  for (const auto& e : value) {
    const QString text = importText(e);
    const QString name = renames.value(text, text);
    // Two document names may lead to one final name, as with duplicate proxies; the list then
    // keeps it once, at its first place.
    if (seen.contains(name)) continue;
    seen.insert(name);
    out.push_back(toStd(name));
  }
  return out;
}

// All renaming happens on a copy of the JSON before it is decoded: proxies and the default
// selection through the name map, providers through their labels. The document's own id is
// replaced by 0, both for decoding and in the result.
ProxyGroup importGroup(const Json& entry, const QString& finalName, const QHash<QString, QString>& nameMap,
                       const QHash<QString, QString>& providerLabels) {
  Json g = entry;
  g["id"] = 0;
  g["name"] = toStd(finalName);
  if (g.contains("proxies")) g["proxies"] = renamedList(g["proxies"], nameMap);
  if (g.contains("use")) g["use"] = renamedList(g["use"], providerLabels);
  if (g.contains("use-position")) {
    const auto positions = usePositionOf(g["use-position"], providerLabels);
    g["use-position"] = positions ? positions->toJson() : Json(nullptr);
  }
  if (g.contains("default-selected")) {
    const QString text = importText(g["default-selected"]);
    g["default-selected"] = toStd(nameMap.value(text, text));
  }
  // YAML reads an unquoted 204 as a number, while these fields are decoded as text, so it becomes
  // "204". Nulls stay null.
  for (const char* key : {"name", "url", "filter", "exclude-filter", "exclude-type", "expected-status", "hash-key",
                          "default-selected", "empty-fallback", "icon"}) {
    if (g.contains(key) && !g[key].is_string() && !g[key].is_null()) g[key] = toStd(importText(g[key]));
  }
  ProxyGroup group = decodeEntry(fieldText(entry, "name"), [&] { return ProxyGroup::fromJson(g); });
  group.id = 0;
  group.usePosition = group.effectiveUsePosition();
  return group;
}

Json textFields(Json map, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (map.contains(key) && !map[key].is_null()) map[key] = toStd(importText(map[key]));
  return map;
}

ProxyProviderOptions importProviderOptions(const QString& key, const Json& value) {
  Json options = Json::object();
  if (value.contains("health-check") && value["health-check"].is_object()) {
    const Json& check = value["health-check"];
    // A health check is carried over just when it is switched on by a real boolean; otherwise its
    // url and expected status are dropped with it.
    if (check.contains("enable") && check["enable"].is_boolean() && check["enable"].get<bool>())
      options["health-check"] = textFields(check, {"url", "expected-status"});
  }
  for (const char* k : {"filter", "exclude-filter"})
    if (value.contains(k)) options[k] = value[k];
  if (value.contains("override") && value["override"].is_object())
    options["override"] = textFields(value["override"], {"additional-prefix", "additional-suffix", "ip-version"});
  options = textFields(options, {"filter", "exclude-filter"});
  return decodeEntry(key, [&] { return ProxyProviderOptions::fromJson(options); });
}

template <WireEnum E>
Json knownKeys(const Json& section, bool upperFields) {
  // Keeps the entries the enum's table names. A dotted name a.b puts a.b in known and a in
  // prefixes, so the section's key a must be a map and its field b is kept. Under such a prefix a
  // value that is no map is dropped.
  QSet<QString> known, prefixes;
  for (const auto& [value, name] : EnumNames<E>::table) {
    const QString wire = QString::fromUtf8(name.data(), qsizetype(name.size()));
    known.insert(wire);
    const int dot = wire.indexOf('.');
    if (dot > 0) prefixes.insert(wire.left(dot));
  }
  Json out = Json::object();
  for (auto it = section.begin(); it != section.end(); ++it) {
    const QString key = fromStd(it.key());
    if (!prefixes.contains(key)) {
      if (known.contains(key)) out[it.key()] = it.value();
      continue;
    }
    if (!it.value().is_object()) continue;
    Json nested = Json::object();
    for (auto f = it.value().begin(); f != it.value().end(); ++f) {
      QString field = fromStd(f.key());
      // Matches fields without regard to case where the table spells them in capitals, and stores
      // them under that spelling.
      if (upperFields) field = field.toUpper();
      if (known.contains(key + '.' + field)) nested[toStd(field)] = f.value();
    }
    out[it.key()] = nested;
  }
  return out;
}

// Reads the override sections that are maps and leaves the rest at their defaults. DNS, NTP and
// sniffer settings are cut down to the known keys, written back as YAML and applied by
// applyOverrideYaml, which also reports the keys that were set. The provider options arrive
// already keyed by final label.
ProfileOverrides importOverrides(const Json& document, const QHash<QString, QString>& nameMap,
                                 const OrderedMap<ProxyProviderOptions>& providerOptions,
                                 const QHash<QString, QString>& ruleProviderLabels) {
  ProfileOverrides o;
  o.proxyProviders = providerOptions;
  if (hasKey(document, "dns") && document["dns"].is_object()) {
    const QString text = fromStd(writeYaml(knownKeys<DnsOverrideKey>(document["dns"], false)));
    auto edit = decodeEntry("DNS", [&] { return applyOverrideYaml(o.dns, text); });
    o.dns = edit.dns;
    o.dnsOverrideKeys = edit.keys;
  }
  if (hasKey(document, "ntp") && document["ntp"].is_object()) {
    const QString text = fromStd(writeYaml(knownKeys<NtpOverrideKey>(document["ntp"], false)));
    auto edit = decodeEntry("NTP", [&] { return applyOverrideYaml(o.ntp, text); });
    o.ntp = edit.ntp;
    o.ntpOverrideKeys = edit.keys;
  }
  if (hasKey(document, "sniffer") && document["sniffer"].is_object()) {
    const QString text = fromStd(writeYaml(knownKeys<SnifferOverrideKey>(document["sniffer"], true)));
    auto edit = decodeEntry("Sniffer", [&] { return applyOverrideYaml(o.sniffer, text); });
    o.sniffer = edit.sniffer;
    o.snifferOverrideKeys = edit.keys;
  }
  if (hasKey(document, "tun") && document["tun"].is_object()) {
    const Json tun = knownKeys<TunOverrideKey>(document["tun"], false);
    o.tun = decodeEntry("TUN", [&] { return ProfileTun::fromJson(tun); });
    // TUN is decoded directly from JSON, so the set of overridden keys is worked out here from the
    // names present in the filtered map.
    for (const auto& [value, name] : EnumNames<TunOverrideKey>::table)
      if (tun.contains(std::string(name))) o.tunOverrideKeys.insert(value);
  }
  // Names that did not change are left out, so both renaming passes are skipped when nothing
  // moved. They have to run after the sections above are filled, as they work on the finished
  // overrides.
  Renames proxies, sets;
  for (auto it = nameMap.begin(); it != nameMap.end(); ++it)
    if (it.key() != it.value()) proxies.insert(it.key(), it.value());
  for (auto it = ruleProviderLabels.begin(); it != ruleProviderLabels.end(); ++it)
    if (it.key() != it.value()) sets.insert(it.key(), it.value());
  if (!proxies.isEmpty()) o = renamedProxies(o, proxies);
  if (!sets.isEmpty()) o = renamedRuleSets(o, sets);
  return o;
}

}  // namespace

QString customImportIssueText(CustomImportIssue issue) {
  switch (issue) {
    case CustomImportIssue::unreadable: return QStringLiteral("CustomImportIssue.unreadable");
    case CustomImportIssue::ruleType: return QStringLiteral("CustomImportIssue.ruleType");
    case CustomImportIssue::entry: return QStringLiteral("CustomImportIssue.entry");
  }
  return {};
}

// Dropping 18 characters removes the "CustomImportIssue." prefix and leaves, say, "entry". The
// base class is built before the members, so item_ and detail_ are still whole when the message is
// put together and are moved from afterwards.
CustomImportException::CustomImportException(CustomImportIssue issue_, QString item_, QString detail_)
    : AppException(QStringLiteral("CustomImportException(") + customImportIssueText(issue_).mid(18) + ", " + item_ +
                   ", " + detail_ + ")"),
      issue(issue_),
      item(std::move(item_)),
      detail(std::move(detail_)) {}

QString linkProxyName(const Json& definition) {
  // A name that is empty or just a number suffix, such as -01, counts as no name; the server then
  // stands in for it, or the type when there is no server.
  static const QRegularExpression unnamed(QStringLiteral("^(-\\d+)?$"));
  const QString name = fieldText(definition, "name").trimmed();
  if (!unnamed.match(name).hasMatch()) return name;
  if (hasKey(definition, "server") && !definition["server"].is_null()) return importText(definition["server"]);
  return fieldText(definition, "type");
}

// Tries the name itself, then -01, -02 and so on, and records the result in the caller's set so
// that the next call avoids it.
QString freeProxyName(const QString& name, QSet<QString>& taken) {
  QString out = name;
  for (int n = 1; taken.contains(out); ++n) out = numberedName(name, n);
  taken.insert(out);
  return out;
}

// Pads to at least two digits: 3 gives HK-03 and 120 gives HK-120.
QString numberedName(const QString& name, int n) {
  return name + '-' + QStringLiteral("%1").arg(n, 2, 10, QChar('0'));
}

// Matches the suffix numberedName adds, such as -03 or -120, but not -3. The two must stay in
// step.
const QRegularExpression& numberSuffixPattern() {
  static const QRegularExpression pattern(QStringLiteral("-\\d{2,}$"));
  return pattern;
}

// Reads the whole document or throws; no partial result is returned. Provider labels and proxy
// names are settled first, since rules, groups and overrides are rewritten with them.
CustomProfileImport readCustomProfileImport(const CustomImportRequest& request) {
  // Checked and read as the UTF-8 it is: a text copy (twice its size) and its UTF-8 again
  // were held beside the document for nothing.
  if (!QByteArrayView(request.bytes).isValidUtf8()) throw CustomImportException(CustomImportIssue::unreadable);
  Json document;
  try {
    document = loadPlainYaml(request.bytes);
  } catch (const YamlException&) {
    throw CustomImportException(CustomImportIssue::unreadable);
  }
  bool known = false;
  if (document.is_object())
    for (const char* key : {"proxies", "proxy-groups", "proxy-providers", "rule-providers", "rules", "dns", "ntp",
                            "sniffer"})
      known = known || document.contains(key);
  // A root that is no map, or one with none of these sections, is refused in the same way as
  // broken YAML.
  if (!known) throw CustomImportException(CustomImportIssue::unreadable);

  // By reference: a section (the rules, say) is not copied out of the document.
  static const Json kAbsent;
  // A missing section yields a shared null value, which importProviders treats as having no
  // providers.
  const auto section = [&](const char* key) -> const Json& {
    const auto it = document.find(key);
    return it == document.end() ? kAbsent : *it;
  };
  ProvidersRead proxyProviders = importProviders(section("proxy-providers"), request.app.profileLabels, "proxies",
                                                 true, request.app.profileSources);
  ProvidersRead ruleProviders = importProviders(section("rule-providers"), request.app.ruleProviderLabels, "payload",
                                                false, request.app.ruleProviderSources);
  const QList<Json> groups = mapsOf(document, "proxy-groups");
  const RuleLines ruleLines = takeRuleLines(document);
  // This empties the document's proxy list, so later steps must use the returned definitions and
  // name map.
  ProxiesRead proxies = importProxies(takeMapsOf(document, "proxies"), request.app.proxies, request.app.groupNames, groups);

  CustomProfileImport out;
  out.rules.reserve(ruleLines.size());
  for (qsizetype i = 0; i < ruleLines.size(); ++i) {
    Rule rule = importRule(ruleLines.line(i), proxies.nameMap, ruleProviders.labels);
    // Sub-rules are left out but counted, so the caller can tell how many were dropped.
    if (rule.ruleAction == RuleAction::SUB_RULE) {
      out.droppedSubRules += 1;
      continue;
    }
    out.rules << std::move(rule);
  }
  // Relies on importProxies having returned one final name per group, in the same order as this
  // list.
  for (int i = 0; i < groups.size(); ++i)
    out.proxyGroups << importGroup(groups[i], proxies.groupNames[i], proxies.nameMap, proxyProviders.labels);

  OrderedMap<ProxyProviderOptions> options;
  // This section is still whole, as just the rules and proxies were taken out of the document.
  // Options equal to the defaults are not recorded.
  const Json& providerSection = section("proxy-providers");
  if (providerSection.is_object()) {
    for (auto it = providerSection.begin(); it != providerSection.end(); ++it) {
      const QString key = fromStd(it.key());
      if (!proxyProviders.labels.contains(key) || !it.value().is_object()) continue;
      const ProxyProviderOptions o = importProviderOptions(key, it.value());
      if (!(o == ProxyProviderOptions{})) options.insert(proxyProviders.labels.value(key), o);
    }
  }
  out.overrides = importOverrides(document, proxies.nameMap, options, ruleProviders.labels);
  out.proxyProviders = proxyProviders.items;
  out.ruleProviders = ruleProviders.items;
  out.proxies = std::move(proxies.definitions);
  out.dialers = proxies.dialers;
  return out;
}

CustomProfileImport::CustomProfileImport() = default;
CustomProfileImport::CustomProfileImport(const CustomProfileImport&) = default;
CustomProfileImport::CustomProfileImport(CustomProfileImport&&) noexcept = default;
CustomProfileImport& CustomProfileImport::operator=(const CustomProfileImport&) = default;
CustomProfileImport& CustomProfileImport::operator=(CustomProfileImport&&) noexcept = default;
CustomProfileImport::~CustomProfileImport() = default;

}  // namespace veldra
