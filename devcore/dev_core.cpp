#include "dev_core.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <yaml-cpp/yaml.h>

namespace devcore {

namespace {

struct CoreError {
  QString code;
  QString message;
};

std::string s(const QString& q) { return q.toStdString(); }
QString q(const Json& j) { return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString(); }
QString arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key)) return {};
  return q(args[key]);
}

Json yamlToJson(const YAML::Node& n) {
  switch (n.Type()) {
    case YAML::NodeType::Map: {
      Json j = Json::object();
      for (const auto& kv : n) j[kv.first.as<std::string>()] = yamlToJson(kv.second);
      return j;
    }
    case YAML::NodeType::Sequence: {
      Json j = Json::array();
      for (const auto& item : n) j.push_back(yamlToJson(item));
      return j;
    }
    case YAML::NodeType::Scalar: {
      const std::string v = n.Scalar();
      if (n.Tag() == "!") return v;  // quoted
      if (v == "true") return true;
      if (v == "false") return false;
      if (v == "null" || v == "~") return nullptr;
      char* end = nullptr;
      const long long i = std::strtoll(v.c_str(), &end, 10);
      if (!v.empty() && end != nullptr && *end == '\0') return i;
      return v;
    }
    default:
      return nullptr;
  }
}

const QByteArray kSealHeader = QByteArray("VELDRA-CONFIG") + char(0x01);

QByteArray openSealed(const QByteArray& bytes, const QByteArray& key) {
  if (!bytes.startsWith(kSealHeader)) return bytes;
  if (key.size() != 32) throw CoreError{"config_rejected", "the configuration is sealed and no key was given"};
  if (bytes.size() < kSealHeader.size() + 28) throw CoreError{"config_rejected", "sealed file is truncated"};
  const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.constData() + kSealHeader.size());
  const int len = int(bytes.size() - kSealHeader.size() - 28);
  QByteArray tag = bytes.right(16);
  QByteArray out(len, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, fin = 0;
  const bool ok =
      EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
      EVP_DecryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(kSealHeader.constData()),
                        int(kSealHeader.size())) == 1 &&
      EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, nonce + 12, len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &fin) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw CoreError{"config_rejected", "the sealed configuration does not open with the given key"};
  return out;
}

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
          [this](const QString& id) { lastTraffic_.remove(id); },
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
          }}) {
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
    if (quint64(inbox_.size() - offset) < 4 + quint64(n)) return;
    const QByteArray frame = inbox_.mid(offset + 4, n);
    offset += 4 + n;
    Json request;
    try {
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
  QByteArray bytes = QByteArray::fromStdString(response.dump());
  if (bytes.size() > faults_.spillThreshold && response.contains("result")) {
    const QString path = writeSpill(bytes);
    if (!path.isEmpty()) {
      Json small = Json::object();
      small["id"] = response["id"];
      small["file"] = s(path);
      bytes = QByteArray::fromStdString(small.dump());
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
  sendFrame(QByteArray::fromStdString(call.dump()));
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
  Json response = Json::object();
  if (request.contains("id")) response["id"] = request["id"];
  try {
    response["result"] = call(method, request.contains("arguments") ? request["arguments"] : Json());
  } catch (const CoreError& e) {
    response.erase("result");
    response["error"] = {{"code", s(e.code)}, {"message", s(e.message)}};
  } catch (const std::exception& e) {
    response.erase("result");
    response["error"] = {{"code", "internal_error"}, {"message", e.what()}};
  }
  reply(response);
}

QByteArray DevCore::readConfigFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw CoreError{"config_rejected", "cannot read " + path};
  return openSealed(f.readAll(), key_);
}

Json DevCore::parseConfig(const QByteArray& yaml) {
  Json config;
  try {
    config = yamlToJson(YAML::Load(yaml.toStdString()));
  } catch (const std::exception& e) {
    throw CoreError{"config_rejected", QString::fromUtf8(e.what())};
  }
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
    if (!g.is_object() || !g.contains("name")) throw CoreError{"config_rejected", "a proxy group has no name"};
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
  for (const auto& g : config_.value("proxy-groups", Json::array())) {
    const QString name = q(g["name"]);
    Json members = g.value("proxies", Json::array());
    QString now = selected_.value(name);
    if (now.isEmpty() && !members.empty()) now = q(members[0]);
    Json entry = {{"name", s(name)}, {"type", g.value("type", "Selector")}, {"all", members}, {"now", s(now)}};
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

Json DevCore::call(const QString& method, const Json& args) {
  if (method == "core.init") {
    homeDir_ = arg(args, "home-dir");
    const QString key = arg(args, "config-encryption-key");
    key_ = key.isEmpty() ? QByteArray() : QByteArray::fromBase64(key.toLatin1());
    if (!key.isEmpty() && key_.size() != 32) throw CoreError{"invalid_arguments", "the key is not 32 bytes"};
    initialized_ = true;
    traffic_.start();
    log("info", "initialised with home " + homeDir_);
    return true;
  }
  if (method == "core.initialized") return initialized_;
  if (!initialized_ && method != "core.gc" && method != "core.memory") {
    throw CoreError{"core_unavailable", "core.init has not been called"};
  }
  if (method == "core.gc") return nullptr;
  if (method == "core.memory") {
    return {{"rss", 32 << 20}, {"heap-inuse", 8 << 20}, {"heap-idle", 2 << 20}, {"stack-inuse", 1 << 20},
            {"runtime-other", 1 << 20}};
  }
  if (method == "config.setup") {
    Json base = args.value("base", Json());
    QString path = base.is_object() ? q(base.value("path", Json())) : QString();
    if (path.isEmpty()) path = homeDir_ + "/config.yaml";
    config_ = parseConfig(readConfigFile(path));
    if (args.contains("selected-map") && args["selected-map"].is_object()) {
      for (auto it = args["selected-map"].begin(); it != args["selected-map"].end(); ++it) {
        selected_[QString::fromStdString(it.key())] = q(it.value());
      }
    }
    for (const auto& g : config_.value("proxy-groups", Json::array())) event("loaded", g["name"]);
    return nullptr;
  }
  if (method == "config.clear") {
    config_ = Json::object();
    return nullptr;
  }
  if (method == "config.update") {
    if (args.is_object()) {
      for (auto it = args.begin(); it != args.end(); ++it) config_[it.key()] = it.value();
    }
    return nullptr;
  }
  if (method == "config.validate") {
    try {
      parseConfig(readConfigFile(arg(args, "path")));
      return "";
    } catch (const CoreError& e) {
      return s(e.message);
    }
  }
  if (method == "config.read") return parseConfig(readConfigFile(arg(args, "path")));
  if (method == "config.decrypt") return s(QString::fromUtf8(readConfigFile(arg(args, "path"))));
  if (method == "profile.base" || method == "profile.outbounds") {
    const QByteArray raw = readConfigFile(arg(args, "path"));
    const Json c = parseConfig(raw);
    if (method == "profile.outbounds") return c.value("proxies", Json::array());
    Json base = Json::object();
    base["config"] = c;
    base["digest"] = s(QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex()));
    base["match-rules"] = Json::array();
    base["proxies"] = c.value("proxies", Json::array()).size();
    base["proxy-groups"] = c.value("proxy-groups", Json::array()).size();
    base["rules"] = c.value("rules", Json::array()).size();
    return base;
  }
  if (method == "profile.build") {
    const QByteArray raw = readConfigFile(arg(args, "path"));
    parseConfig(raw);
    const QString spill = writeSpill(raw);
    if (spill.isEmpty()) throw CoreError{"spill_failed", "cannot write into the spill folder"};
    return s(spill);
  }
  if (method == "profile.clearEffect") return nullptr;
  if (method == "client.request") throw CoreError{"unsupported", "client.request is not served by the development core"};
  if (method == "proxy.list") return proxyList();
  if (method == "proxy.select") {
    const QString group = arg(args, "group-name");
    const QString proxy = arg(args, "proxy-name");
    bool known = false;
    for (const auto& g : config_.value("proxy-groups", Json::array())) {
      if (q(g["name"]) != group) continue;
      for (const auto& m : g.value("proxies", Json::array())) known = known || q(m) == proxy;
    }
    if (!known) return {{"message", s("proxy " + proxy + " is not in group " + group)}, {"changed", false}};
    const bool changed = selected_.value(group) != proxy;
    selected_[group] = proxy;
    return {{"message", ""}, {"changed", changed}};
  }
  if (method == "proxy.testDelay") {
    const QString name = arg(args, "proxy-name");
    const QString url = arg(args, "test-url");
    const qint64 timeout = args.value("timeout", 5000);
    Json delay = {{"name", s(name)}, {"url", s(url)}};
    const QUrl u(url);
    QTcpSocket probe;
    QElapsedTimer t;
    t.start();
    probe.connectToHost(u.host(), quint16(u.port(u.scheme() == "https" ? 443 : 80)));
    if (name != "REJECT" && probe.waitForConnected(int(timeout))) delay["value"] = t.elapsed();
    event("delay", delay);
    return delay;
  }
  if (method == "proxy.convert" || method == "shareLink.decode") return Json::array();
  if (method == "filter.validate") return Json::array();
  if (method == "provider.list") return Json::array();
  if (method == "provider.get" || method == "provider.update" || method == "provider.sideLoad") {
    throw CoreError{"provider_not_found", "no provider named " + arg(args, "name")};
  }
  if (method == "ruleSet.dump") return Json::array();
  if (method == "ruleSet.compile") return nullptr;
  if (method == "traffic.current" || method == "traffic.total") {
    return {{"up", proxy_.totalUp() - resetUp_}, {"down", proxy_.totalDown() - resetDown_}};
  }
  if (method == "traffic.reset") {
    resetUp_ = proxy_.totalUp();
    resetDown_ = proxy_.totalDown();
    return nullptr;
  }
  if (method == "connection.list") {
    Json list = Json::array();
    for (const auto& c : proxy_.connections()) list.push_back(c.toJson());
    return {{"connections", list}, {"downloadTotal", proxy_.totalDown()}, {"uploadTotal", proxy_.totalUp()}};
  }
  if (method == "connection.count") return proxy_.connections().size();
  if (method == "connection.close") return proxy_.closeConnection(arg(args, "id"));
  if (method == "connection.closeAll" || method == "connection.reset") {
    proxy_.closeAll();
    return nullptr;
  }
  if (method == "dns.clearCache" || method == "network.changed") return nullptr;
  if (method == "log.start" || method == "log.stop") {
    logging_ = method == "log.start";
    if (logging_) log("info", "log stream started");
    return nullptr;
  }
  if (method == "listener.start") {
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
  if (method == "listener.stop") {
    proxy_.stop();
    return nullptr;
  }
  if (method == "route.watch") {
    if (args.value("watch", false)) event("routeChanged", {{"routes", Json::array()}, {"time", s(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))}});
    return nullptr;
  }
  if (method == "route.check") return Json::array();
  if (method == "probe.outboundIp") return {{"ip", ""}};
  if (method == "probe.services") return Json::array();
  if (method == "geo.update") {
    event("geoUpdate", {{"type", "geoip"}, {"updating", false}, {"skipped", true}, {"error", nullptr}});
    return nullptr;
  }
  if (method == "mitm.exchanges") return {{"exchanges", Json::array()}, {"cursor", ""}};
  if (method == "mitm.exchange" || method == "mitm.body") throw CoreError{"not_found", "no such exchange"};
  if (method == "core.crash") {
    event("crash", "crash requested");
    std::_Exit(3);
  }
  if (method.startsWith("mitm.") || method == "proxy.definition" || method == "proxy.validate" ||
      method == "shareLink.encode") {
    return nullptr;
  }
  throw CoreError{"unknown_method", "unknown method " + method};
}

}  // namespace devcore
