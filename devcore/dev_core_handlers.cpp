#include "dev_core.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QUrl>

#include "config_files.h"
#include "fetch.h"
#include "method_args.h"
#include "probes.h"
#include "rule_match.h"
#include "rule_sets.h"

namespace veldra::devcore {

CoreError DevCore::unknownMethod(const QString& method) {
  // Certificates, validation and scripts need TLS interception, which this core lacks.
  if (method.startsWith("mitm.")) {
    return CoreError{"unsupported", method + " needs TLS interception, which the development core does not do"};
  }
  return CoreError{"unknown_method", "unknown method " + method};
}

Json DevCore::init(const Json& args) {
  homeDir_ = arg(args, "home-dir");
  const QString key = arg(args, "config-encryption-key");
  key_ = key.isEmpty() ? QByteArray() : QByteArray::fromBase64(key.toLatin1());
  if (!key.isEmpty() && key_.size() != 32) throw CoreError{"invalid_arguments", "the key is not 32 bytes"};
  initialized_ = true;
  traffic_.start();
  log("info", "initialised with home " + homeDir_);
  return true;
}

Json DevCore::setUp(const Json& args) {
  if (!args.is_object() && !args.is_null()) throw CoreError{"invalid_arguments", "the arguments must be a map"};
  const Json base = args.is_object() ? args.value("base", Json()) : Json();
  QString path = base.is_object() ? q(base.value("path", Json())) : QString();
  if (path.isEmpty()) path = homeDir_ + "/config.yaml";
  const QByteArray overlay = base.is_object() ? q(base.value("overlay", Json())).toUtf8() : QByteArray();
  Json config = parseConfig(layOverlay(readConfigFile(path), overlay));
  ProviderStore providers;
  providers.load(config, homeDir_, key_);
  config_ = std::move(config);
  providers_ = std::move(providers);
  options_ = args.is_object() && args.value("options", Json()).is_object() ? args["options"] : Json::object();
  mitm_.setCapturing(faults_.recordExchanges || options_.value("mitm-capture", false) == true);
  // A running listener follows the new configuration's mixed port.
  if (proxy_.isListening() && config_.value("mixed-port", Json()).is_number_integer()) {
    const quint16 port = quint16(config_["mixed-port"].get<int>());
    QString error;
    if (port != proxy_.port()) {
      if (!proxy_.moveTo(port, &error)) throw CoreError{"mixed_start_failed", QStringLiteral("mixed port %1: %2").arg(port).arg(error)};
      log("info", QStringLiteral("Mixed(http+socks) proxy listening at: 127.0.0.1:%1").arg(proxy_.port()));
    }
  }
  routeMoved();
  for (const auto& p : providers_.all()) {
    if (!p.loadError.isEmpty()) log("warning", "provider " + p.name + ": " + p.loadError);
  }
  if (args.contains("selected-map") && args["selected-map"].is_object()) {
    for (auto it = args["selected-map"].begin(); it != args["selected-map"].end(); ++it) {
      selected_[QString::fromStdString(it.key())] = q(it.value());
    }
  }
  for (const auto& g : config_.value("proxy-groups", Json::array())) event("loaded", g["name"]);
  for (const auto& p : providers_.all()) {
    if (p.updatedAt.toMSecsSinceEpoch() > 0) event("loaded", s(p.name));  // only those with content
  }
  return nullptr;
}

Json DevCore::profileBase(const Json& args) {
  const QByteArray raw = readConfigFile(arg(args, "path"));
  const Json c = parseConfig(raw);
  Json base = Json::object();
  base["config"] = c;
  base["digest"] = s(QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex()));
  base["match-rules"] = Json::array();
  base["proxies"] = c.value("proxies", Json::array()).size();
  base["proxy-groups"] = c.value("proxy-groups", Json::array()).size();
  base["rules"] = c.value("rules", Json::array()).size();
  return base;
}

Json DevCore::selectProxy(const Json& args) {
  const QString group = arg(args, "group-name");
  const QString proxy = arg(args, "proxy-name");
  bool known = false;
  Json groups = config_.value("proxy-groups", Json::array());
  if (const std::optional<Json> global = globalGroup()) groups.push_back(*global);
  for (const auto& g : groups) {
    if (q(g["name"]) != group) continue;
    for (const auto& m : g.value("proxies", Json::array())) known = known || q(m) == proxy;
    known = known || providerProxyNames(g).contains(proxy);
  }
  if (!known) return {{"message", s("proxy " + proxy + " is not in group " + group)}, {"changed", false}};
  const bool changed = selected_.value(group) != proxy;
  selected_[group] = proxy;
  // Told on the error stream, as the core's log says it, so that a test of the program counts it.
  std::fprintf(stderr, "proxy selected: %s -> %s\n", group.toUtf8().constData(), proxy.toUtf8().constData());
  if (changed) routeMoved();
  return {{"message", ""}, {"changed", changed}};
}

Json DevCore::startListener() {
  const Json tun = config_.value("tun", Json::object());
  if (tun.is_object() && tun.value("enable", false)) {
    throw CoreError{"tun_start_failed", "cannot create a TUN device without the rights to do so"};
  }
  const quint16 port = quint16(config_.value("mixed-port", 7890));
  QString error;
  if (!proxy_.start(port, &error)) {
    throw CoreError{"mixed_start_failed", QStringLiteral("mixed port %1: %2").arg(port).arg(error)};
  }
  log("info", QStringLiteral("Mixed(http+socks) proxy listening at: 127.0.0.1:%1").arg(proxy_.port()));
  return nullptr;
}

Json DevCore::checkRoutes(const Json& args) {
  const Json routes = args.is_object() ? args.value("routes", Json()) : Json();
  if (!routes.is_array()) throw CoreError{"invalid_arguments", "the argument \"routes\" must be a list"};
  Json held = Json::array();
  for (const auto& hits : routes) {
    bool holds = hits.is_array();
    for (const auto& hit : hits.is_array() ? hits : Json::array()) {
      const QString proxy = hit.is_object() ? q(hit.value("proxy", Json())) : QString();
      holds = holds && knownOutbound(proxy) && exitOf(proxy) == q(hit.value("exit", Json()));
    }
    held.push_back(holds);
  }
  Json answer = routeFields();
  answer["held"] = held;
  return answer;
}

void DevCore::startDelayTest(const Json& args, const Answer& answer) {
  const QString name = textArg(args, "proxy-name");
  QString url = arg(args, "test-url");
  if (url.isEmpty()) url = q(options_.value("test-url", Json()));
  const QUrl target = httpUrl(url, "test-url");
  const int timeout = timeoutArg(args, options_.value("delay-test-timeout", Json(5000)).is_number()
                                           ? options_.value("delay-test-timeout", Json(5000)).get<qint64>()
                                           : 5000);
  if (!knownOutbound(name)) throw CoreError{"proxy_not_found", "no proxy or group named " + name};
  testDelay(this, name, target, timeout, rejects(name), [this, answer](Json delay) {
    event("delay", delay);
    answer.ok(std::move(delay));
  });
}

DevCore::ProbeArgs DevCore::probeArgs(const Json& args, qint64 defaultTimeout, const char* listKey) const {
  const QString name = textArg(args, "proxy-name");
  if (!name.isEmpty() && !knownOutbound(name)) throw CoreError{"proxy_not_found", "no proxy or group named " + name};
  ProbeArgs probe;
  probe.timeout = timeoutArg(args, defaultTimeout);
  const Json list = args.is_object() ? args.value(listKey, Json()) : Json();
  if (!list.is_array() || list.empty()) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" must be a non-empty list").arg(listKey)};
  }
  for (const auto& item : list) {
    if (!item.is_string()) {
      throw CoreError{"invalid_arguments", QStringLiteral("\"%1\" holds a value that is not text").arg(listKey)};
    }
    probe.items << q(item);
  }
  probe.route = ProbeRoute{name.isEmpty() ? QStringLiteral("DIRECT") : name, exitOf(name)};
  return probe;
}

void DevCore::routeMoved() {
  ++routeVersion_;
  if (watchingRoute_) event("routeChanged", routeFields());
}

Json DevCore::routeFields() const { return {{"core-epoch", coreEpoch_}, {"route-version", routeVersion_}}; }

QStringList DevCore::providerProxyNames(const Json& group) const {
  QStringList names;
  for (const auto& use : group.value("use", Json::array())) {
    for (const auto& p : providers_.all()) {
      if (!p.proxy || p.name != q(use)) continue;
      for (const auto& proxy : p.proxies) names << q(proxy["name"]);
    }
  }
  return names;
}

bool DevCore::knownOutbound(const QString& name) const {
  if (name == "DIRECT" || name == "REJECT") return true;
  for (const char* section : {"proxies", "proxy-groups"}) {
    for (const auto& p : config_.value(section, Json::array())) {
      if (q(p["name"]) == name) return true;
    }
  }
  for (const auto& p : providers_.all()) {
    for (const auto& proxy : p.proxies) {
      if (q(proxy["name"]) == name) return true;
    }
  }
  return false;
}

bool DevCore::rejects(const QString& name, int depth) const {
  if (name == "REJECT") return true;
  if (depth > 16) return false;
  for (const auto& g : config_.value("proxy-groups", Json::array())) {
    if (q(g["name"]) != name) continue;
    QString now = selected_.value(name);
    const Json members = g.value("proxies", Json::array());
    if (now.isEmpty() && !members.empty()) now = q(members[0]);
    return !now.isEmpty() && rejects(now, depth + 1);
  }
  return false;
}

QString DevCore::exitOf(const QString& name) const {
  // Every outbound of this core leaves directly, unless the route ends in REJECT.
  return !name.isEmpty() && rejects(name) ? QStringLiteral("REJECT") : QStringLiteral("DIRECT");
}

void DevCore::route(ProxyConnection& c) const {
  // Only rule mode routes by the rules; the other modes keep the catch-all.
  const QString mode = q(config_.value("mode", Json())).toLower();
  QStringList rules;
  if (mode.isEmpty() || mode == "rule") {
    for (const auto& r : config_.value("rules", Json::array())) {
      if (r.is_string()) rules << q(r);
    }
  }
  const RuleHit hit = matchRules(rules, {c.host, c.destinationIP, c.destinationPort, c.sourceIP, c.sourcePort, c.network});
  c.rule = hit.rule;
  c.rulePayload = hit.payload;
  c.chains = chainOf(hit.target);
}

QStringList DevCore::chainOf(const QString& target) const {
  QStringList chain{target.isEmpty() ? QStringLiteral("DIRECT") : target};
  const Json groups = config_.value("proxy-groups", Json::array());
  // A group leads to its chosen member (its first when none is chosen), to a bounded depth.
  for (int depth = 0; depth < 16; ++depth) {
    const QString name = chain.last();
    const Json* group = nullptr;
    for (const auto& g : groups) {
      if (q(g.value("name", Json())) == name) group = &g;
    }
    if (group == nullptr) break;
    QString now = selected_.value(name);
    if (now.isEmpty()) {
      const Json members = group->value("proxies", Json::array());
      now = !members.empty() ? q(members[0]) : providerProxyNames(*group).value(0);
    }
    if (now.isEmpty() || chain.contains(now)) break;
    chain << now;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

void DevCore::updateProvider(const QString& name, const Answer& answer) {
  Provider* p = providers_.find(name);
  if (p == nullptr) throw CoreError{"provider_not_found", "no provider named " + name};
  if (p->vehicle != "HTTP") {
    if (p->vehicle == "File") providers_.reread(*p);
    if (p->vehicle == "Inline") p->updatedAt = QDateTime::currentDateTimeUtc();
    log("info", "provider " + name + " reloaded");
    event("loaded", s(name));
    answer.ok(nullptr);
    return;
  }
  const QUrl url(p->url);
  const QString path = p->path;
  fetchDirect(this, url, FetchOptions{}, [this, name, path, answer](FetchResult r) {
    // The configuration may have changed during the download.
    Provider* p = providers_.find(name);
    if (p == nullptr || p->path != path) {
      answer.fail(CoreError{"provider_not_found", "provider " + name + " went away during its update"});
      return;
    }
    if (r.status < 200 || r.status >= 300) {
      const QString why = r.status != 0 ? QStringLiteral("HTTP %1").arg(r.status) : r.error;
      answer.fail(CoreError{"provider_update_failed", "provider " + name + ": download failed: " + why});
      return;
    }
    try {
      providers_.apply(*p, r.body, true);
    } catch (const CoreError& e) {
      answer.fail(e);
      return;
    }
    if (p->proxy) {
      const auto info = subscriptionInfoOf(r.header("subscription-userinfo"));
      if (info) p->subscriptionInfo = info;
    }
    log("info", QStringLiteral("provider %1 updated: %2 entries").arg(name).arg(p->count));
    event("loaded", s(name));
    answer.ok(nullptr);
  });
}

void DevCore::compileRuleSet(const QString& name, const QString& url, const Answer& answer) {
  // The name is a file of the rules folder, never a path.
  if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == "..") {
    throw CoreError{"invalid_arguments", "the rule set name must be a plain file name: " + name};
  }
  if (homeDir_.isEmpty()) throw CoreError{"core_unavailable", "core.init has not given a home folder"};
  const QString dir = homeDir_ + "/providers/rules";
  const QString source = dir + "/" + name;
  auto finish = [source, answer](const QByteArray& bytes, bool write) {
    RuleSet set;
    try {
      set = readRuleSet(bytes);
      if (!QDir().mkpath(QFileInfo(source).absolutePath())) {
        throw CoreError{"rule_set_write_failed", "cannot create " + QFileInfo(source).absolutePath()};
      }
      if (write) {
        QSaveFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
          throw CoreError{"rule_set_write_failed", "cannot write " + source};
        }
      }
      if (set.format != "mrs" && set.behavior != "classical") {
        QSaveFile f(source + ".mrs");
        const QByteArray compiled = compiledRuleSet(set.behavior, set.entries);
        if (!f.open(QIODevice::WriteOnly) || f.write(compiled) != compiled.size() || !f.commit()) {
          throw CoreError{"rule_set_write_failed", "cannot write " + source + ".mrs"};
        }
      }
    } catch (const CoreError& e) {
      answer.fail(e);
      return;
    }
    answer.ok({{"behavior", s(set.behavior)}, {"format", s(set.format)}});
  };
  if (url.isEmpty()) {
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly)) throw CoreError{"rule_set_invalid", "cannot read " + source};
    finish(f.readAll(), false);
    return;
  }
  const QUrl target = httpUrl(url, "url");
  fetchDirect(this, target, FetchOptions{}, [answer, finish, name](FetchResult r) {
    if (r.status < 200 || r.status >= 300) {
      const QString why = r.status != 0 ? QStringLiteral("HTTP %1").arg(r.status) : r.error;
      answer.fail(CoreError{"rule_set_download_failed", "rule set " + name + ": download failed: " + why});
      return;
    }
    finish(r.body, true);
  });
}

}  // namespace veldra::devcore
