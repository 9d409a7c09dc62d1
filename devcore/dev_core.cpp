#include "dev_core.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <yaml-cpp/yaml.h>

#include "client_request.h"
#include "config_files.h"
#include "fetch.h"
#include "probes.h"
#include "rule_sets.h"
#include "share_links.h"

namespace devcore {

namespace {

QString arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key)) return {};
  return q(args[key]);
}

// A required text argument: missing or not text is "invalid_arguments".
QString textArg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" must be text").arg(key)};
  }
  return q(args[key]);
}

qint64 intArg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_number()) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" must be a number").arg(key)};
  }
  const Json& v = args[key];
  if (v.is_number_integer()) {
    if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
      throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" is out of range").arg(key)};
    }
    return v.get<qint64>();
  }
  // A real converts only inside the range of the integer (else the cast is undefined).
  const double d = v.get<double>();
  if (!(d >= -9.2e18 && d <= 9.2e18)) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" is out of range").arg(key)};
  }
  return qint64(d);
}

// A list of texts: anything else is "invalid_arguments".
QStringList textListArg(const Json& args, const char* key) {
  const Json list = args.is_object() ? args.value(key, Json()) : Json();
  if (!list.is_array()) throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" must be a list").arg(key)};
  QStringList texts;
  for (const auto& item : list) {
    if (!item.is_string()) {
      throw CoreError{"invalid_arguments", QStringLiteral("\"%1\" holds a value that is not text").arg(key)};
    }
    texts << q(item);
  }
  return texts;
}

// A group filter: regular expressions (Perl-compatible, as the filters use look-around and
// "(?i)") joined with backticks. Empty parts are dropped; the first bad part is reported.
QString filterError(const QString& filter) {
  for (const QString& part : filter.split(QChar(0x60), Qt::SkipEmptyParts)) {
    const QRegularExpression re(part);
    if (!re.isValid()) {
      return QStringLiteral("%1 at offset %2 of %3").arg(re.errorString()).arg(re.patternErrorOffset()).arg(part);
    }
  }
  return {};
}

// A probe's time limit: positive and at most ten minutes.
int timeoutArg(const Json& args, qint64 fallback) {
  const qint64 t = args.is_object() && args.contains("timeout") ? intArg(args, "timeout") : fallback;
  if (t <= 0) throw CoreError{"invalid_arguments", "the argument \"timeout\" must be positive"};
  return int(std::min<qint64>(t, 600000));
}

QUrl httpUrl(const QString& text, const char* key) {
  const QUrl url(text);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" is not an http(s) URL: %2").arg(key, text)};
  }
  return url;
}

constexpr qint64 kMaxConvertBytes = 64 << 20;

// Recorded headers and bodies may hold bytes that are not UTF-8: they are replaced, never fatal.
std::string dumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

DevCore::DevCore(QString socketPath, Faults faults)
    : socketPath_(std::move(socketPath)),
      faults_(faults),
      proxy_(MixedProxy::Hooks{
          [this](const ProxyConnection& c) {
            event("request", c.toJson());
            log("info", QStringLiteral("[TCP] %1:%2 --> %3:%4 match Match using DIRECT")
                            .arg(c.sourceIP).arg(c.sourcePort).arg(c.host).arg(c.destinationPort));
          },
          [this](const QString& id) {
            lastTraffic_.remove(id);
            mitm_.closed(id);
          },
          [this](const QString& domain, const QStringList& answers, qint64 ms, const QString& error) {
            Json d = Json::object();
            d["domain"] = s(domain);
            d["type"] = "A";
            d["upstream"] = "system";
            d["cached"] = false;
            Json a = Json::array();
            for (const auto& x : answers) a.push_back(s(x));
            d["answers"] = a;
            d["rcode"] = error.isEmpty() ? "NOERROR" : "SERVFAIL";
            d["error"] = s(error);
            d["delay"] = ms;
            d["time"] = s(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            event("dns", d);
          },
          [this](const QString& id, bool upstream, const QByteArray& bytes, bool first) {
            mitm_.feed(id, upstream, bytes, first);
          }}) {
  coreEpoch_ = QDateTime::currentMSecsSinceEpoch();
  traffic_.setInterval(1000);
  connect(&traffic_, &QTimer::timeout, this, &DevCore::trafficTick);
}

void DevCore::start() {
  std::fprintf(stderr, "VELDRACore development core starting\n");
  if (faults_.neverConnect) return;
  if (faults_.forkedChild) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, socketPath_.toLocal8Bit().constData(), sizeof(addr.sun_path) - 1);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        char buf[4096];
        while (::read(fd, buf, sizeof(buf)) > 0) {
          std::fprintf(stderr, "forked child received a frame\n");
        }
      }
      ::_exit(0);
    }
    QThread::msleep(300);
  }
  connect(&socket_, &QLocalSocket::readyRead, this, &DevCore::onReadable);
  connect(&socket_, &QLocalSocket::disconnected, qApp, [] { QCoreApplication::exit(0); });
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10000) {
    socket_.connectToServer(socketPath_);
    if (socket_.waitForConnected(500)) {
      std::fprintf(stderr, "connected to the pipe\n");
      return;
    }
    socket_.abort();
    QThread::msleep(50);
  }
  std::fprintf(stderr, "could not connect to the pipe within 10 s\n");
  QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(2); }, Qt::QueuedConnection);
}

void DevCore::onReadable() {
  inbox_ += socket_.readAll();
  qsizetype offset = 0;
  struct Consume {
    QByteArray& inbox;
    qsizetype& offset;
    ~Consume() { inbox.remove(0, offset); }
  } consume{inbox_, offset};
  for (;;) {
    if (inbox_.size() - offset < 4) return;
    quint32 n;
    std::memcpy(&n, inbox_.constData() + offset, 4);
    if (n > kMaxFrame) {
      // Waiting for the rest would buffer without bound and never answer again.
      std::fprintf(stderr, "dropping the pipe: frame of %u bytes is too large\n", unsigned(n));
      offset = inbox_.size();
      socket_.abort();
      return;
    }
    if (quint64(inbox_.size() - offset) < 4 + quint64(n)) return;
    const QByteArray frame = inbox_.mid(offset + 4, n);
    offset += 4 + n;
    Json request;
    try {
      if (nestsTooDeep(frame.constData(), frame.constData() + frame.size())) {
        std::fprintf(stderr, "unreadable request: nests deeper than %d levels\n", kMaxNesting);
        continue;
      }
      request = Json::parse(frame.constData(), frame.constData() + frame.size());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "unreadable request: %s\n", e.what());
      continue;
    }
    if (faults_.slow) {
      QTimer::singleShot(300, this, [this, request] { handle(request); });
    } else {
      handle(request);
    }
  }
}

void DevCore::sendFrame(const QByteArray& bytes) {
  const quint32 n = quint32(bytes.size());
  QByteArray frame(reinterpret_cast<const char*>(&n), 4);
  frame += bytes;
  socket_.write(frame);
  socket_.flush();
}

void DevCore::reply(const Json& response) {
  if (faults_.drop) return;
  if (faults_.malformed) {
    sendFrame("{not json");
    return;
  }
  QByteArray bytes = QByteArray::fromStdString(dumpJson(response));
  if (bytes.size() > faults_.spillThreshold && response.contains("result")) {
    const QString path = writeSpill(bytes);
    if (!path.isEmpty()) {
      Json small = Json::object();
      small["id"] = response["id"];
      small["file"] = s(path);
      bytes = QByteArray::fromStdString(dumpJson(small));
    }
  }
  sendFrame(bytes);
  if (faults_.duplicate) sendFrame(bytes);
  if (faults_.crash && ++answered_ >= 1) {
    event("crash", "development core crash switch");
    socket_.flush();
    socket_.waitForBytesWritten(1000);
    std::fprintf(stderr, "crashing on purpose\n");
    std::_Exit(3);
  }
}

QString DevCore::writeSpill(const QByteArray& bytes) {
  if (homeDir_.isEmpty()) return {};
  QDir().mkpath(spillDir());
  const QString path = spillDir() + QStringLiteral("/%1-%2.json").arg(QCoreApplication::applicationPid()).arg(++spillCounter_);
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(bytes);
  return f.commit() ? path : QString();
}

void DevCore::event(const char* type, Json data) {
  if (!socket_.isOpen()) return;
  Json e = Json::object();
  e["type"] = type;
  e["data"] = std::move(data);
  Json call = Json::object();
  call["method"] = "message";
  call["arguments"] = e;
  sendFrame(QByteArray::fromStdString(dumpJson(call)));
}

void DevCore::log(const QString& level, const QString& text) {
  std::fprintf(stderr, "[%s] %s\n", level.toUtf8().constData(), text.toUtf8().constData());
  if (!logging_) return;
  Json d = Json::object();
  d["LogLevel"] = s(level);
  d["Payload"] = s(text);
  event("log", d);
}

void DevCore::handle(const Json& request) {
  if (!request.is_object() || !request.contains("method") || !request["method"].is_string()) return;
  const QString method = q(request["method"]);
  const Json id = request.contains("id") ? request["id"] : Json();
  const bool hasId = request.contains("id");
  auto respond = [this, id, hasId](std::optional<Json> result, const CoreError* error) {
    Json response = Json::object();
    if (hasId) response["id"] = id;
    if (error != nullptr) {
      response["error"] = {{"code", s(error->code)}, {"message", s(error->message)}};
    } else {
      response["result"] = result ? std::move(*result) : Json();
    }
    reply(response);
  };
  const Answer answer{[respond](Json result) { respond(std::move(result), nullptr); },
                      [respond](const CoreError& e) { respond(std::nullopt, &e); }};
  const Json args = request.contains("arguments") ? request["arguments"] : Json();
  try {
    const auto& table = methods();
    const auto found = table.constFind(method);
    const Method* m = found == table.cend() ? nullptr : &found.value();
    if (!initialized_ && (m == nullptr || !m->beforeInit)) {
      throw CoreError{"core_unavailable", "core.init has not been called"};
    }
    if (m == nullptr) throw unknownMethod(method);
    if (m->later != nullptr) {
      m->later(*this, args, answer);
      return;
    }
    answer.ok(m->now(*this, args));
  } catch (const CoreError& e) {
    answer.fail(e);
  } catch (const std::exception& e) {
    answer.fail(CoreError{"internal_error", QString::fromUtf8(e.what())});
  }
}

QByteArray DevCore::readHomeFile(const QString& path) {
  // The application hands over files of its data folder or its temporary folder; a path
  // elsewhere (also through a link) is refused rather than read.
  if (homeDir_.isEmpty()) throw CoreError{"core_unavailable", "core.init has not given a home folder"};
  const QFileInfo file(path);
  if (path.isEmpty() || !file.isAbsolute()) throw CoreError{"invalid_arguments", "the path must be absolute: " + path};
  const QString real = file.canonicalFilePath();
  if (real.isEmpty() || !file.isFile()) throw CoreError{"convert_failed", "cannot read " + path};
  bool inside = false;
  for (const QString& root : {homeDir_, QDir::tempPath()}) {
    const QString top = QFileInfo(root).canonicalFilePath();
    inside = inside || (!top.isEmpty() && real.startsWith(top + "/"));
  }
  if (!inside) throw CoreError{"invalid_arguments", "the path " + path + " lies outside the home and temporary folders"};
  QFile f(real);
  if (f.size() > kMaxConvertBytes || !f.open(QIODevice::ReadOnly)) throw CoreError{"convert_failed", "cannot read " + path};
  return openSealed(f.readAll(), key_);
}

QByteArray DevCore::readConfigFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw CoreError{"config_rejected", "cannot read " + path};
  return openSealed(f.readAll(), key_);
}

Json DevCore::parseConfig(const QByteArray& yaml) {
  Json config = parseYaml(yaml, "config_rejected");
  if (config.is_null()) config = Json::object();
  if (!config.is_object()) throw CoreError{"config_rejected", "the configuration is not a map"};
  QSet<QString> names{"DIRECT", "REJECT"};
  for (const auto& p : config.value("proxies", Json::array())) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
      throw CoreError{"config_rejected", "a proxy has no name"};
    }
    names.insert(q(p["name"]));
  }
  for (const auto& g : config.value("proxy-groups", Json::array())) {
    if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) {
      throw CoreError{"config_rejected", "a proxy group has no name"};
    }
    names.insert(q(g["name"]));
  }
  for (const auto& g : config.value("proxy-groups", Json::array())) {
    for (const auto& member : g.value("proxies", Json::array())) {
      if (!names.contains(q(member))) {
        throw CoreError{"config_rejected", "proxy group " + q(g["name"]) + ": unknown member " + q(member)};
      }
      if (q(member) == q(g["name"])) event("dialerLoop", g["name"]);
    }
  }
  return config;
}

// The core reports a group's adapter type, not the type key of its configuration.
static std::string groupAdapterType(const Json& group) {
  const std::string type = group.value("type", "select");
  if (type == "select") return "Selector";
  if (type == "url-test") return "URLTest";
  if (type == "fallback") return "Fallback";
  if (type == "load-balance") return "LoadBalance";
  if (type == "relay") return "Relay";
  return type;
}

Json DevCore::proxyList() const {
  Json proxies = Json::object();
  QStringList all;
  proxies["DIRECT"] = {{"name", "DIRECT"}, {"type", "Direct"}};
  proxies["REJECT"] = {{"name", "REJECT"}, {"type", "Reject"}};
  for (const auto& p : config_.value("proxies", Json::array())) {
    Json entry = {{"name", p["name"]}, {"type", p.value("type", "unknown")}};
    proxies[p["name"].get<std::string>()] = entry;
    all << q(p["name"]);
  }
  for (const auto& provider : providers_.all()) {
    for (const auto& p : provider.proxies) {
      if (proxies.contains(p["name"].get<std::string>())) continue;
      proxies[p["name"].get<std::string>()] = {{"name", p["name"]}, {"type", p.value("type", "unknown")}};
      all << q(p["name"]);
    }
  }
  for (const auto& g : config_.value("proxy-groups", Json::array())) {
    const QString name = q(g["name"]);
    Json members = g.value("proxies", Json::array());
    for (const QString& used : providerProxyNames(g)) members.push_back(s(used));
    QString now = selected_.value(name);
    if (now.isEmpty() && !members.empty()) now = q(members[0]);
    Json entry = {{"name", s(name)}, {"type", groupAdapterType(g)}, {"all", members}, {"now", s(now)}};
    if (g.contains("url")) entry["testUrl"] = g["url"];
    proxies[s(name)] = entry;
    all << name;
  }
  Json allJson = Json::array();
  for (const auto& n : all) allJson.push_back(s(n));
  return {{"proxies", proxies}, {"all", allJson}};
}

void DevCore::trafficTick() {
  Json list = Json::array();
  for (const auto& c : proxy_.connections()) {
    const auto last = lastTraffic_.value(c.id, {-1, -1});
    if (last.first == c.upload && last.second == c.download) continue;
    lastTraffic_[c.id] = {c.upload, c.download};
    list.push_back({{"id", s(c.id)}, {"upload", c.upload}, {"download", c.download}});
  }
  if (!list.empty()) event("requestTraffic", list);
}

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
      {"core.gc", beforeInit(nothing)},
      {"core.memory", beforeInit([](C&, const Json&) -> Json {
         return {{"rss", 32 << 20}, {"heap-inuse", 8 << 20}, {"heap-idle", 2 << 20}, {"stack-inuse", 1 << 20},
                 {"runtime-other", 1 << 20}};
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
      {"config.read", now([](C& c, const Json& args) { return c.parseConfig(c.readConfigFile(arg(args, "path"))); })},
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
         const QByteArray raw = c.readConfigFile(arg(args, "path"));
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
      {"log.start", now([](C& c, const Json&) -> Json {
         c.logging_ = true;
         c.log("info", "log stream started");
         return nullptr;
       })},
      {"log.stop", now([](C& c, const Json&) -> Json {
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
         probeOutboundIp(&c, probe.items, probe.timeout, probe.route, c.routeFields(), answer.ok);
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
  Json config = parseConfig(readConfigFile(path));
  ProviderStore providers;
  providers.load(config, homeDir_, key_);
  config_ = std::move(config);
  providers_ = std::move(providers);
  options_ = args.is_object() && args.value("options", Json()).is_object() ? args["options"] : Json::object();
  mitm_.setCapturing(options_.value("mitm-capture", false) == true);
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
  for (const auto& g : config_.value("proxy-groups", Json::array())) {
    if (q(g["name"]) != group) continue;
    for (const auto& m : g.value("proxies", Json::array())) known = known || q(m) == proxy;
    known = known || providerProxyNames(g).contains(proxy);
  }
  if (!known) return {{"message", s("proxy " + proxy + " is not in group " + group)}, {"changed", false}};
  const bool changed = selected_.value(group) != proxy;
  selected_[group] = proxy;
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

}  // namespace devcore
