#include "share_links.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include "config_files.h"

namespace veldra::devcore {

namespace {

QString pct(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// scheme://[userinfo@]host[:port][/path][?query][#fragment], split by hand: Base64 user
// information may hold "/" and "=", which a general URL parser takes for a path.
struct Link {
  QString scheme;
  QString userinfo;  // still percent-encoded
  bool hasUserinfo = false;
  QString host;
  QString portText;
  QString path;
  QHash<QString, QString> query;  // decoded; first value of a key wins
  QString name;                   // decoded fragment
  QString rest;                   // everything after "://" and before "#"
};

std::optional<Link> splitLink(const QString& text) {
  const qsizetype sep = text.indexOf(QStringLiteral("://"));
  if (sep <= 0) return std::nullopt;
  Link l;
  l.scheme = text.left(sep).toLower();
  QString rest = text.mid(sep + 3);
  const qsizetype hash = rest.indexOf('#');
  if (hash >= 0) {
    l.name = pct(rest.mid(hash + 1)).trimmed();
    rest = rest.left(hash);
  }
  l.rest = rest;
  const qsizetype question = rest.indexOf('?');
  if (question >= 0) {
    for (const QString& pair : rest.mid(question + 1).split('&', Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf('=');
      const QString key = pct(eq < 0 ? pair : pair.left(eq));
      if (!l.query.contains(key)) l.query.insert(key, eq < 0 ? QString() : pct(pair.mid(eq + 1)));
    }
    rest = rest.left(question);
  }
  const qsizetype at = rest.lastIndexOf('@');
  if (at >= 0) {
    l.hasUserinfo = true;
    l.userinfo = rest.left(at);
    rest = rest.mid(at + 1);
  }
  const qsizetype slash = rest.indexOf('/');
  if (slash >= 0) {
    l.path = rest.mid(slash);
    rest = rest.left(slash);
  }
  if (rest.startsWith('[')) {
    const qsizetype close = rest.indexOf(']');
    if (close < 0) return std::nullopt;
    l.host = rest.mid(1, close - 1);
    if (rest.mid(close + 1).startsWith(':')) l.portText = rest.mid(close + 2);
  } else {
    const qsizetype colon = rest.lastIndexOf(':');
    l.host = colon >= 0 ? rest.left(colon) : rest;
    if (colon >= 0) l.portText = rest.mid(colon + 1);
  }
  return l;
}

std::optional<int> portOf(const QString& text) {
  bool ok = false;
  const int port = text.trimmed().toInt(&ok);
  if (!ok || port < 1 || port > 65535) return std::nullopt;
  return port;
}

bool truthy(const QString& v) { return v == "1" || v.compare("true", Qt::CaseInsensitive) == 0; }

Json textList(const QString& commaSeparated) {
  Json list = Json::array();
  for (const QString& part : commaSeparated.split(',', Qt::SkipEmptyParts)) list.push_back(s(part.trimmed()));
  return list;
}

Json base(const QString& name, const char* type, const QString& server, int port) {
  Json p = Json::object();
  p["name"] = s(name);
  p["type"] = type;
  p["server"] = s(server);
  p["port"] = port;
  return p;
}

QString utf8(const QByteArray& bytes) {
  const QString text = QString::fromUtf8(bytes);
  return text.toUtf8() == bytes ? text : QString();
}

// The transport fields shared by vless, trojan and the URI form of vmess.
void addTransport(Json& p, const QHash<QString, QString>& q) {
  const QString type = q.value("type", "tcp").toLower();
  const QString host = q.value("host");
  const QString path = q.value("path");
  if (type == "ws" || type == "httpupgrade") {
    p["network"] = "ws";
    Json opts = Json::object();
    if (!path.isEmpty()) opts["path"] = s(path);
    if (!host.isEmpty()) opts["headers"] = {{"Host", s(host)}};
    if (type == "httpupgrade") opts["v2ray-http-upgrade"] = true;
    p["ws-opts"] = opts;
  } else if (type == "grpc") {
    p["network"] = "grpc";
    p["grpc-opts"] = {{"grpc-service-name", s(q.value("serviceName"))}};
  } else if (type == "h2" || type == "http") {
    p["network"] = "h2";
    Json opts = Json::object();
    if (!host.isEmpty()) opts["host"] = textList(host);
    if (!path.isEmpty()) opts["path"] = s(path);
    p["h2-opts"] = opts;
  } else if (type == "xhttp") {
    p["network"] = "xhttp";
    Json opts = Json::object();
    if (!path.isEmpty()) opts["path"] = s(path);
    if (!host.isEmpty()) opts["host"] = s(host);
    p["xhttp-opts"] = opts;
  } else if (type == "tcp" && q.value("headerType") == "http") {
    p["network"] = "http";
    Json opts = Json::object();
    opts["path"] = Json::array({s(path.isEmpty() ? QStringLiteral("/") : path)});
    if (!host.isEmpty()) opts["headers"] = {{"Host", textList(host)}};
    p["http-opts"] = opts;
  } else if (type != "tcp") {
    p["network"] = s(type);
  }
}

void addTls(Json& p, const QHash<QString, QString>& q, const char* sniKey) {
  const QString sni = q.value("sni", q.value("peer"));
  if (!sni.isEmpty()) p[sniKey] = s(sni);
  if (q.contains("alpn") && !q.value("alpn").isEmpty()) p["alpn"] = textList(q.value("alpn"));
  if (truthy(q.value("allowInsecure")) || truthy(q.value("insecure")) || truthy(q.value("allow_insecure"))) {
    p["skip-cert-verify"] = true;
  }
  if (!q.value("fp").isEmpty()) p["client-fingerprint"] = s(q.value("fp"));
}

// ss://BASE64(method:password)@host:port/?plugin=...#name, ss://method:password@host:port
// (percent-encoded) and the legacy ss://BASE64(method:password@host:port)#name.
Json decodeSs(const Link& l) {
  Link link = l;
  if (!link.hasUserinfo) {
    const auto whole = decodeLooseBase64(link.rest.toUtf8());
    if (!whole) return nullptr;
    const auto inner = splitLink("ss://" + utf8(*whole));
    if (!inner || !inner->hasUserinfo) return nullptr;
    link.userinfo = inner->userinfo;
    link.host = inner->host;
    link.portText = inner->portText;
    link.hasUserinfo = true;
  }
  QString credentials = pct(link.userinfo);
  if (!credentials.contains(':')) {
    const auto decoded = decodeLooseBase64(link.userinfo.toUtf8());
    if (!decoded) return nullptr;
    credentials = utf8(*decoded);
  }
  const qsizetype colon = credentials.indexOf(':');
  const auto port = portOf(link.portText);
  if (colon <= 0 || !port || link.host.isEmpty()) return nullptr;
  Json p = base(link.name, "ss", link.host, *port);
  p["cipher"] = s(credentials.left(colon));
  p["password"] = s(credentials.mid(colon + 1));
  p["udp"] = true;
  const QString plugin = link.query.value("plugin");
  if (!plugin.isEmpty()) {
    const QStringList parts = plugin.split(';');
    QString kind = parts.value(0);
    Json opts = Json::object();
    if (kind == "obfs-local" || kind == "simple-obfs") {
      kind = "obfs";
      for (const QString& part : parts.mid(1)) {
        if (part.startsWith("obfs=")) opts["mode"] = s(part.mid(5));
        if (part.startsWith("obfs-host=")) opts["host"] = s(part.mid(10));
      }
    } else {
      for (const QString& part : parts.mid(1)) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0) {
          if (!part.isEmpty()) opts[s(part)] = true;
        } else {
          opts[s(part.left(eq))] = s(part.mid(eq + 1));
        }
      }
    }
    p["plugin"] = s(kind);
    p["plugin-opts"] = opts;
  }
  return p;
}

// ssr://BASE64(host:port:protocol:method:obfs:BASE64(password)/?obfsparam=..&protoparam=..&remarks=..)
Json decodeSsr(const Link& l) {
  const auto decoded = decodeLooseBase64(l.rest.toUtf8());
  if (!decoded) return nullptr;
  const QString text = utf8(*decoded);
  const qsizetype slash = text.indexOf(QStringLiteral("/?"));
  const QString main = slash >= 0 ? text.left(slash) : text;
  QHash<QString, QString> params;
  if (slash >= 0) {
    for (const QString& pair : text.mid(slash + 2).split('&', Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf('=');
      if (eq < 0) continue;
      const auto value = decodeLooseBase64(pair.mid(eq + 1).toUtf8());
      params.insert(pair.left(eq), value ? utf8(*value) : QString());
    }
  }
  // The host may be an IPv6 address with colons: the last five fields are fixed.
  QStringList fields = main.split(':');
  if (fields.size() < 6) return nullptr;
  const QString passwordB64 = fields.takeLast();
  const QString obfs = fields.takeLast();
  const QString method = fields.takeLast();
  const QString protocol = fields.takeLast();
  const auto port = portOf(fields.takeLast());
  const QString host = fields.join(':');
  const auto password = decodeLooseBase64(passwordB64.toUtf8());
  if (!port || host.isEmpty() || !password) return nullptr;
  Json p = base(params.value("remarks"), "ssr", host, *port);
  p["cipher"] = s(method);
  p["password"] = s(utf8(*password));
  p["protocol"] = s(protocol);
  p["obfs"] = s(obfs);
  if (!params.value("protoparam").isEmpty()) p["protocol-param"] = s(params.value("protoparam"));
  if (!params.value("obfsparam").isEmpty()) p["obfs-param"] = s(params.value("obfsparam"));
  p["udp"] = true;
  return p;
}

QString jsonText(const Json& j, const char* key) {
  if (!j.contains(key)) return {};
  const Json& v = j[key];
  if (v.is_string()) return q(v);
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  return {};
}

Json decodeUriForm(const Link& l, const char* type);

// vmess://BASE64(JSON {"v","ps","add","port","id","aid","scy","net","type","host","path","tls","sni","alpn","fp"})
Json decodeVmess(const Link& l) {
  const auto decoded = decodeLooseBase64(l.rest.toUtf8());
  Json j;
  if (decoded) {
    try {
      j = Json::parse(decoded->toStdString());
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  if (!j.is_object()) return l.hasUserinfo ? decodeUriForm(l, "vmess") : Json();
  const auto port = portOf(jsonText(j, "port"));
  const QString server = jsonText(j, "add");
  const QString uuid = jsonText(j, "id");
  if (!port || server.isEmpty() || uuid.isEmpty()) return nullptr;
  Json p = base(jsonText(j, "ps").trimmed(), "vmess", server, *port);
  p["uuid"] = s(uuid);
  bool ok = false;
  const int aid = jsonText(j, "aid").toInt(&ok);
  p["alterId"] = ok ? aid : 0;
  const QString cipher = jsonText(j, "scy");
  p["cipher"] = s(cipher.isEmpty() ? QStringLiteral("auto") : cipher);
  p["udp"] = true;
  const QString tls = jsonText(j, "tls");
  if (tls == "tls") {
    p["tls"] = true;
    QHash<QString, QString> q;
    q.insert("sni", jsonText(j, "sni"));
    q.insert("alpn", jsonText(j, "alpn"));
    q.insert("fp", jsonText(j, "fp"));
    addTls(p, q, "servername");
  }
  QHash<QString, QString> t;
  t.insert("type", jsonText(j, "net").isEmpty() ? QStringLiteral("tcp") : jsonText(j, "net"));
  t.insert("host", jsonText(j, "host"));
  t.insert("path", jsonText(j, "path"));
  t.insert("headerType", jsonText(j, "type"));
  if (t.value("type") == "grpc") t.insert("serviceName", jsonText(j, "path"));
  addTransport(p, t);
  return p;
}

// vless://uuid@host:port?security=tls|reality&sni=&fp=&pbk=&sid=&type=&flow=#name (also the
// same form of vmess).
Json decodeUriForm(const Link& l, const char* type) {
  const auto port = portOf(l.portText);
  const QString uuid = pct(l.userinfo);
  if (!port || l.host.isEmpty() || uuid.isEmpty()) return nullptr;
  Json p = base(l.name, type, l.host, *port);
  p["uuid"] = s(uuid);
  if (std::string_view(type) == "vmess") {
    p["alterId"] = l.query.value("aid", "0").toInt();
    p["cipher"] = s(l.query.value("encryption", "auto"));
  }
  p["udp"] = true;
  const QString security = l.query.value("security").toLower();
  if (security == "tls" || security == "reality" || security == "xtls") {
    p["tls"] = true;
    addTls(p, l.query, "servername");
  }
  if (security == "reality") {
    Json reality = {{"public-key", s(l.query.value("pbk"))}};
    if (!l.query.value("sid").isEmpty()) reality["short-id"] = s(l.query.value("sid"));
    p["reality-opts"] = reality;
  }
  if (!l.query.value("flow").isEmpty()) p["flow"] = s(l.query.value("flow"));
  addTransport(p, l.query);
  return p;
}

// trojan://password@host:port?sni=&type=&host=&path=&allowInsecure=#name
Json decodeTrojan(const Link& l, const char* type) {
  const auto port = portOf(l.portText);
  const QString password = pct(l.userinfo);
  if (!port || l.host.isEmpty() || password.isEmpty()) return nullptr;
  Json p = base(l.name, type, l.host, *port);
  p["password"] = s(password);
  p["udp"] = true;
  addTls(p, l.query, "sni");
  if (std::string_view(type) == "trojan") addTransport(p, l.query);
  return p;
}

// hysteria2://auth@host:port[,ports]/?sni=&insecure=&obfs=salamander&obfs-password=&mport=#name
Json decodeHysteria2(const Link& l) {
  QString portText = l.portText;
  QString ports = l.query.value("mport");
  if (portText.contains(',') || portText.contains('-')) {
    ports = portText;
    portText = portText.split(QRegularExpression("[,-]")).value(0);
  }
  const auto port = portOf(portText.isEmpty() ? QStringLiteral("443") : portText);
  if (!port || l.host.isEmpty()) return nullptr;
  Json p = base(l.name, "hysteria2", l.host, *port);
  if (!ports.isEmpty()) p["ports"] = s(ports);
  p["password"] = s(pct(l.userinfo));
  if (!l.query.value("obfs").isEmpty()) {
    p["obfs"] = s(l.query.value("obfs"));
    p["obfs-password"] = s(l.query.value("obfs-password"));
  }
  addTls(p, l.query, "sni");
  return p;
}

// hysteria://host:port?protocol=&auth=&peer=&insecure=&upmbps=&downmbps=&alpn=&obfs=#name
Json decodeHysteria(const Link& l) {
  const auto port = portOf(l.portText);
  if (!port || l.host.isEmpty()) return nullptr;
  Json p = base(l.name, "hysteria", l.host, *port);
  if (!l.query.value("auth").isEmpty()) p["auth-str"] = s(l.query.value("auth"));
  if (!l.query.value("protocol").isEmpty()) p["protocol"] = s(l.query.value("protocol"));
  if (!l.query.value("upmbps").isEmpty()) p["up"] = s(l.query.value("upmbps"));
  if (!l.query.value("downmbps").isEmpty()) p["down"] = s(l.query.value("downmbps"));
  if (!l.query.value("obfs").isEmpty()) p["obfs"] = s(l.query.value("obfs"));
  addTls(p, l.query, "sni");
  return p;
}

// tuic://uuid:password@host:port?congestion_control=&udp_relay_mode=&alpn=&sni=&allow_insecure=#name
Json decodeTuic(const Link& l) {
  const auto port = portOf(l.portText);
  const QString credentials = pct(l.userinfo);
  const qsizetype colon = credentials.indexOf(':');
  if (!port || l.host.isEmpty() || credentials.isEmpty()) return nullptr;
  Json p = base(l.name, "tuic", l.host, *port);
  if (colon > 0) {
    p["uuid"] = s(credentials.left(colon));
    p["password"] = s(credentials.mid(colon + 1));
  } else {
    p["token"] = s(credentials);  // the first protocol version carries one token
  }
  if (!l.query.value("congestion_control").isEmpty()) p["congestion-controller"] = s(l.query.value("congestion_control"));
  if (!l.query.value("udp_relay_mode").isEmpty()) p["udp-relay-mode"] = s(l.query.value("udp_relay_mode"));
  if (truthy(l.query.value("disable_sni"))) p["disable-sni"] = true;
  addTls(p, l.query, "sni");
  return p;
}

// socks://BASE64(user:pass)@host:port#name, socks5://user:pass@host:port, http(s)://user:pass@host:port
Json decodeUserPass(const Link& l, const char* type, bool tls) {
  const auto port = portOf(l.portText);
  if (!port || l.host.isEmpty()) return nullptr;
  Json p = base(l.name, type, l.host, *port);
  if (l.hasUserinfo && !l.userinfo.isEmpty()) {
    QString credentials = pct(l.userinfo);
    if (!credentials.contains(':')) {
      const auto decoded = decodeLooseBase64(l.userinfo.toUtf8());
      if (decoded && utf8(*decoded).contains(':')) credentials = utf8(*decoded);
    }
    const qsizetype colon = credentials.indexOf(':');
    p["username"] = s(colon < 0 ? credentials : credentials.left(colon));
    p["password"] = s(colon < 0 ? QString() : credentials.mid(colon + 1));
  }
  if (tls) {
    p["tls"] = true;
    addTls(p, l.query, "sni");
  }
  if (std::string_view(type) == "socks5") p["udp"] = true;
  return p;
}

Json decodeLink(const QString& text) {
  const auto l = splitLink(text);
  if (!l) return nullptr;
  const QString& scheme = l->scheme;
  if (scheme == "ss") return decodeSs(*l);
  if (scheme == "ssr") return decodeSsr(*l);
  if (scheme == "vmess") return decodeVmess(*l);
  if (scheme == "vless") return decodeUriForm(*l, "vless");
  if (scheme == "trojan") return decodeTrojan(*l, "trojan");
  if (scheme == "anytls") return decodeTrojan(*l, "anytls");
  if (scheme == "hysteria2" || scheme == "hy2") return decodeHysteria2(*l);
  if (scheme == "hysteria") return decodeHysteria(*l);
  if (scheme == "tuic") return decodeTuic(*l);
  if (scheme == "socks" || scheme == "socks5" || scheme == "socks5h") return decodeUserPass(*l, "socks5", false);
  if (scheme == "http" || scheme == "https") return decodeUserPass(*l, "http", scheme == "https");
  return nullptr;
}

Json decodeLines(const QString& text) {
  Json proxies = Json::array();
  for (const QString& raw : text.split('\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    Json p = decodeLink(line);
    if (p.is_object()) proxies.push_back(std::move(p));
  }
  return proxies;
}

}  // namespace

std::optional<QByteArray> decodeLooseBase64(const QByteArray& text) {
  QByteArray b;
  b.reserve(text.size());
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '-') b += '+';
    else if (c == '_') b += '/';
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/') b += c;
    else if (c == '=') continue;
    else return std::nullopt;
  }
  if (b.isEmpty() || b.size() % 4 == 1) return std::nullopt;
  while (b.size() % 4 != 0) b += '=';
  auto decoded = QByteArray::fromBase64Encoding(b, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

Json decodeShareLine(const QString& line) {
  const QString text = line.trimmed();
  if (text.contains(QStringLiteral("://"))) {
    Json p = decodeLink(text);
    return p.is_object() ? Json::array({std::move(p)}) : Json::array();
  }
  const auto decoded = decodeLooseBase64(text.toUtf8());
  if (!decoded) return Json::array();
  return decodeLines(utf8(*decoded));
}

Json convertProxies(const QByteArray& bytes) {
  Json proxies = Json::array();
  Json doc;
  try {
    doc = parseYaml(bytes, "convert_failed");
  } catch (const CoreError&) {
  }
  const Json list = doc.is_object() ? doc.value("proxies", Json()) : doc;
  if (list.is_array()) {
    for (const auto& p : list) {
      if (p.is_object() && p.contains("type") && p["type"].is_string()) proxies.push_back(p);
    }
  } else {
    const QString text = QString::fromUtf8(bytes);
    proxies = text.contains(QStringLiteral("://")) ? decodeLines(text) : decodeShareLine(text);
  }
  // Names that a configuration can hold: never empty, never repeated.
  // The next number tried per name keeps renaming linear when many entries share one.
  QSet<QString> taken;
  QHash<QString, int> nextNumber;
  for (auto& p : proxies) {
    QString name = p.contains("name") && p["name"].is_string() ? q(p["name"]).trimmed() : QString();
    if (name.isEmpty()) {
      const Json port = p.value("port", Json(0));
      name = q(p.value("server", Json(""))) + ":" +
             QString::number(port.is_number_integer() ? port.get<qint64>() : 0);
    }
    QString unique = name;
    if (taken.contains(unique)) {
      int& n = nextNumber[name];
      if (n < 2) n = 2;
      do unique = QStringLiteral("%1 %2").arg(name).arg(n++);
      while (taken.contains(unique));
    }
    taken.insert(unique);
    p["name"] = s(unique);
  }
  return proxies;
}

}  // namespace veldra::devcore
