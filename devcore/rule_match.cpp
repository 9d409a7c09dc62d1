#include "rule_match.h"

#include <QHostAddress>

namespace veldra::devcore {

namespace {

bool isAddress(const QString& host) { return QHostAddress().setAddress(host); }

// An IPv4 address written as IPv6 ("::ffff:a.b.c.d") is matched as IPv4.
QHostAddress plain(const QString& text) {
  QHostAddress a(text);
  bool ok = false;
  const quint32 v4 = a.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : a;
}

bool inSubnet(const QString& address, const QString& cidr) {
  if (address.isEmpty()) return false;
  const auto subnet = QHostAddress::parseSubnet(cidr);
  if (subnet.first.isNull()) return false;
  return plain(address).isInSubnet(subnet);
}

// "443", "8000-8080" or several of them joined by "/".
bool portIn(quint16 port, const QString& ranges) {
  for (const QString& part : ranges.split('/', Qt::SkipEmptyParts)) {
    const QStringList ends = part.split('-');
    bool okLow = false, okHigh = false;
    const uint low = ends.value(0).trimmed().toUInt(&okLow);
    const uint high = ends.size() == 2 ? ends[1].trimmed().toUInt(&okHigh) : low;
    if (!okLow || (ends.size() == 2 && !okHigh) || ends.size() > 2) continue;
    if (port >= low && port <= high) return true;
  }
  return false;
}

bool domainMatches(const QString& type, const QString& host, const QString& payload) {
  if (host.isEmpty() || isAddress(host)) return false;
  const QString h = host.toLower();
  QString p = payload.toLower();
  if (h.endsWith('.')) return domainMatches(type, host.chopped(1), payload);
  if (type == "DOMAIN") return h == p;
  if (type == "DOMAIN-SUFFIX") {
    if (p.startsWith('.')) p.remove(0, 1);
    return h == p || h.endsWith('.' + p);
  }
  return h.contains(p);  // DOMAIN-KEYWORD
}

}  // namespace

RuleHit matchRules(const QStringList& rules, const ConnectionFacts& facts) {
  for (const QString& line : rules) {
    QStringList f = line.split(',');
    for (QString& x : f) x = x.trimmed();
    const QString type = f.value(0).toUpper();
    if (type == "MATCH") {
      // The catch-all is reported under the core's own name for it, "Match".
      if (f.size() >= 2) return {QStringLiteral("Match"), {}, f[1]};
      continue;
    }
    if (f.size() < 3 || f[1].isEmpty()) continue;
    const QString& payload = f[1];
    const QStringList options = f.mid(3);
    bool hit = false;
    if (type == "DOMAIN" || type == "DOMAIN-SUFFIX" || type == "DOMAIN-KEYWORD") {
      hit = domainMatches(type, facts.host, payload);
    } else if (type == "IP-CIDR" || type == "IP-CIDR6") {
      if (options.contains("src", Qt::CaseInsensitive)) {
        hit = inSubnet(facts.sourceIP, payload);
      } else if (isAddress(facts.host)) {
        hit = inSubnet(facts.host, payload);
      } else if (!options.contains("no-resolve", Qt::CaseInsensitive)) {
        // A name is resolved for IP rules unless the rule says not to.
        hit = inSubnet(facts.destinationIP, payload);
      }
    } else if (type == "SRC-IP-CIDR") {
      hit = inSubnet(facts.sourceIP, payload);
    } else if (type == "DST-PORT") {
      hit = portIn(facts.destinationPort, payload);
    } else if (type == "SRC-PORT") {
      hit = portIn(facts.sourcePort, payload);
    } else if (type == "NETWORK") {
      hit = payload.compare(facts.network, Qt::CaseInsensitive) == 0;
    }
    if (hit) return {type, payload, f[2]};
  }
  return {QStringLiteral("Match"), {}, "DIRECT"};
}

}  // namespace veldra::devcore
