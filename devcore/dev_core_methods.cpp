#include "dev_core.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include "client_request.h"
#include "config_files.h"
#include "fetch.h"
#include "method_args.h"
#include "probes.h"
#include "rule_sets.h"
#include "share_links.h"

namespace veldra::devcore {

namespace {

// The resident set from the kernel's count of the process's pages.
qint64 residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace

const QHash<QString, DevCore::Method>& DevCore::methods() {
  using C = DevCore;
  const auto now = [](AnswerNow handler) { return Method{handler, nullptr, false}; };
  const auto later = [](AnswerLater handler) { return Method{nullptr, handler, false}; };
  const auto beforeInit = [](AnswerNow handler) { return Method{handler, nullptr, true}; };
  const AnswerNow nothing = [](C&, const Json&) -> Json { return nullptr; };
  const AnswerNow traffic = [](C& c, const Json&) -> Json {
    return {{"up", c.proxy_.totalUp() - c.resetUp_}, {"down", c.proxy_.totalDown() - c.resetDown_}};
  };
  const AnswerNow closeAll = [](C& c, const Json&) -> Json {
    c.proxy_.closeAll();
    return nullptr;
  };
  static const QHash<QString, Method> table = {
      // The core itself
      {"core.init", beforeInit([](C& c, const Json& args) { return c.init(args); })},
      {"core.initialized", beforeInit([](C& c, const Json&) -> Json { return c.initialized_; })},
      // The process's own figures: resident bytes, the allocator's blocks in use and free, and
      // a collection that hands the free ones back.
      {"core.gc", beforeInit([](C&, const Json&) -> Json {
         malloc_trim(0);
         return nullptr;
       })},
      {"core.memory", beforeInit([](C&, const Json&) -> Json {
         const struct mallinfo2 heap = mallinfo2();
         const qint64 rss = residentBytes(), inUse = qint64(heap.uordblks), mapped = qint64(heap.hblkhd);
         // Free blocks whose pages were handed back stay counted as free: idle is what of them
         // can still be resident.
         const qint64 idle = std::clamp<qint64>(rss - inUse - mapped, 0, qint64(heap.fordblks));
         return {{"rss", rss}, {"heap-inuse", inUse}, {"heap-idle", idle}, {"stack-inuse", 0}, {"runtime-other", mapped}};
       })},
      {"core.crash", now([](C& c, const Json&) -> Json {
         c.event("crash", "crash requested");
         std::_Exit(3);
       })},

      // Configuration and profiles
      {"config.setup", now([](C& c, const Json& args) { return c.setUp(args); })},
      {"config.clear", now([](C& c, const Json&) -> Json {
         c.config_ = Json::object();
         c.providers_.clear();
         c.routeMoved();
         return nullptr;
       })},
      {"config.update", now([](C& c, const Json& args) -> Json {
         if (args.is_object()) {
           // Every reader of the stored lists takes each entry's name as text.
           for (const char* list : {"proxies", "proxy-groups"}) {
             if (!args.contains(list)) continue;
             const Json& entries = args[list];
             if (!entries.is_array()) throw CoreError{"invalid_arguments", QStringLiteral("\"%1\" must be a list").arg(list)};
             for (const auto& entry : entries) {
               if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
                 throw CoreError{"invalid_arguments", QStringLiteral("an entry of \"%1\" has no name").arg(list)};
               }
             }
           }
           // A changed outbound mode is told on the error stream, as the core's log says it.
           if (args.contains("mode") && args["mode"].is_string() && c.config_.value("mode", Json()) != args["mode"]) {
             std::fprintf(stderr, "outbound mode: %s\n", args["mode"].get<std::string>().c_str());
           }
           for (auto it = args.begin(); it != args.end(); ++it) c.config_[it.key()] = it.value();
           // A running listener follows a changed mixed port, as the core's does.
           if (args.contains("mixed-port") && args["mixed-port"].is_number_integer() && c.proxy_.isListening()) {
             const quint16 port = quint16(args["mixed-port"].get<int>());
             QString error;
             if (!c.proxy_.moveTo(port, &error)) {
               throw CoreError{"mixed_start_failed", QStringLiteral("mixed port %1: %2").arg(port).arg(error)};
             }
             c.log("info", QStringLiteral("Mixed(http+socks) proxy listening at: 127.0.0.1:%1").arg(c.proxy_.port()));
           }
         }
         return nullptr;
       })},
      {"config.validate", now([](C& c, const Json& args) -> Json {
         try {
           c.parseConfig(c.readConfigFile(arg(args, "path")));
           return nullptr;  // valid: no complaint
         } catch (const CoreError& e) {
           return s(e.message);
         }
       })},
      // The core's own reading names the rule list "rule"; the bridge moves it to "rules".
      {"config.read", now([](C& c, const Json& args) {
         Json config = c.parseConfig(c.readConfigFile(arg(args, "path")));
         if (config.is_object() && config.contains("rules")) {
           config["rule"] = std::move(config["rules"]);
           config.erase("rules");
         }
         return config;
       })},
      {"config.decrypt", now([](C& c, const Json& args) -> Json {
         return s(QString::fromUtf8(c.readConfigFile(arg(args, "path"))));
       })},
      {"profile.base", now([](C& c, const Json& args) { return c.profileBase(args); })},
      {"profile.outbounds", now([](C& c, const Json& args) -> Json {
         const Json config = c.parseConfig(c.readConfigFile(arg(args, "path")));
         Json outbounds = Json::object();
         outbounds["proxies"] = config.value("proxies", Json::array());
         outbounds["proxy-groups"] = config.value("proxy-groups", Json::array());
         outbounds["proxy-providers"] = config.value("proxy-providers", Json::object());
         return outbounds;
       })},
      {"profile.build", now([](C& c, const Json& args) -> Json {
         const QByteArray raw = layOverlay(c.readConfigFile(arg(args, "path")), q(args.value("overlay", Json())).toUtf8());
         c.parseConfig(raw);
         const QString spill = c.writeSpill(raw);
         if (spill.isEmpty()) throw CoreError{"spill_failed", "cannot write into the spill folder"};
         return s(spill);
       })},
      {"profile.clearEffect", now(nothing)},

      // Proxies, share links and filters
      {"proxy.list", now([](C& c, const Json&) { return c.proxyList(); })},
      {"proxy.select", now([](C& c, const Json& args) { return c.selectProxy(args); })},
      {"proxy.testDelay", later([](C& c, const Json& args, const Answer& answer) { c.startDelayTest(args, answer); })},
      {"proxy.convert", now([](C& c, const Json& args) {
         return convertProxies(c.readHomeFile(textArg(args, "path")));
       })},
      {"proxy.definition", now(nothing)},
      {"proxy.validate", now(nothing)},
      {"shareLink.encode", now(nothing)},
      {"shareLink.decode", now([](C&, const Json& args) -> Json {
         Json answer = Json::array();
         for (const QString& line : textListArg(args, "lines")) answer.push_back(decodeShareLine(line));
         return answer;
       })},
      {"filter.validate", now([](C&, const Json& args) -> Json {
         Json issues = Json::array();
         const QStringList filters = textListArg(args, "filters");
         for (qsizetype i = 0; i < filters.size(); ++i) {
           const QString message = filterError(filters[i]);
           if (!message.isEmpty()) issues.push_back({{"index", i}, {"message", s(message)}});
         }
         return issues;
       })},

      // Providers and rule sets
      {"provider.list", now([](C& c, const Json&) -> Json {
         Json list = Json::array();
         for (const auto& p : c.providers_.all()) list.push_back(p.toJson());
         return list;
       })},
      {"provider.get", now([](C& c, const Json& args) -> Json {
         const Provider* p = c.providers_.find(textArg(args, "name"));
         return p == nullptr ? Json() : p->toJson();
       })},
      {"provider.update", later([](C& c, const Json& args, const Answer& answer) {
         c.updateProvider(textArg(args, "name"), answer);
       })},
      {"provider.sideLoad", now([](C& c, const Json& args) -> Json {
         const QString name = textArg(args, "name");
         const QString data = textArg(args, "data");
         Provider* p = c.providers_.find(name);
         if (p == nullptr) throw CoreError{"provider_not_found", "no provider named " + name};
         c.providers_.apply(*p, data.toUtf8(), true);
         c.log("info", QStringLiteral("provider %1 side-loaded: %2 entries").arg(name).arg(p->count));
         c.event("loaded", s(name));
         return nullptr;
       })},
      {"ruleSet.dump", now([](C& c, const Json& args) -> Json {
         const QString path = textArg(args, "path");
         QFile f(path);
         if (!f.open(QIODevice::ReadOnly)) throw CoreError{"rule_set_invalid", "cannot read " + path};
         return s(dumpRuleSet(readRuleSet(openSealed(f.readAll(), c.key_))));
       })},
      {"ruleSet.compile", later([](C& c, const Json& args, const Answer& answer) {
         c.compileRuleSet(textArg(args, "name"), arg(args, "url"), answer);
       })},
      {"geo.update", now([](C& c, const Json&) -> Json {
         c.event("geoUpdate", {{"type", "geoip"}, {"updating", false}, {"skipped", true}, {"error", nullptr}});
         return nullptr;
       })},

      // Traffic and connections
      {"traffic.current", now(traffic)},
      {"traffic.total", now(traffic)},
      {"traffic.reset", now([](C& c, const Json&) -> Json {
         c.resetUp_ = c.proxy_.totalUp();
         c.resetDown_ = c.proxy_.totalDown();
         return nullptr;
       })},
      {"connection.list", now([](C& c, const Json&) -> Json {
         Json list = Json::array();
         for (const auto& conn : c.proxy_.connections()) {
           Json j = conn.toJson();
           if (c.mitm_.intercepted(conn.id)) j["metadata"]["mitm"] = true;
           list.push_back(std::move(j));
         }
         return {{"connections", list}, {"downloadTotal", c.proxy_.totalDown()}, {"uploadTotal", c.proxy_.totalUp()}};
       })},
      {"connection.count", now([](C& c, const Json&) -> Json { return c.proxy_.connections().size(); })},
      {"connection.close", now([](C& c, const Json& args) -> Json {
         return c.proxy_.closeConnection(arg(args, "id"));
       })},
      {"connection.closeAll", now(closeAll)},
      {"connection.reset", now(closeAll)},
      {"client.request", later([](C& c, const Json& args, const Answer& answer) {
         clientRequest(&c, args, answer.ok, answer.fail);
       })},

      // Network, logs and listeners
      {"dns.clearCache", now(nothing)},
      {"network.changed", now(nothing)},
      // Answered before "core.init" too: after a restart the program asks for its log stream
      // as soon as the core is up, before it initialises it.
      {"log.start", beforeInit([](C& c, const Json&) -> Json {
         c.logging_ = true;
         c.log("info", "log stream started");
         return nullptr;
       })},
      {"log.stop", beforeInit([](C& c, const Json&) -> Json {
         c.logging_ = false;
         return nullptr;
       })},
      {"listener.start", now([](C& c, const Json&) { return c.startListener(); })},
      {"listener.stop", now([](C& c, const Json&) -> Json {
         c.proxy_.stop();
         return nullptr;
       })},

      // Route snapshot and probes
      {"route.watch", now([](C& c, const Json& args) -> Json {
         const Json watch = args.is_object() ? args.value("watch", Json(false)) : Json(false);
         if (!watch.is_boolean()) throw CoreError{"invalid_arguments", "the argument \"watch\" must be true or false"};
         c.watchingRoute_ = watch.get<bool>();
         return c.routeFields();
       })},
      {"route.check", now([](C& c, const Json& args) { return c.checkRoutes(args); })},
      {"probe.outboundIp", later([](C& c, const Json& args, const Answer& answer) {
         const ProbeArgs probe = c.probeArgs(args, 6000, "urls");
         for (const auto& u : probe.items) httpUrl(u, "urls");
         probeOutboundIp(&c, probe.items, probe.timeout, probe.route, c.routeFields(), answer.ok, QUrl(c.faults_.ipEchoUrl));
       })},
      {"probe.services", later([](C& c, const Json& args, const Answer& answer) {
         const ProbeArgs probe = c.probeArgs(args, 10000, "names");
         QHash<QString, QUrl> addresses = defaultServiceAddresses();
         for (auto it = c.faults_.serviceUrls.cbegin(); it != c.faults_.serviceUrls.cend(); ++it) {
           addresses.insert(it.key(), QUrl(it.value()));
         }
         probeServices(&c, probe.items, addresses, probe.timeout, probe.route, c.routeFields(), answer.ok);
       })},

      // Recorded MITM exchanges (the other "mitm." methods: see unknownMethod)
      {"mitm.exchanges", now([](C& c, const Json& args) -> Json {
         const QString id = textArg(args, "id");
         return c.mitm_.list(id, c.proxy_.isOpen(id));
       })},
      {"mitm.exchange", now([](C& c, const Json& args) -> Json {
         const auto x = c.mitm_.exchange(intArg(args, "id"));
         return x ? *x : Json();
       })},
      {"mitm.body", now([](C& c, const Json& args) -> Json {
         const qint64 id = intArg(args, "id");
         if (!args.contains("response") || !args["response"].is_boolean()) {
           throw CoreError{"invalid_arguments", "the argument \"response\" must be a boolean"};
         }
         const auto b = c.mitm_.body(id, args["response"].get<bool>());
         return b ? *b : Json();
       })},
  };
  return table;
}

}  // namespace veldra::devcore
