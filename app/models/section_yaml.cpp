#include "models/section_yaml.h"

#include "base/plain_yaml.h"
#include "base/yaml_writer.h"
#include "models/section_overrides.h"

namespace veldra {

namespace {
std::optional<Json> parseDocument(const QString& text) {
  Json document = loadPlainYaml(text);
  if (document.is_null()) return std::nullopt;
  return document;
}
}  // namespace

QString overrideYaml(const Dns& dns, const KeySet<DnsOverrideKey>& keys) {
  return writeYamlText(dns.overrideJson(keys));
}

QString overrideYaml(const Ntp& ntp, const KeySet<NtpOverrideKey>& keys) {
  return writeYamlText(ntp.overrideJson(keys));
}

QString overrideYaml(const Sniffer& sniffer, const KeySet<SnifferOverrideKey>& keys) {
  return writeYamlText(sniffer.overrideJson(keys));
}

DnsYamlEdit applyOverrideYaml(const Dns& dns, const QString& text) {
  Json json = dns.overrideSource();
  const auto keys = applyOverrideDocument<DnsOverrideKey>(parseDocument(text), json, QStringLiteral("DNS"));
  if (!keys) return {dns, {}};
  for (const char* policy : {"nameserver-policy", "proxy-server-nameserver-policy"}) {
    if (json.contains(policy)) json[policy] = joinPolicyServers(json[policy]);
  }
  return {Dns::fromJson(json), *keys};
}

NtpYamlEdit applyOverrideYaml(const Ntp& ntp, const QString& text) {
  Json json = ntp.toJson();
  const auto keys = applyOverrideDocument<NtpOverrideKey>(parseDocument(text), json, QStringLiteral("NTP"));
  if (!keys) return {{}, ntp};
  return {*keys, Ntp::fromJson(json)};
}

SnifferYamlEdit applyOverrideYaml(const Sniffer& sniffer, const QString& text) {
  Json json = sniffer.overrideSource();
  const auto keys = applyOverrideDocument<SnifferOverrideKey>(parseDocument(text), json, QStringLiteral("sniffer"),
                                                              [](const QString& field) { return field.toUpper(); });
  if (!keys) return {{}, sniffer};
  return {*keys, Sniffer::fromJson(json)};
}

}  // namespace veldra
