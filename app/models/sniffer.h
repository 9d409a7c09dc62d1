#pragma once
// The sniffer and NTP sections of a profile's overrides, with their override sources,
// override JSON and the merge of a sniffer override into a profile's section.

#include <QString>
#include <QStringList>

#include <optional>

#include "base/json_fwd.h"
#include "models/override_keys.h"
#include "models/settings_containers.h"

namespace veldra {

struct SnifferConfig {
  QStringList ports;
  std::optional<bool> overrideDest;

  bool operator==(const SnifferConfig&) const = default;
  static SnifferConfig fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct Sniffer {
  bool enable = false;
  bool overrideDest = true;
  bool forceDnsMapping = true;
  bool parsePureIp = true;
  QStringList forceDomain;
  QStringList skipDomain;
  QStringList skipSrcAddress;
  QStringList skipDstAddress;
  OrderedMap<SnifferConfig> sniff;

  bool operator==(const Sniffer&) const = default;

  static Sniffer fromJson(const Json& json);
  // Salvaged under "sniffer config"; null gives the default.
  static Sniffer safeSnifferFromJson(const Json& json);
  Json toJson() const;
  // The section JSON for overrides: "sniff" holds exactly HTTP, TLS and QUIC.
  Json overrideSource() const;
  Json overrideJson(const KeySet<SnifferOverrideKey>& keys) const;
  // The entry of the protocol a sniff key names, or an empty entry.
  SnifferConfig sniffOf(SnifferOverrideKey key) const;
  Sniffer withSniff(SnifferOverrideKey key, const SnifferConfig& config) const;
  QString toString() const;
};

struct Ntp {
  bool enable = false;
  QString server = QStringLiteral("time.apple.com");
  qint64 port = 123;
  qint64 interval = 30;
  QString dialerProxy;
  bool writeToSystem = false;

  bool operator==(const Ntp&) const = default;

  static Ntp fromJson(const Json& json);
  // Salvaged under "ntp config"; null gives the default.
  static Ntp safeNtpFromJson(const Json& json);
  Json toJson() const;
  Json overrideJson(const KeySet<NtpOverrideKey>& keys) const;
  QString toString() const;
};

// The per-protocol sniff entries of a profile's section, also from the legacy
// "sniffing" + "port-whitelist" form.
Json rawSniff(const Json& section);
Json mergeSnifferOverride(const Json& base, const Json& override);

}  // namespace veldra
