/*
 * Serves the application over one local socket. Incoming bytes collect in a buffer, are cut into
 * length-prefixed frames, parsed, and dispatched through the method table; the result goes back
 * through the reply path, which spills large answers to a file. Events and log lines share the
 * same frame writer but bypass the reply path and its fault switches. The proxy's hooks and a
 * timer feed the events. Until initialization is done, only methods marked for it are answered.
 * The configuration, the selections and the providers are the shared state from which the proxy
 * list is built.
 */
#include "dev_core.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "config_files.h"
#include "rule_match.h"

namespace veldra::devcore {

namespace {

// Both file readers stop at 64 MiB (67,108,864 bytes); this one bounds the files read for
// conversion, and a file of exactly that size still passes.
constexpr qint64 kMaxConvertBytes = 64 << 20;
// Past this, a read file's parsed tree is large enough to hand its memory back afterwards.
constexpr qint64 kLargeFile = 1 << 20;

// Recorded headers and bodies may hold bytes that are not UTF-8: they are replaced, never fatal.
std::string dumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// The hooks capture `this` and use the socket, the recorder and the traffic map. Those members are
// declared before `proxy_`, so they exist before it and outlive it; keep that order. The timer is
// only prepared here, not started.
DevCore::DevCore(QString socketPath, Faults faults)
    : socketPath_(std::move(socketPath)),
      faults_(faults),
      proxy_(MixedProxy::Hooks{
          [this](const ProxyConnection& c) {
            event("request", c.toJson());
            // A rule "DOMAIN" with payload "example.com" is logged as "DOMAIN(example.com)". Rule
            // and exit go into one arg call below, so a "%6" inside the payload is not taken for a
            // placeholder.
            const QString rule = c.rulePayload.isEmpty() ? c.rule : c.rule + "(" + c.rulePayload + ")";
            log("info", QStringLiteral("[TCP] %1:%2 --> %3:%4 match %5 using %6")
                            .arg(c.sourceIP).arg(c.sourcePort).arg(c.host).arg(c.destinationPort).arg(rule, c.chains.value(0)));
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
          },
          [this](ProxyConnection& c) { route(c); }}) {
  coreEpoch_ = QDateTime::currentMSecsSinceEpoch();
  traffic_.setInterval(1000);
  connect(&traffic_, &QTimer::timeout, this, &DevCore::trafficTick);
}

void DevCore::start() {
  std::fprintf(stderr, "VELDRACore development core starting\n");
  if (faults_.neverConnect) return;
  if (faults_.forkedChild) {
    // The child opens its own connection, and the parent's 300 ms sleep gives it time to arrive
    // first. The child reports whatever it receives and leaves through _exit, which skips the exit
    // handlers and buffered output it inherited from the parent.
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
  // The listener may not be up yet, so a failed attempt is aborted, which resets the socket for
  // the next one, and repeated after 50 ms. This blocks the calling thread for about 10 s at
  // worst.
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
  // Queued, because exit() has no effect before the event loop runs; the call then ends the loop
  // as soon as it starts.
  QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(2); }, Qt::QueuedConnection);
}

// A frame is a 4-byte length in the machine's byte order followed by that many bytes of JSON. With
// 12 bytes buffered and a length of 5, the first 9 are one frame and the other 3 wait for the next
// read.
void DevCore::onReadable() {
  inbox_ += socket_.readAll();
  qsizetype offset = 0;
  struct Consume {
    QByteArray& inbox;
    qsizetype& offset;
    // Runs on each way out of the loop and drops all handled frames in one move, rather than
    // shifting the buffer once per frame.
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
    // Moves past the frame before it is parsed, so an unreadable request is skipped without a
    // reply and the next frame still starts at the right byte.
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
      // The request is captured by value, as the local is gone when the timer fires.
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
  // Straight to the socket while nothing is queued: the buffered write arms the write
  // notifier and wakes the loop twice for every answer. What does not fit is queued.
  qsizetype sent = 0;
  const qintptr fd = socket_.socketDescriptor();
  // Direct sending is allowed only with an empty queue; otherwise these bytes would overtake
  // earlier ones and break the framing. MSG_NOSIGNAL turns a closed peer into an error instead of
  // SIGPIPE. If the kernel takes 65,000 of 100,004 bytes, the other 35,004 go to the queue below.
  if (fd >= 0 && socket_.state() == QLocalSocket::ConnectedState && socket_.bytesToWrite() == 0) {
    while (sent < frame.size()) {
      const ssize_t w =
          ::send(int(fd), frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w < 0) {
        if (errno == EINTR) continue;
        break;
      }
      sent += w;
    }
  }
  if (sent < frame.size()) {
    socket_.write(frame.constData() + sent, frame.size() - sent);
    socket_.flush();
  }
}

void DevCore::reply(const Json& response) {
  if (faults_.drop) return;
  if (faults_.malformed) {
    sendFrame("{not json");
    return;
  }
  QByteArray bytes = QByteArray::fromStdString(dumpJson(response));
  // Only results spill; errors stay inline. With the default threshold of 262,144, an answer of
  // 300,000 bytes becomes a small object with "id" and "file". If the file cannot be written, the
  // whole answer is sent instead.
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
    // _Exit runs no destructors, so queued bytes would be lost without this flush and wait.
    socket_.flush();
    socket_.waitForBytesWritten(1000);
    std::fprintf(stderr, "crashing on purpose\n");
    std::_Exit(3);
  }
}

// An empty result means that nothing was spilled. Process id and counter keep names apart, and
// QSaveFile puts the file in place only on commit, so a reader does not meet a half-written
// answer.
QString DevCore::writeSpill(const QByteArray& bytes) {
  if (homeDir_.isEmpty()) return {};
  QDir().mkpath(spillDir());
  const QString path = spillDir() + QStringLiteral("/%1-%2.json").arg(QCoreApplication::applicationPid()).arg(++spillCounter_);
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(bytes);
  return f.commit() ? path : QString();
}

// Events carry no "id", which tells them from answers. They are dropped while the socket is not
// open.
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
  // Captures the id by value, since an answer may come long after the request object is gone. A
  // request without an id gets an answer without one.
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
    // Checked before the unknown-method error, so before initialization an unknown name also gets
    // "core_unavailable".
    if (!initialized_ && (m == nullptr || !m->beforeInit)) {
      throw CoreError{"core_unavailable", "core.init has not been called"};
    }
    if (m == nullptr) throw unknownMethod(method);
    if (m->later != nullptr) {
      // `args` ends with this call, so a handler that answers later must copy what it keeps. It
      // may throw only before it has used the Answer: a throw is caught below and sent as an
      // error, which would be a second reply.
      m->later(*this, args, answer);
      return;
    }
    Json result = m->now(*this, args);
    giveBackLargeRead();
    answer.ok(std::move(result));
  } catch (const CoreError& e) {
    giveBackLargeRead();
    answer.fail(e);
  } catch (const std::exception& e) {
    giveBackLargeRead();
    answer.fail(CoreError{"internal_error", QString::fromUtf8(e.what())});
  }
}

// The flag is cleared as it is read, so only a request that follows a large read pays for the
// trim.
void DevCore::giveBackLargeRead() {
  // A large file's tree is gone by now; its many small blocks go back to the system rather
  // than stay with the process.
  if (std::exchange(readLargeFile_, false)) malloc_trim(0);
}

QByteArray DevCore::readHomeFile(const QString& path) {
  // The application hands over files of its data folder or its temporary folder; a path
  // elsewhere (also through a link) is refused rather than read.
  if (homeDir_.isEmpty()) throw CoreError{"core_unavailable", "core.init has not given a home folder"};
  const QFileInfo file(path);
  if (path.isEmpty() || !file.isAbsolute()) throw CoreError{"invalid_arguments", "the path must be absolute: " + path};
  // Resolves links and ".." before the folder check, and is empty for a path that does not exist.
  const QString real = file.canonicalFilePath();
  if (real.isEmpty() || !file.isFile()) throw CoreError{"convert_failed", "cannot read " + path};
  bool inside = false;
  for (const QString& root : {homeDir_, QDir::tempPath()}) {
    const QString top = QFileInfo(root).canonicalFilePath();
    // The added slash keeps siblings out: with the root /data/home, the path /data/home2/x does
    // not match.
    inside = inside || (!top.isEmpty() && real.startsWith(top + "/"));
  }
  if (!inside) throw CoreError{"invalid_arguments", "the path " + path + " lies outside the home and temporary folders"};
  QFile f(real);
  if (f.size() > kMaxConvertBytes || !f.open(QIODevice::ReadOnly)) throw CoreError{"convert_failed", "cannot read " + path};
  // Keeps a flag already set, so a small file read after a large one does not cancel the trim.
  readLargeFile_ = readLargeFile_ || f.size() > kLargeFile;
  return openSealed(f.readAll(), key_);
}

QByteArray DevCore::readConfigFile(const QString& path) {
  // Bounded as the core bounds a configuration, before reading: parsing a 200 MB file held
  // some 10 GB.
  constexpr qint64 kMaxConfigBytes = 64LL * 1024 * 1024;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw CoreError{"config_rejected", "cannot read " + path};
  if (f.size() > kMaxConfigBytes) throw CoreError{"config_rejected", "the configuration is larger than 64 MiB"};
  // Asks for one byte more than the limit, so a file that grew after the size check, or reports no
  // true size, is still caught.
  const QByteArray bytes = f.read(kMaxConfigBytes + 1);
  if (bytes.size() > kMaxConfigBytes) throw CoreError{"config_rejected", "the configuration is larger than 64 MiB"};
  readLargeFile_ = readLargeFile_ || bytes.size() > kLargeFile;
  return openSealed(bytes, key_);
}

Json DevCore::parseConfig(const QByteArray& yaml) {
  Json config = parseYaml(yaml, "config_rejected");
  // An empty text parses to null and counts as an empty configuration.
  if (config.is_null()) config = Json::object();
  if (!config.is_object()) throw CoreError{"config_rejected", "the configuration is not a map"};
  // The lists are read in place: `value` would copy them, doubling a large profile's cost.
  static const Json kNone = Json::array();
  // The spelled-out return type keeps this a reference; a missing key yields the shared empty
  // list.
  const auto listOf = [](const Json& j, const char* key) -> const Json& {
    const auto it = j.find(key);
    return it == j.end() ? kNone : *it;
  };
  QSet<QString> names{"DIRECT", "REJECT"};
  for (const auto& p : listOf(config, "proxies")) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
      throw CoreError{"config_rejected", "a proxy has no name"};
    }
    names.insert(q(p["name"]));
  }
  // All group names are gathered before members are checked, so a group may list one that is
  // defined further down.
  for (const auto& g : listOf(config, "proxy-groups")) {
    if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) {
      throw CoreError{"config_rejected", "a proxy group has no name"};
    }
    names.insert(q(g["name"]));
  }
  for (const auto& g : listOf(config, "proxy-groups")) {
    for (const auto& member : listOf(g, "proxies")) {
      if (!names.contains(q(member))) {
        throw CoreError{"config_rejected", "proxy group " + q(g["name"]) + ": unknown member " + q(member)};
      }
      // A group that lists itself is reported by an event, but the configuration is still
      // accepted.
      if (q(member) == q(g["name"])) event("dialerLoop", g["name"]);
    }
  }
  return config;
}

// The core reports a group's adapter type, not the type key of its configuration.
static std::string groupAdapterType(const Json& group) {
  // A group without a type counts as "select" and is reported as "Selector"; a type not matched
  // below goes out as written.
  const std::string type = group.value("type", "select");
  if (type == "select") return "Selector";
  if (type == "url-test") return "URLTest";
  if (type == "fallback") return "Fallback";
  if (type == "load-balance") return "LoadBalance";
  if (type == "relay") return "Relay";
  return type;
}

std::optional<Json> DevCore::globalGroup() const {
  // A configuration without groups gets none, so the client's check for an apply that found
  // no groups still has something to see here.
  const Json configured = config_.value("proxy-groups", Json::array());
  if (!configured.is_array() || configured.empty()) return std::nullopt;
  // With a group Auto, a proxy A and a provider offering A and B, the list becomes DIRECT, REJECT,
  // Auto, A, B: provider names already present are skipped.
  Json members = Json::array({"DIRECT", "REJECT"});
  for (const auto& g : configured) {
    if (q(g["name"]) == "GLOBAL") return std::nullopt;
    members.push_back(g["name"]);
  }
  for (const auto& p : config_.value("proxies", Json::array())) members.push_back(p["name"]);
  for (const auto& provider : providers_.all()) {
    for (const auto& p : provider.proxies) {
      if (std::find(members.begin(), members.end(), p["name"]) == members.end()) members.push_back(p["name"]);
    }
  }
  // Hidden: rule mode lists only the configuration's own groups.
  return Json{{"name", "GLOBAL"}, {"type", "select"}, {"proxies", members}, {"hidden", true}};
}

// "proxies" maps each name to its entry, while "all" gives the order: configured proxies, provider
// proxies, then groups. DIRECT and REJECT appear in the map only.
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
      // On a name clash the entry already there wins over the provider's.
      if (proxies.contains(p["name"].get<std::string>())) continue;
      proxies[p["name"].get<std::string>()] = {{"name", p["name"]}, {"type", p.value("type", "unknown")}};
      all << q(p["name"]);
    }
  }
  Json groups = Json::array();
  if (const std::optional<Json> global = globalGroup()) groups.push_back(*global);
  for (const auto& g : config_.value("proxy-groups", Json::array())) groups.push_back(g);
  for (const auto& g : groups) {
    const QString name = q(g["name"]);
    Json members = g.value("proxies", Json::array());
    for (const QString& used : providerProxyNames(g)) members.push_back(s(used));
    // Without a stored selection the first member counts as current; a group with no members
    // reports an empty name.
    QString now = selected_.value(name);
    if (now.isEmpty() && !members.empty()) now = q(members[0]);
    Json entry = {{"name", s(name)}, {"type", groupAdapterType(g)}, {"all", members}, {"now", s(now)}};
    if (g.contains("url")) entry["testUrl"] = g["url"];
    // The core reports every group's hidden flag (false unless the configuration hides it)
    // and its icon when the configuration names one.
    entry["hidden"] = g.value("hidden", Json(false)).is_boolean() ? g.value("hidden", Json(false)) : Json(false);
    if (g.contains("icon") && g["icon"].is_string()) entry["icon"] = g["icon"];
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
    // Real counts are not negative, so the default of -1 makes a new connection show up once even
    // at 0 and 0. After that it is listed only when a count has changed, and a tick without
    // changes sends no event.
    const auto last = lastTraffic_.value(c.id, {-1, -1});
    if (last.first == c.upload && last.second == c.download) continue;
    lastTraffic_[c.id] = {c.upload, c.download};
    list.push_back({{"id", s(c.id)}, {"upload", c.upload}, {"download", c.download}});
  }
  if (!list.empty()) event("requestTraffic", list);
}

}  // namespace veldra::devcore
