// A custom profile's own DNS settings on the override framework.
#include "models/section_yaml.h"
#include "views/profiles/custom_override_fields.h"
#include "views/profiles/custom_overrides.h"
#include "views/profiles/custom_sections.h"

namespace veldra {

using namespace customoverride;

// ---- DNS ----

OverrideSpec<DnsOverrideKey, Dns> customDnsSpec(qint64 profileId) {
  using K = DnsOverrideKey;
  using Pair = OverridePair<K, Dns>;
  OverrideSpec<K, Dns> def;
  // Keys and model travel as one pair, so a section is read and stored in a single step. The
  // writer takes the profile's overrides by value, replaces the DNS parts and returns the copy,
  // which leaves the other sections' overrides as they were.
  def.target = profileTarget<K, Dns>(
      profileId, [](const ProfileOverrides& o) { return Pair{o.dnsOverrideKeys, o.dns}; },
      [](ProfileOverrides o, const Pair& p) {
        o.dnsOverrideKeys = p.keys;
        o.dns = p.model;
        return o;
      });
  // Must follow the assignment of def.target: the call takes the profile id from the target and
  // adds its issue callbacks to it, and a later assignment would drop them.
  showProfileIssues(def.target, &CustomProfileIssues::dns);
  def.title = fixed("DNS");
  def.illustration = NullStatusIllustration::dns;
  // The keys come from the enum's name table, in table order, so a key added there is offered
  // without a change here. It still needs its own case in label and fieldOf; without them its
  // label is empty and its row edits Dns::enable.
  for (const auto& [value, name] : EnumNames<K>::table) def.values.push_back(value);
  def.defaults = Dns{};
  def.label = [](K k, const AppLocalizations& t) -> QString {
    switch (k) {
      case K::enable: return t.status();
      case K::listen: return t.listen();
      case K::listenRoutingMark: return t.listenRoutingMark();
      case K::useHosts: return t.useHosts();
      case K::useSystemHosts: return t.useSystemHosts();
      case K::ipv6: return QStringLiteral("IPv6");
      case K::ipv6Timeout: return t.ipv6Timeout();
      case K::respectRules: return t.respectRules();
      case K::preferH3: return QStringLiteral("Prefer H3");
      case K::cacheAlgorithm: return t.cacheAlgorithm();
      case K::cacheMaxSize: return t.cacheMaxSize();
      case K::enhancedMode: return t.dnsMode();
      case K::fakeIpRange: return t.fakeipRange();
      case K::fakeIpRange6: return t.fakeipRange6();
      case K::fakeIpFilter: return t.fakeipFilter();
      case K::fakeIpFilterMode: return t.fakeipFilterMode();
      case K::fakeIpTtl: return t.fakeipTtl();
      case K::defaultNameserver: return QStringLiteral("Default Nameserver");
      case K::nameserverPolicy: return QStringLiteral("Nameserver Policy");
      case K::nameserver: return QStringLiteral("Nameserver");
      case K::fallback: return QStringLiteral("Fallback");
      case K::fallbackLazyQuery: return QStringLiteral("Fallback Lazy Query");
      case K::proxyServerNameserver: return QStringLiteral("Proxy Server Nameserver");
      case K::proxyServerNameserverPolicy: return QStringLiteral("Proxy Server Nameserver Policy");
      case K::directNameserver: return QStringLiteral("Direct Nameserver");
      case K::directNameserverFollowPolicy: return QStringLiteral("Direct Nameserver Follow Policy");
      case K::fallbackFilterGeoip: return QStringLiteral("GeoIP");
      case K::fallbackFilterGeoipCode: return QStringLiteral("GeoIP Code");
      case K::fallbackFilterGeosite: return QStringLiteral("GeoSite");
      case K::fallbackFilterIpcidr: return QStringLiteral("IP-CIDR");
      case K::fallbackFilterDomain: return t.domain();
    }
    // Reached by a value without a case above. The switch has no default, so a compiler with
    // switch warnings on can point out a forgotten enumerator.
    return QString();
  };
  def.description = [](K k, const AppLocalizations& t) -> std::optional<QString> {
    if (k == K::enable) return t.statusDesc();
    if (k == K::listenRoutingMark) return t.listenRoutingMarkDesc();
    if (k == K::respectRules) return t.respectRulesDesc();
    return std::nullopt;
  };
  // Sections follow the declaration order of the enum, tested from the last section back to the
  // first. A key declared at or after fakeIpRange but before defaultNameserver fails the first two
  // tests and lands in Fake-IP. Moving an enumerator can therefore move its row to another
  // section, and a new key has to be declared inside the range it belongs to.
  def.sectionOf = [](K k, const AppLocalizations& t) -> QString {
    const int i = int(k);
    if (i >= int(K::fallbackFilterGeoip)) return t.fallbackFilter();
    if (i >= int(K::defaultNameserver)) return QStringLiteral("Nameserver");
    if (i >= int(K::fakeIpRange)) return QStringLiteral("Fake-IP");
    return t.options();
  };
  def.fieldOf = [](K k) -> OverrideFieldPtr<Dns> {
    // Wraps a text getter of AppLocalizations so that it is called when the description is needed,
    // not when the field is made.
    auto desc = [](QString (AppLocalizations::*m)() const) -> LabelOf {
      return [m](const AppLocalizations& t) { return (t.*m)(); };
    };
    switch (k) {
      case K::enable: return toggle(&Dns::enable);
      // An empty address is accepted here, since optionalValidator skips the check for empty text;
      // other text goes to validateListenAddress.
      case K::listen: return text(&Dns::listen, 255, optionalValidator(validateListenAddress));
      // Without explicit bounds number() allows 0 to 2147483647 and ten characters, which is the
      // length of that maximum.
      case K::listenRoutingMark: return number(&Dns::listenRoutingMark);
      case K::useHosts: return toggle(&Dns::useHosts);
      case K::useSystemHosts: return toggle(&Dns::useSystemHosts);
      case K::ipv6: return toggle(&Dns::ipv6);
      case K::ipv6Timeout: return number(&Dns::ipv6Timeout);
      case K::respectRules: return toggle(&Dns::respectRules);
      case K::preferH3: return toggle(&Dns::preferH3);
      // The braces give the structured binding its own scope; without them the later case labels
      // would jump past its initialization, which C++ rejects.
      case K::cacheAlgorithm: {
        auto [r, w] = member(&Dns::cacheAlgorithm);
        return std::make_shared<OptionsOverrideField<Dns, DnsCacheAlgorithm>>(
            r, w, std::vector<DnsCacheAlgorithm>{DnsCacheAlgorithm::lru, DnsCacheAlgorithm::arc},
            [](const DnsCacheAlgorithm& v) { return wireNameQ(v); });
      }
      case K::cacheMaxSize: return number(&Dns::cacheMaxSize);
      case K::enhancedMode: {
        auto [r, w] = member(&Dns::enhancedMode);
        // The vector sets which modes can be chosen and in what order. DnsMode::hosts has a label
        // in customDnsModeLabel but is not offered here.
        return std::make_shared<OptionsOverrideField<Dns, DnsMode>>(
            r, w, std::vector<DnsMode>{DnsMode::normal, DnsMode::fakeIp, DnsMode::redirHost}, [](const DnsMode& v) {
              return customDnsModeLabel(v);
            });
      }
      // Both ranges may be left empty; otherwise the text has to pass validateCidr within 64
      // characters.
      case K::fakeIpRange: return text(&Dns::fakeIpRange, 64, optionalValidator(validateCidr));
      case K::fakeIpRange6: return text(&Dns::fakeIpRange6, 64, optionalValidator(validateCidr));
      // The length limit applies to one item, not to the whole list, and the empty braces mean
      // that items have no validator.
      case K::fakeIpFilter: return list(&Dns::fakeIpFilter, 512, {}, desc(&AppLocalizations::fakeipFilterDesc));
      case K::fakeIpFilterMode: {
        auto [r, w] = member(&Dns::fakeIpFilterMode);
        return std::make_shared<OptionsOverrideField<Dns, FakeIpFilterMode>>(
            r, w, std::vector<FakeIpFilterMode>{FakeIpFilterMode::blacklist, FakeIpFilterMode::whitelist, FakeIpFilterMode::rule},
            [](const FakeIpFilterMode& v) { return wireNameQ(v); });
      }
      case K::fakeIpTtl: return number(&Dns::fakeIpTtl);
      case K::defaultNameserver: return list(&Dns::defaultNameserver, 2048, {}, desc(&AppLocalizations::defaultNameserverDesc));
      case K::nameserverPolicy: return policy(&Dns::nameserverPolicy, desc(&AppLocalizations::nameserverPolicyDesc));
      case K::nameserver: return list(&Dns::nameserver, 2048, {}, desc(&AppLocalizations::nameserverDesc));
      case K::fallback: return list(&Dns::fallback, 2048, {}, desc(&AppLocalizations::fallbackDesc));
      case K::fallbackLazyQuery: return toggle(&Dns::fallbackLazyQuery);
      case K::proxyServerNameserver:
        return list(&Dns::proxyServerNameserver, 2048, {}, desc(&AppLocalizations::proxyServerNameserverDesc));
      case K::proxyServerNameserverPolicy:
        return policy(&Dns::proxyServerNameserverPolicy, desc(&AppLocalizations::proxyServerNameserverPolicyDesc));
      case K::directNameserver: return list(&Dns::directNameserver, 2048, {}, desc(&AppLocalizations::directNameserverDesc));
      case K::directNameserverFollowPolicy: return toggle(&Dns::directNameserverFollowPolicy);
      // The filter's settings sit one level down, in Dns::fallbackFilter, where a pointer to a
      // member of Dns cannot reach. These cases therefore use accessors that go through the nested
      // struct instead of member().
      case K::fallbackFilterGeoip: return fallbackFilter<Dns>(&FallbackFilter::geoip);
      case K::fallbackFilterGeoipCode:
        return std::make_shared<TextOverrideField<Dns>>([](const Dns& d) { return d.fallbackFilter.geoipCode; },
                                                        [](Dns d, const QString& v) {
                                                          d.fallbackFilter.geoipCode = v;
                                                          return d;
                                                        },
                                                        16);
      // The three list settings of the filter differ in member, item length, validator and
      // description, so those are chosen by key and one field is built from them.
      case K::fallbackFilterGeosite:
      case K::fallbackFilterIpcidr:
      case K::fallbackFilterDomain: {
        QStringList FallbackFilter::*field = k == K::fallbackFilterGeosite  ? &FallbackFilter::geosite
                                             : k == K::fallbackFilterIpcidr ? &FallbackFilter::ipcidr
                                                                            : &FallbackFilter::domain;
        // For example, fallbackFilterIpcidr gets 64 characters and the CIDR check,
        // fallbackFilterGeosite gets 128 and no check, and fallbackFilterDomain falls through both
        // tests to 512.
        const int max = k == K::fallbackFilterGeosite ? 128 : k == K::fallbackFilterIpcidr ? 64 : 512;
        // A default-constructed Validator is an empty function, the same value list() passes on
        // when no validator is given.
        Validator validator = k == K::fallbackFilterIpcidr ? optionalValidator(validateCidr) : Validator();
        LabelOf d = k == K::fallbackFilterGeosite  ? desc(&AppLocalizations::fallbackFilterGeositeDesc)
                    : k == K::fallbackFilterIpcidr ? desc(&AppLocalizations::fallbackFilterIpcidrDesc)
                                                   : desc(&AppLocalizations::fallbackFilterDomainDesc);
        // The member pointer is captured by value because the accessors outlive this call.
        return std::make_shared<ListOverrideField<Dns>>([field](const Dns& m) { return m.fallbackFilter.*field; },
                                                        [field](Dns m, const QStringList& v) {
                                                          m.fallbackFilter.*field = v;
                                                          return m;
                                                        },
                                                        max, validator, d);
      }
    }
    // Keeps the function from returning a null field for a key without a case.
    return toggle(&Dns::enable);
  };
  def.schema = EditorSchema::dns;
  // Inside the lambda the name means the free function, chosen by the Dns argument, not the spec's
  // own member of the same name.
  def.overrideYaml = [](const Dns& d, const KeySet<K>& keys) { return overrideYaml(d, keys); };
  def.applyOverrideYaml = [](const Dns& d, const QString& text) {
    // The edited text yields both the set of overridden keys and the model, and they are returned
    // together so that neither is stored without the other.
    const DnsYamlEdit edit = applyOverrideYaml(d, text);
    return Pair{edit.keys, edit.dns};
  };
  return def;
}

// These strings are fixed option names and are not translated.
QString customDnsModeLabel(DnsMode mode) {
  switch (mode) {
    case DnsMode::normal: return QStringLiteral("normal");
    case DnsMode::fakeIp: return QStringLiteral("fake-ip");
    case DnsMode::redirHost: return QStringLiteral("redir-host");
    case DnsMode::hosts: return QStringLiteral("hosts");
  }
  return QString();
}

}  // namespace veldra
