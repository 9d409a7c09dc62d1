/*
 * Checks the YAML text form of the DNS, sniffer and NTP override sections in both directions.
 * overrideYaml writes the selected keys of a section, and applyOverrideYaml lays a text over a
 * base section and returns the resulting section together with the set of keys the text named. One
 * test feeds the writer's output back to the reader, and the others read hand-written text.
 * Failures are pinned by exact message through failureOf, or by exception type alone.
 */
#include <gtest/gtest.h>

#include "base/plain_yaml.h"
#include "models/section_overrides.h"
#include "models/section_yaml.h"

namespace veldra {
namespace {

using D = DnsOverrideKey;
using S = SnifferOverrideKey;
using N = NtpOverrideKey;

// Returns the message of what apply throws, so that a case table can compare texts. A call that
// ends normally yields a marker text, which turns a missing failure into a mismatch.
template <typename F>
QString failureOf(F apply) {
  try {
    apply();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("<no failure>");
}

TEST(SectionYaml, TextOfSelectedFields) {
  Dns dns;
  dns.nameserverPolicy = {{"+.lan", "10.0.0.1, 10.0.0.2"}};
  // fallback is selected but empty, so it is left out of the text. The comma-joined policy string
  // comes out as a YAML list with one quoted item per server.
  EXPECT_EQ(overrideYaml(dns, {D::enable, D::nameserverPolicy, D::fallback}).toStdString(),
            "enable: false\nnameserver-policy:\n  +.lan:\n    - \"10.0.0.1\"\n    - \"10.0.0.2\"\n");
  EXPECT_EQ(overrideYaml(Ntp{}, {N::port, N::dialerProxy}).toStdString(), "port: 123\n");
  // An empty dialer proxy is dropped above, but an unset sniff entry is still written, with an
  // empty port list.
  EXPECT_EQ(overrideYaml(Sniffer{}, {S::sniffTls}).toStdString(), "sniff:\n  TLS:\n    ports: []\n");
  // What is written reads back to the same section and keys.
  const DnsYamlEdit back = applyOverrideYaml(Dns{}, overrideYaml(dns, {D::enable, D::nameserverPolicy}));
  EXPECT_EQ(back.dns, dns);
  EXPECT_EQ(back.keys, (KeySet<D>{D::enable, D::nameserverPolicy}));
}

TEST(SectionYaml, EmptyTextChangesNothing) {
  // enable is moved off its default of false, so a reader that reset the section would be caught.
  Dns dns;
  dns.enable = true;
  for (const char* text : {"", "   \n", "# only a comment\n", "null"}) {
    const DnsYamlEdit d = applyOverrideYaml(dns, text);
    EXPECT_EQ(d.dns, dns);
    EXPECT_TRUE(d.keys.empty());
    EXPECT_TRUE(applyOverrideYaml(Ntp{}, text).keys.empty());
    EXPECT_EQ(applyOverrideYaml(Sniffer{}, text).sniffer, Sniffer{});
  }
}

TEST(SectionYaml, NestedAndDottedNamesAgree) {
  const DnsYamlEdit nested = applyOverrideYaml(Dns{}, "fallback-filter:\n  geoip: false\n");
  const DnsYamlEdit dotted = applyOverrideYaml(Dns{}, "fallback-filter.geoip: false\n");
  EXPECT_EQ(nested.keys, KeySet<D>{D::fallbackFilterGeoip});
  EXPECT_EQ(dotted.keys, nested.keys);
  EXPECT_EQ(nested.dns, dotted.dns);
  EXPECT_FALSE(nested.dns.fallbackFilter.geoip);

  // A YAML list of servers is stored as one string joined with a comma and a space.
  const DnsYamlEdit policy = applyOverrideYaml(Dns{}, "nameserver-policy:\n  +.lan: [1.1.1.1, 8.8.8.8]\n");
  EXPECT_EQ(policy.dns.nameserverPolicy, (StringMap{{"+.lan", "1.1.1.1, 8.8.8.8"}}));

  const SnifferYamlEdit sniff = applyOverrideYaml(Sniffer{}, "sniff:\n  tls:\n    ports: [443]\n");
  EXPECT_EQ(sniff.keys, KeySet<S>{S::sniffTls});
  EXPECT_EQ(sniff.sniffer.sniffOf(S::sniffTls).ports, QStringList{"443"});
  const NtpYamlEdit ntp = applyOverrideYaml(Ntp{}, "enable: true\ninterval: 60\n");
  EXPECT_EQ(ntp.keys.items(), (std::vector<N>{N::enable, N::interval}));
  EXPECT_EQ(ntp.ntp.interval, 60);
}

// The reported name is the full dotted path as it was spelled in the text. Nested tls is accepted
// in lower case, while the dotted sniff.tls is refused.
TEST(SectionYaml, ErrorTexts) {
  struct Case {
    std::function<void()> apply;
    const char* message;
  } cases[] = {
      {[] { applyOverrideYaml(Dns{}, "- a\n- b\n"); }, "The override must be a map of DNS keys"},
      {[] { applyOverrideYaml(Dns{}, "fallback-filter: true\n"); }, "fallback-filter must be a map"},
      {[] { applyOverrideYaml(Sniffer{}, "sniff.tls: {}\n"); }, "Unknown sniffer key: sniff.tls"},
      {[] { applyOverrideYaml(Sniffer{}, "sniff:\n  SSH: {ports: [22]}\n"); }, "Unknown sniffer key: sniff.SSH"},
      {[] { applyOverrideYaml(Ntp{}, "foo: 1\n"); }, "Unknown NTP key: foo"},
      {[] { applyOverrideYaml(Ntp{}, "- 1\n"); }, "The override must be a map of NTP keys"},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.apply), c.message);

  // A wrong value under a known key raises JsonError; text that does not parse as YAML raises
  // YamlException.
  EXPECT_THROW(applyOverrideYaml(Dns{}, "enable: maybe\n"), JsonError);
  EXPECT_THROW(applyOverrideYaml(Dns{}, "fallback: [a, [b]]\n"), JsonError);
  EXPECT_THROW(applyOverrideYaml(Sniffer{}, "sniff:\n  TLS: 5\n"), JsonError);
  EXPECT_THROW(applyOverrideYaml(Dns{}, "enable: [\n"), YamlException);
}

}  // namespace
}  // namespace veldra
