/*
 * Builds the core's configuration as one JSON mapping, then turns it into YAML text with a digest
 * and counts. compileProfileConfig runs numbered steps over that mapping, and a later write to a
 * key wins, so moving a step can change the result. The small helpers differ in strictness: isMap
 * treats a section of the wrong type as missing, while requireMap and textList throw a JsonError
 * that names the place. makeRealProfile adds the writing and hashing, and makeRealProfileTask runs
 * it all in a worker.
 */
#include "compile/profile_compile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include "base/async.h"
#include "base/cidr.h"
#include "base/exceptions.h"
#include "base/text_utils.h"
#include "base/yaml_writer.h"
#include "models/references.h"
#include "models/settings_json.h"
#include "models/sniffer.h"

namespace veldra {

namespace {

// A rule's line as UTF-8, as toStd gives it: a profile's lines (100,000 and more) are ASCII
// nearly always, and copied in one pass without the QByteArray between.
std::string ruleLine(const Rule& rule) {
  const QString line = rule.rawValue();
  const qsizetype n = line.size();
  const QChar* units = line.constData();
  // One byte per UTF-16 unit is the exact size only while the line is ASCII; the first other
  // character abandons this buffer and converts the whole line again.
  std::string out(std::size_t(n), '\0');
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i].unicode();
    if (u >= 0x80) return toStd(line);
    out[std::size_t(i)] = char(u);
  }
  return out;
}

bool isMap(const Json& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->is_object();
}

// A key written without a value, such as "hosts:", is read as null and counts as absent, unlike a
// value of the wrong type.
bool isAbsent(const Json& m, const char* key) {
  const auto it = m.find(key);
  return it == m.end() || it->is_null();
}

// Returns the same object, so a caller can check and write in one expression. The where text is
// the dotted path shown in the error, for example "sniffer.sniff".
Json& requireMap(Json& value, const QString& where) {
  if (!value.is_object()) throw JsonError(where, "expected a mapping, found " + jsonTypeName(value));
  return value;
}

// Null gives an empty list. A wrong element is named by its index, such as "dns.nameserver[2]" for
// the third.
QStringList textList(const Json& value, const QString& where) {
  if (value.is_null()) return {};
  if (!value.is_array()) throw JsonError(where, "expected a list, found " + jsonTypeName(value));
  QStringList out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string())
      throw JsonError(where + QStringLiteral("[%1]").arg(i), "expected a string, found " + jsonTypeName(value[i]));
    out << fromStd(value[i].get<std::string>());
  }
  return out;
}

// Replaces whole values one level deep: a nested mapping in the overlay takes the place of the
// target's and is not merged with it. Keys the overlay lacks stay.
void layOver(Json& target, const Json& overlay) {
  for (const auto& [k, v] : overlay.items()) target[k] = v;
}

QString scalarText(const Json& v) {
  // Strings are returned as they are because dump() would put quotes around them; 443 becomes
  // "443" through dump().
  if (v.is_string()) return fromStd(v.get<std::string>());
  if (v.is_number_float()) return fromStd(formatYamlReal(v.get<double>()));
  return fromStd(v.dump());
}

void migrateLegacyProviderFile(const QString& legacyPath, const QString& newPath) {
  // A file already at the new path is never replaced, and without a legacy file nothing is
  // created, not even the folder.
  if (legacyPath == newPath || QFileInfo::exists(newPath) || !QFileInfo::exists(legacyPath)) return;
  // Failures leave the old file where it is; the provider then downloads again.
  QDir().mkpath(QFileInfo(newPath).absolutePath());
  QFile::rename(legacyPath, newPath);
}

// Gives each provider a file path made by the application, replacing any path the profile set.
// Inline providers and definitions that are not mappings are left alone.
void confineProviders(Json& m, const char* section, const QString& folder, const MakeRealProfileState& s) {
  if (!isMap(m, section)) return;
  for (auto& [name, definition] : m[section].items()) {
    if (!definition.is_object()) continue;
    if (definition.contains("type") && definition["type"] == "inline") continue;
    std::optional<QString> url;
    if (definition.contains("url") && definition["url"].is_string() && !definition["url"].get<std::string>().empty())
      url = fromStd(definition["url"].get<std::string>());
    // The name is part of the key, so two providers with the same URL get separate files. Provider
    // "a" with URL u has the key "a@u"; without a URL, in "proxy-providers", it has
    // "proxy-providers/a".
    const QString key = url ? fromStd(name) + QLatin1Char('@') + *url : QString::fromUtf8(section) + QLatin1Char('/') + fromStd(name);
    const QString path = providersFilePath(s.profilesPath, s.profileId, folder, key);
    // The legacy key was the URL alone. When several providers share a URL, the first one here
    // takes the old file and the others find none.
    if (url) migrateLegacyProviderFile(providersFilePath(s.profilesPath, s.profileId, folder, *url), path);
    definition["path"] = toStd(path);
  }
}

// Joins providers from the state with the profile's own. On equal names the profile's definition
// wins, since it is written second; a section that is not a mapping is replaced by the injected
// one.
void injectUnconfinedProviders(Json& m, const char* section, const Json& injected) {
  if (!injected.is_object() || injected.empty()) return;
  Json merged = Json::object();
  for (const auto& [k, v] : injected.items()) merged[k] = v;
  if (isMap(m, section)) {
    for (const auto& [k, v] : m[section].items()) merged[k] = v;  // a profile entry keeps the injected place
  }
  m[section] = std::move(merged);
}

Json stringList(const QStringList& list) {
  Json out = Json::array();
  for (const auto& s : list) out.push_back(toStd(s));
  return out;
}

}  // namespace

// Hashing the key gives a valid file name whatever characters a provider's name or URL contains.
QString providersFilePath(const QString& profilesPath, qint64 profileId, const QString& folder, const QString& key) {
  return QDir::toNativeSeparators(QStringList{profilesPath, QStringLiteral("providers"), QString::number(profileId),
                                              folder, toMd5(key)}
                                      .join(QLatin1Char('/')));
}

ConfigCounts configCountsOf(const Json& config) {
  auto count = [&](const char* key) -> qint64 {
    if (!config.is_object()) return 0;
    const auto it = config.find(key);
    return it != config.end() && it->is_array() ? static_cast<qint64>(it->size()) : 0;
  };
  return {count("proxy-groups"), count("proxies"), count("rules")};
}

bool dnsMayUseProxy(const Json& dns) {
  if (!dns.is_object()) return false;
  // The contains tests must come first: operator[] on a const Json requires the key to exist. A
  // text "true" does not equal the boolean and is not accepted.
  if (dns.contains("respect-rules") && dns["respect-rules"] == true) return true;
  // Pointers into dns, which spare copying its lists; they hold because dns is not changed here.
  QList<const Json*> candidates;
  for (const char* key : {"nameserver", "fallback"}) {
    if (dns.contains(key)) candidates << &dns[key];
  }
  if (isMap(dns, "nameserver-policy")) {
    for (const auto& [k, v] : dns["nameserver-policy"].items()) candidates << &v;
  }
  QStringList texts;
  for (const Json* c : candidates) {
    if (c->is_array()) {
      for (const auto& e : *c) {
        if (e.is_string()) texts << fromStd(e.get<std::string>());
      }
    } else if (c->is_string()) {
      texts << fromStd(c->get<std::string>());
    }
  }
  for (const auto& text : texts) {
    // A server without a policy, or with an empty one, does not count. DIRECT is compared with
    // case, so "direct" is taken for a proxy's name.
    const std::optional<QString> policy = dnsServerPolicy(text);
    if (policy && !policy->isEmpty() && *policy != u"DIRECT") return true;
  }
  return false;
}

// Copies the whole state first, so the caller's object stays usable.
Json compileProfileConfig(const MakeRealProfileState& state) {
  MakeRealProfileState copy = state;
  return compileProfileConfig(std::move(copy));
}

Json compileProfileConfig(MakeRealProfileState&& state) {
  const MakeRealProfileState& s = state;
  const PatchClashConfig& patch = s.realPatchConfig;
  const ProfileOverrides& over = s.overrides;
  if (!s.rawConfig.is_object()) throw JsonError({}, "expected a mapping, found " + jsonTypeName(s.rawConfig));
  // The state is ours: its configuration becomes the working mapping without a copy. The
  // mapping's entries have const keys, so growing it would deep-copy every value (all
  // proxies and rules): room for the keys the steps add is made once, moving the values.
  Json m = Json::object();
  // The 64 bounds how many top-level keys the steps may add before the mapping has to grow: a
  // profile with 20 keys gets room for 84. Keys the profile already has take no new room.
  m.get_ref<Json::object_t&>().reserve(state.rawConfig.size() + 64);
  for (auto& [key, value] : state.rawConfig.items()) m[key] = std::move(value);
  // The values have moved to m, and s refers to the same state, so s.rawConfig is null from here
  // on. Later steps must read the profile from m.
  state.rawConfig = Json();

  // 1-5: controller, iptables, UI and interface.
  const bool controller = !s.safeMode && !patch.secret.isEmpty();
  m["external-controller"] = controller ? externalControllerAddress(patch.externalController) : QString();
  m["secret"] = patch.secret;
  m["external-controller-tls"] = "";
  m["external-controller-unix"] = "";
  m["external-controller-pipe"] = "";
  if (isMap(m, "iptables")) {
    const Json& ipt = m["iptables"];
    const auto it = ipt.find("inbound-interface");
    // An interface text with a space in it, such as "eth0 wlan0", replaces the whole section, so
    // its other keys are dropped as well.
    if (it != ipt.end() && it->is_string() && it->get<std::string>().find(' ') != std::string::npos)
      m["iptables"] = Json{{"enable", false}};
  }
  m["external-ui"] = "";
  // In any mode other than custom and clear, the profile's own interface-name stays.
  if (patch.interfaceNameMode == InterfaceNameMode::custom) m["interface-name"] = patch.interfaceName;
  if (patch.interfaceNameMode == InterfaceNameMode::clear) m["interface-name"] = "";
  m["external-ui-url"] = "";

  // 6-7: general overrides, then ports and modes.
  layOver(m, patch.generalOverrideJson());
  m["log-level"] = toJsonValue(patch.logLevel);
  m["port"] = 0;
  m["socks-port"] = 0;
  m["keep-alive-interval"] = patch.keepAliveInterval;
  m["keep-alive-idle"] = patch.keepAliveIdle;
  m["disable-keep-alive"] = patch.disableKeepAlive;
  m["routing-mark"] = patch.routingMark;
  m["mixed-port"] = patch.mixedPort;
  m["port"] = patch.port;
  m["socks-port"] = patch.socksPort;
  m["redir-port"] = patch.redirPort;
  m["tproxy-port"] = patch.tproxyPort;
  m["find-process-mode"] = toJsonValue(patch.findProcessMode);
  m["allow-lan"] = patch.allowLan;
  m["authentication"] = stringList(s.authentication);
  // Clears the profile's own list, so its exemptions from authentication do not carry over.
  m["skip-auth-prefixes"] = Json::array();
  m["mode"] = toJsonValue(patch.mode);

  // 8: TUN.
  Json tun = isMap(m, "tun") ? m["tun"] : Json::object();
  // Written before the overrides, which can therefore replace it. auto-detect-interface is set
  // after them and stays true whatever they say.
  tun["dns-hijack"] = Json::array({"any:53"});
  layOver(tun, over.tun.overrideJson(over.tunOverrideKeys));
  layOver(tun, patch.tun.coreJson());
  tun["auto-detect-interface"] = true;
  if (s.bypassPrivateRoute) {
    Json excluded = Json::array();
    if (tun.contains("route-exclude-address") && tun["route-exclude-address"].is_array())
      excluded = tun["route-exclude-address"];
    // The private ranges are added behind the addresses already excluded; a value that is not a
    // list is dropped.
    for (const auto& r : privateRouteRanges()) excluded.push_back(toStd(r));
    tun["route-exclude-address"] = excluded;
  }
  m["tun"] = tun;

  // 9-10: geo updates, sniffer.
  m["geo-auto-update"] = patch.geoAutoUpdate;
  m["geo-update-interval"] = patch.geoUpdateInterval;
  const Json snifferOverride = over.sniffer.overrideJson(over.snifferOverrideKeys);
  if (!snifferOverride.empty()) {
    m["sniffer"] = mergeSnifferOverride(isMap(m, "sniffer") ? m["sniffer"] : Json::object(), snifferOverride);
  }
  // Unlike tun or dns, a sniffer section of the wrong form stops the compilation. That includes a
  // protocol without a value, which is null and not a mapping.
  if (m.contains("sniffer") && !m["sniffer"].is_null()) {
    Json& sniffer = requireMap(m["sniffer"], QStringLiteral("sniffer"));
    if (sniffer.contains("sniff") && !sniffer["sniff"].is_null()) {
      Json& sniff = requireMap(sniffer["sniff"], QStringLiteral("sniffer.sniff"));
      for (auto& [proto, entry] : sniff.items()) {
        requireMap(entry, QStringLiteral("sniffer.sniff.") + fromStd(proto));
        if (entry.contains("ports") && entry["ports"].is_array()) {
          Json ports = Json::array();
          // Ports may be numbers or ranges, so a list such as [443, "8000-9000"] becomes ["443",
          // "8000-9000"], with one type throughout.
          for (const auto& p : entry["ports"]) ports.push_back(toStd(scalarText(p)));
          entry["ports"] = ports;
        }
      }
    }
  }

  // 11: MITM.
  const auto merged = s.mitmMerger->merge(patch.mitm.hostname, s.mitmModules);
  m["mitm"] = patch.mitm.coreJson(merged.rules);

  // 12-15: providers.
  if (isAbsent(m, "profile")) m["profile"] = Json::object();
  confineProviders(m, "proxy-providers", QStringLiteral("proxies"), s);
  confineProviders(m, "rule-providers", QStringLiteral("rules"), s);
  // Must follow confineProviders, which would otherwise overwrite the paths of the injected
  // providers.
  injectUnconfinedProviders(m, "proxy-providers", s.injectedProxyProviders);
  injectUnconfinedProviders(m, "rule-providers", s.injectedRuleProviders);
  requireMap(m["profile"], QStringLiteral("profile"))["store-selected"] = false;

  // 16-18: geo URLs, user agent, hosts.
  m["geox-url"] = stringMapJson(patch.geoXUrl);
  m["global-ua"] = patch.globalUa.value_or(s.defaultUA);
  if (isAbsent(m, "hosts")) m["hosts"] = Json::object();
  if (!patch.hosts.empty()) {
    // Hosts of the patch replace the profile's entries of the same name, and its other entries
    // stay.
    Json& hosts = requireMap(m["hosts"], QStringLiteral("hosts"));
    static const QRegularExpression sep(QStringLiteral("[, ;]+"));
    for (const auto& [name, value] : patch.hosts) {
      const QStringList parts = value.split(sep, Qt::SkipEmptyParts);
      hosts[toStd(name)] = parts.size() > 1 ? stringList(parts) : Json(toStd(value));
    }
  }

  // 19: DNS.
  Json dns = isMap(m, "dns") ? m["dns"] : Json::object();
  // When the profile's DNS is missing or not enabled, three keys first get the compilation
  // defaults. The user's overrides are merged after them and can still change them.
  if (!(dns.contains("enable") && dns["enable"] == true)) {
    dns = mergeDnsOverride(dns, Dns::compilationDefaults().overrideJson(
                                    {DnsOverrideKey::enable, DnsOverrideKey::enhancedMode, DnsOverrideKey::nameserver}));
  }
  dns = mergeDnsOverride(dns, over.dns.overrideJson(over.dnsOverrideKeys, s.keepEmptyDnsOverrides));
  if (s.defaultDirectDns && dns.contains("enable") && dns["enable"] == true) {
    const auto it = dns.find("direct-nameserver");
    // A missing key, null and an empty list all count as not set; anything else is the profile's
    // or user's choice and is kept. The test comes after the overrides so that dnsMayUseProxy sees
    // the servers they set.
    const bool empty = it == dns.end() || it->is_null() || (it->is_array() && it->empty());
    if (empty && dnsMayUseProxy(dns)) dns["direct-nameserver"] = Json::array({"system://"});
  }
  m["dns"] = dns;

  // 20: NTP.
  const Json ntpOverride = over.ntp.overrideJson(over.ntpOverrideKeys);
  // Without overrides the profile's section is left as it is, and none is created.
  if (!ntpOverride.empty()) {
    Json ntp = isMap(m, "ntp") ? m["ntp"] : Json::object();
    layOver(ntp, ntpOverride);
    m["ntp"] = ntp;
  }

  // 21: system DNS.
  if (s.appendSystemDns) {
    Json& d = m["dns"];
    QStringList servers = textList(d.contains("nameserver") ? d["nameserver"] : Json(), QStringLiteral("dns.nameserver"));
    if (!servers.contains(QStringLiteral("system://"))) {
      servers << QStringLiteral("system://");
      d["nameserver"] = stringList(servers);
    }
  }

  // 22: safe mode.
  if (s.safeMode) {
    m["listeners"] = Json::array();
    m["tunnels"] = Json::array();
    m["ss-config"] = "";
    m["vmess-config"] = "";
    m["tuic-server"] = Json{{"enable", false}};
    m["iptables"] = Json{{"enable", false}};
    m["dns"]["listen"] = "";
    // Guarded because writing the key unconditionally would create an ntp section in a profile
    // that has none.
    if (isMap(m, "ntp")) m["ntp"]["write-to-system"] = false;
  }

  // 23-25: rules and groups. Profile rule lines stay JSON texts: they pass through unchanged.
  Json rules = Json::array();
  // Rules held in the state replace the profile's completely, and addedRules are then not used
  // either.
  if (!s.rules.isEmpty()) {
    for (const auto& r : s.rules) rules.push_back(ruleLine(r));
  } else {
    if (m.contains("rules") && !m["rules"].is_null()) {
      Json& own = m["rules"];
      if (!own.is_array()) throw JsonError("rules", "expected a list, found " + jsonTypeName(own));
      // Every line is checked before the move, since the search for the match target below reads
      // the lines as strings.
      for (std::size_t i = 0; i < own.size(); ++i) {
        if (!own[i].is_string())
          throw JsonError(QStringLiteral("rules[%1]").arg(i), "expected a string, found " + jsonTypeName(own[i]));
      }
      // Leaves the profile's entry hollow; both branches at the end write "rules" again.
      rules = std::move(own);
    }
    if (!s.addedRules.isEmpty()) {
      auto isMatchTarget = [](const Rule& r) { return r.ruleTarget && r.ruleTarget->toUpper() == u"MATCH"; };
      std::optional<QString> target;
      if (s.matchTarget && !s.matchTarget->trimmed().isEmpty()) target = s.matchTarget->trimmed();
      // An added rule aimed at MATCH, in any letter case, needs a real target. A non-blank
      // matchTarget is used first; otherwise the profile's lines are searched from the last
      // backwards until one yields a target. If none does, the rule keeps MATCH.
      if (!target && std::any_of(s.addedRules.begin(), s.addedRules.end(), isMatchTarget)) {
        for (auto it = rules.rbegin(); it != rules.rend() && !target; ++it) {
          target = lastMatchTarget({fromStd(it->get<std::string>())});
        }
      }
      Json added = Json::array();
      // Taken by value because the target may be rewritten, while the state's rule is read through
      // a const reference.
      for (Rule r : s.addedRules) {
        if (target && !target->isEmpty() && isMatchTarget(r)) r.ruleTarget = *target;
        added.push_back(ruleLine(r));
      }
      // The core applies the first rule that matches, so the added rules have to stand before the
      // profile's, whose closing MATCH would hide them.
      for (auto& line : rules) added.push_back(std::move(line));
      rules = std::move(added);
    }
  }
  // Groups of the state replace the profile's list as a whole; with none, the profile's stay.
  if (!s.proxyGroups.isEmpty()) {
    Json groups = Json::array();
    for (const auto& g : s.proxyGroups) groups.push_back(g.definition());
    m["proxy-groups"] = groups;
  }
  // The final order is MITM lines, added rules, then the profile's. With 2, 3 and 10 of them, the
  // profile's first rule is the sixth line.
  if (merged.ruleLines.isEmpty()) {
    m["rules"] = std::move(rules);
  } else {
    Json all = stringList(merged.ruleLines);
    for (auto& line : rules) all.push_back(std::move(line));
    m["rules"] = std::move(all);
  }
  return m;
}

MakeRealProfileResult makeRealProfile(MakeRealProfileState state) {
  Json config = compileProfileConfig(std::move(state));
  MakeRealProfileResult result;
  result.yaml = QByteArray::fromStdString(writeYaml(config));
  // The digest of a large profile takes about as long as counting and freeing its mapping:
  // it runs beside them (taken back and run here when the pool has no thread free).
  const QByteArray yaml = result.yaml;
  // The lambda's copy shares its bytes with result.yaml, so a large text is not duplicated for the
  // second thread.
  QFuture<QString> md5 = QtConcurrent::run([yaml] {
    return QString::fromLatin1(QCryptographicHash::hash(yaml, QCryptographicHash::Md5).toHex());
  });
  // Has to come before config is emptied, which frees the lists being counted.
  result.counts = configCountsOf(config);
  config = Json();
  // Waits for the digest to finish, so the result is complete when it is returned.
  result.md5 = md5.result();
  return result;
}

QCoro::Task<MakeRealProfileResult> makeRealProfileTask(MakeRealProfileState state) {
  // Mutable so that the state can be moved on into the compilation without a copy; the job uses up
  // its state and is good for one run.
  auto job = [state = std::move(state)]() mutable { return makeRealProfile(std::move(state)); };
  co_return co_await runInWorker(std::move(job));
}

}  // namespace veldra
