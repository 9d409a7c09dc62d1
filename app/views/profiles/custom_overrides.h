#pragma once
// The override sections of a custom profile (DNS, NTP, sniffer, TUN); the pages themselves are
// made through `custom_sections.h`.
#include <QString>

#include "enum/dns_mode.h"

namespace veldra {

// The option text of a DNS mode: "normal", "fake-ip", "redir-host", "hosts".
QString customDnsModeLabel(DnsMode mode);

}  // namespace veldra
