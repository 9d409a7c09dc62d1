#pragma once
// A realistic custom-profile document (100 groups, 2,000 proxies, 5,000 rules, nested
// groups, dial chains) and the check request its import gives once the rows have ids.

#include <QByteArray>
#include <QString>

#include "compile/custom_import.h"
#include "compile/custom_validation.h"

namespace veldra::sample {

// With `loops`: G009 also lists G000 (a group loop over ten groups) and N0005 dials through
// G000, which holds it (a dial loop through a group).
inline QByteArray customImportDocument(bool loops) {
  QString y;
  y.reserve(1 << 20);
  y += "rule-providers:\n  ads: {type: http, url: 'https://example.com/ads.yaml', behavior: domain}\n";
  y += "  local: {type: inline, payload: [a.example, b.example]}\n";
  y += "proxies:\n";
  for (int i = 0; i < 2000; ++i) {
    const QString name = QStringLiteral("N%1").arg(i, 4, 10, QChar('0'));
    y += QStringLiteral("  - {name: %1, type: ss, server: s%2.example.net, port: %3, cipher: aes-128-gcm, password: pw%2")
             .arg(name)
             .arg(i)
             .arg(8000 + i % 10);
    if (i % 20 >= 1 && i % 20 <= 3) y += QStringLiteral(", dialer-proxy: N%1").arg(i - 1, 4, 10, QChar('0'));
    if (loops && i == 5) y += ", dialer-proxy: G000";
    y += "}\n";
  }
  y += "proxy-groups:\n";
  for (int g = 0; g < 100; ++g) {
    y += QStringLiteral("  - name: G%1\n    type: %2\n    proxies:\n").arg(g, 3, 10, QChar('0')).arg(g % 2 ? "url-test" : "select");
    if (g % 10 != 9) y += QStringLiteral("      - G%1\n").arg(g + 1, 3, 10, QChar('0'));
    if (loops && g == 9) y += "      - G000\n";
    for (int p = 0; p < 20; ++p) y += QStringLiteral("      - N%1\n").arg(g * 20 + p, 4, 10, QChar('0'));
  }
  y += "rules:\n";
  for (int r = 0; r < 4998; ++r) y += QStringLiteral("  - DOMAIN-SUFFIX,d%1.example,G%2\n").arg(r).arg(r % 100, 3, 10, QChar('0'));
  y += "  - RULE-SET,ads,REJECT\n  - SUB-RULE,(DOMAIN,x.example),inner\n  - MATCH,G000\n";
  return y.toUtf8();
}

// What the collections hold after the import was written: ids 1.. in order.
inline CustomCheckRequest customCheckOfImport(const CustomProfileImport& result) {
  CustomCheckRequest request;
  CustomProfileData& data = request.data;
  data.proxyGroups = result.proxyGroups;
  for (int i = 0; i < data.proxyGroups.size(); ++i) data.proxyGroups[i].id = i + 1;
  for (const auto& p : result.proxyProviders) data.proxyProviders << p.label;
  for (const auto& p : result.ruleProviders) data.ruleProviders << p.label;
  data.ruleTargets = CustomProfileData::ruleTargetsFor(data.proxyGroups);
  for (int i = 0; i < result.proxies.size(); ++i) {
    const QString name = QString::fromStdString(result.proxies.unpack(i)["name"].get<std::string>());
    data.proxies << name;
  }
  for (const auto& [proxy, target] : result.dialers) data.dialers.insert(proxy, target);
  for (int i = 0; i < result.proxies.size(); ++i) {
    const QString name = data.proxies[i];
    if (data.dialers.contains(name) && data.namedProxies().contains(name))
      request.dialed << CustomProxy{.id = i + 1, .definition = result.proxies.unpack(i)};
  }
  request.rules = result.rules;
  for (int i = 0; i < request.rules.size(); ++i) request.rules[i].id = i + 1;
  return request;
}

}  // namespace veldra::sample
