#pragma once
// YAML editing of the DNS, NTP and sniffer sections: the text of the fields a key set
// selects, and the application of an edited text, which also reports the keys it set.
// The plain readers are used, so a wrongly typed value fails instead of being dropped.

#include <QString>

#include "models/dns.h"
#include "models/override_keys.h"
#include "models/settings_json.h"
#include "models/sniffer.h"

namespace veldra {

struct DnsYamlEdit {
  Dns dns;
  KeySet<DnsOverrideKey> keys;
};
struct NtpYamlEdit {
  KeySet<NtpOverrideKey> keys;
  Ntp ntp;
};
struct SnifferYamlEdit {
  KeySet<SnifferOverrideKey> keys;
  Sniffer sniffer;
};

QString overrideYaml(const Dns& dns, const KeySet<DnsOverrideKey>& keys);
QString overrideYaml(const Ntp& ntp, const KeySet<NtpOverrideKey>& keys);
QString overrideYaml(const Sniffer& sniffer, const KeySet<SnifferOverrideKey>& keys);

// A text with no YAML value gives the section unchanged and no keys. Shape errors throw
// FormatException, wrong types JsonError, unparsable text YamlException.
DnsYamlEdit applyOverrideYaml(const Dns& dns, const QString& text);
NtpYamlEdit applyOverrideYaml(const Ntp& ntp, const QString& text);
SnifferYamlEdit applyOverrideYaml(const Sniffer& sniffer, const QString& text);

}  // namespace veldra
