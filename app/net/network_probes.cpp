/*
 * Has the core fetch outbound-IP and service answers and turns them into typed values. One static
 * table pairs each echo address with a reader for its answer format: the lookup sends the
 * addresses, and parsing later finds the reader through the address that the result names, so both
 * steps depend on the same table. The service check turns targets into wire names on the way out
 * and back into enum values on return. An IP body that cannot be read becomes an empty optional,
 * and a service name that matches no target is skipped.
 */
#include "net/network_probes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "base/local_config_encryption.h"

#ifndef VELDRA_IP_ECHO_HOSTS
// The eight IP-echo services, one per answer format below (a build setting).
#define VELDRA_IP_ECHO_HOSTS                                                                                  \
  "www.cloudflare.com", "api.ip.sb", "ipinfo.io", "ipwho.is", "get.geojs.io", "api.country.is", "api.ipquery.io", \
      "ipapi.co"
#endif

namespace veldra {

namespace {

// Valid JSON whose root is an array or a plain value is refused like broken JSON, so the readers
// can look up keys at once.
QJsonObject jsonObjectOf(const QString& body) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) throw FormatError(QStringLiteral("invalid json"));
  return doc.object();
}

// The keys are captured by value because the returned reader lives on in the static source table,
// long after this call has ended.
IpInfoReader jsonReader(QString ipKey, QString countryKey, QString nested = {}) {
  return [=](const QString& body) {
    const QJsonObject root = jsonObjectOf(body);
    // toObject() gives an empty object when the nested member is missing or of another type, so
    // the key check below reports that case too. The IP is still read from the root.
    const QJsonObject countryHolder = nested.isEmpty() ? root : root.value(nested).toObject();
    if (!root.contains(ipKey) || !countryHolder.contains(countryKey)) throw FormatError(QStringLiteral("invalid json"));
    const QJsonValue ip = root.value(ipKey);
    const QJsonValue country = countryHolder.value(countryKey);
    // toString() on a number or null would quietly give an empty text, hence the type check.
    if (!ip.isString() || !country.isString()) throw FormatError(QStringLiteral("invalid json"));
    return IpInfo{ip.toString(), country.toString()};
  };
}

// Reads "name=value" lines: "loc=DE" stores DE under loc. A repeated name keeps its last value.
IpInfo readTrace(const QString& body) {
  std::map<QString, QString> values;
  for (const QString& line : body.split(u'\n')) {
    const qsizetype eq = line.indexOf(u'=');
    // Skips lines without "=" (index -1) and lines with an empty name (index 0).
    if (eq < 1) continue;
    // The cut is at the first "=", so later ones stay in the value; trimming also drops a trailing
    // carriage return.
    values[line.left(eq)] = line.mid(eq + 1).trimmed();
  }
  if (!values.contains(QStringLiteral("ip")) || !values.contains(QStringLiteral("loc"))) {
    throw FormatError(QStringLiteral("invalid trace"));
  }
  return IpInfo{values[QStringLiteral("ip")], values[QStringLiteral("loc")]};
}

}  // namespace

const std::vector<IpInfoSource>& ipInfoSources() {
  static const std::vector<IpInfoSource> sources = [] {
    // Position matters: row i of the table below reads the format of hosts[i], so a replacement
    // list needs eight hosts in the same order.
    const char* hosts[] = {VELDRA_IP_ECHO_HOSTS};
    auto url = [&](int i, const char* pathAndQuery) {
#ifdef VELDRA_DEVELOPMENT_ECHO_ORIGIN
      // The development setup: every row at the development panel, each under its own path
      // (the panel answers the first one, a trace), so that no internet is needed.
      (void)hosts;
      // The index counts from 0 and the path from 1, so row 0 is served under /echo/1.
      return QStringLiteral(VELDRA_DEVELOPMENT_ECHO_ORIGIN "/echo/%1").arg(i + 1) + QString::fromLatin1(pathAndQuery);
#else
      return QStringLiteral("https://") + QString::fromLatin1(hosts[i]) + QString::fromLatin1(pathAndQuery);
#endif
    };
    return std::vector<IpInfoSource>{
        {url(0, "/cdn-cgi/trace"), readTrace},
        {url(1, "/geoip"), jsonReader(QStringLiteral("ip"), QStringLiteral("country_code"))},
        {url(2, "/json"), jsonReader(QStringLiteral("ip"), QStringLiteral("country"))},
        {url(3, "/"), jsonReader(QStringLiteral("ip"), QStringLiteral("country_code"))},
        {url(4, "/v1/ip/geo.json"), jsonReader(QStringLiteral("ip"), QStringLiteral("country_code"))},
        {url(5, "/"), jsonReader(QStringLiteral("ip"), QStringLiteral("country"))},
        {url(6, "/?format=json"), jsonReader(QStringLiteral("ip"), QStringLiteral("country_code"), QStringLiteral("location"))},
        {url(7, "/json"), jsonReader(QStringLiteral("ip"), QStringLiteral("cc"))},
    };
  }();
  return sources;
}

QCoro::Task<OutboundIpResult> lookupOutboundIp(CoreProbeApi& core, QString proxyName) {
  OutboundIpParams params;
  params.proxyName = proxyName;
  for (const auto& s : ipInfoSources()) params.urls.push_back(s.url);
  params.timeout = kOutboundIpTimeoutMs;
  // The guard outlasts the core's own timeout: 6000 x 2 + 5000 = 17000 ms.
  auto result = co_await core.outboundIp(std::move(params), coreGuardFor(kOutboundIpTimeoutMs));
  co_return result;
}

std::optional<IpInfo> parseOutboundIp(const OutboundIpResult& result) {
  if (result.error || result.body.isEmpty()) return std::nullopt;
  for (const auto& source : ipInfoSources()) {
    // The comparison is on the exact text that was sent; an address returned in another spelling
    // finds no reader and gives none.
    if (source.url != result.url) continue;
    try {
      return source.reader(result.body);
    } catch (const FormatError&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

ServiceProbeStatus serviceProbeStatusById(const QString& id) {
  return enumFromWireOr(id, ServiceProbeStatus::failed);
}

ServiceCheck ServiceCheck::of(const ServiceCheckItem& item) {
  ServiceCheck c;
  c.status = serviceProbeStatusById(item.status);
  // A delay below 1 stays unset, so zero does not pass for a measured time.
  if (item.delay >= 1) c.delay = item.delay;
  c.chains = item.chains;
  c.hits = item.hits;
  if (!item.region.isEmpty()) c.region = item.region;
  if (item.checkedAt > 0) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(item.checkedAt, QTimeZone::utc());
    // checkServices does not catch this, so one impossible time fails the whole batch.
    if (!at.isValid()) throw std::out_of_range("checkedAt is outside the date range");
    c.checkedAt = at.toLocalTime();
  }
  c.coreEpoch = item.coreEpoch;
  c.routeVersion = item.routeVersion;
  return c;
}

QString ServiceCheck::toString() const {
  auto orNull = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); };
  return QStringLiteral("ServiceCheck(") + wireNameQ(status) + QStringLiteral(", delay: ") +
         (delay ? QString::number(*delay) : QStringLiteral("null")) + QStringLiteral(", node: ") + orNull(node()) +
         QStringLiteral(", region: ") + orNull(region) + u')';
}

QCoro::Task<std::map<ServiceTarget, ServiceCheck>> checkServices(CoreProbeApi& core, QString proxyName,
                                                                  std::vector<ServiceTarget> targets) {
  ServiceCheckParams params;
  params.proxyName = proxyName;
  for (ServiceTarget t : targets) params.names.push_back(wireNameQ(t));
  params.timeout = kServiceCheckTimeoutMs;
  // The factor 6 gives a guard of 10000 x 6 + 5000 = 65000 ms.
  const auto items = co_await core.serviceCheck(std::move(params), coreGuardFor(kServiceCheckTimeoutMs, 6));
  std::map<ServiceTarget, ServiceCheck> out;
  for (const auto& item : items) {
    const auto target = enumFromWire<ServiceTarget>(item.name);
    if (!target) continue;
    // When a target is answered twice, the later item replaces the earlier one.
    out.insert_or_assign(*target, ServiceCheck::of(item));
  }
  co_return out;
}

// Listed ids come first, without unknown ones and repeats; the targets left over follow in table
// order. The result thus holds each target of the table once, even for an empty or outdated list.
std::vector<ServiceTarget> orderServiceTargets(const QStringList& order) {
  std::vector<ServiceTarget> out;
  auto has = [&](ServiceTarget t) { return std::find(out.begin(), out.end(), t) != out.end(); };
  for (const QString& id : order) {
    if (auto t = enumFromWire<ServiceTarget>(id); t && !has(*t)) out.push_back(*t);
  }
  for (const auto& [t, name] : EnumNames<ServiceTarget>::table) {
    if (!has(t)) out.push_back(t);
  }
  return out;
}

}  // namespace veldra
