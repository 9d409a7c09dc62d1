// A custom profile's own DNS, NTP, sniffer and TUN settings, as sections of the override
// framework over the profile's overrides.
#include "views/profiles/custom_overrides.h"

#include "components/input_validators.h"
#include "models/section_yaml.h"
#include "orvia_ui/navigation/page_push.h"
#include "pages/edit_views.h"
#include "views/config/override_view.h"
#include "views/profiles/custom_sections.h"

namespace veldra {

namespace {

template <typename K, typename M>
OverrideTarget<K, M> profileTarget(qint64 profileId, std::function<OverridePair<K, M>(const ProfileOverrides&)> reader,
                                   std::function<ProfileOverrides(ProfileOverrides, const OverridePair<K, M>&)> writer) {
  OverrideTarget<K, M> t;
  t.kind = OverrideTarget<K, M>::Kind::profile;
  t.profileId = profileId;
  t.profileReader = std::move(reader);
  t.profileWriter = std::move(writer);
  return t;
}

using Validator = std::function<std::optional<QString>(const QString&, const AppLocalizations&)>;
Validator optionalValidator(std::optional<QString> (*check)(const std::optional<QString>&, const AppLocalizations&)) {
  return [check](const QString& text, const AppLocalizations& l) -> std::optional<QString> {
    if (text.isEmpty()) return std::nullopt;
    return check(text, l);
  };
}

// Generic field makers: the reader and writer address one member of the model.
template <typename M, typename V>
auto member(V M::*field) {
  return std::make_pair([field](const M& m) { return m.*field; }, [field](M m, const V& v) {
    m.*field = v;
    return m;
  });
}

template <typename M>
OverrideFieldPtr<M> toggle(bool M::*field) {
  auto [r, w] = member(field);
  return std::make_shared<ToggleOverrideField<M>>(r, w);
}
template <typename M>
OverrideFieldPtr<M> number(qint64 M::*field, qint64 min = 0, qint64 max = 2147483647, int maxLength = 10) {
  auto [r, w] = member(field);
  return std::make_shared<NumberOverrideField<M>>(r, w, min, max, maxLength);
}
template <typename M>
OverrideFieldPtr<M> text(QString M::*field, int maxLength, Validator validator = {}) {
  auto [r, w] = member(field);
  return std::make_shared<TextOverrideField<M>>(r, w, maxLength, std::move(validator));
}
template <typename M>
OverrideFieldPtr<M> list(QStringList M::*field, int itemMaxLength, Validator validator = {}, LabelOf description = {}) {
  auto [r, w] = member(field);
  return std::make_shared<ListOverrideField<M>>(r, w, itemMaxLength, std::move(validator), std::move(description));
}

// A policy map (pattern → servers) edited on the map editor page.
template <typename M>
class PolicyOverrideField : public ValueOverrideField<M, StringMap> {
 public:
  PolicyOverrideField(typename ValueOverrideField<M, StringMap>::Reader reader,
                      typename ValueOverrideField<M, StringMap>::Writer writer, LabelOf description)
      : ValueOverrideField<M, StringMap>(std::move(reader), std::move(writer)), description_(std::move(description)) {}
  QWidget* build(state::Container& c, ModelAccess<M> access, RemoveButtonBuilder remove, LabelOf label) const override {
    auto self = std::make_shared<const PolicyOverrideField>(*this);
    state::Container* container = &c;
    return this->bound(c, access, [self, container, access, remove, label](const StringMap& map) -> QWidget* {
      const AppLocalizations t;
      const QString title = label(t);
      const QString subtitle = map.entries().empty() ? t.none() : t.itemsCount(qint64(map.entries().size()));
      QList<QPair<QString, QString>> pairs;
      for (const auto& [k, v] : map.entries()) pairs.push_back({k, v});
      LabelOf description = self->description_;
      auto* row = ListItem::open(
          ListItemParts{.title = title, .subtitle = subtitle, .leading = remove ? remove() : nullptr},
          [container, title, description, pairs, self, access](QWidget* parent) -> QWidget* {
            return MapEditView(*container, title, description ? std::optional<QString>(description(AppLocalizations())) : std::nullopt,
                               pairs,
                               [self, access](const QList<QPair<QString, QString>>& edited) {
                                 StringMap next;
                                 for (const auto& [k, v] : edited) next.insert(k, v);
                                 const StringMap current = self->reader()(access.read());
                                 if (sameEntries(current, next)) return;
                                 self->write(access, next, next.entries().empty());
                               },
                               {}, parent);
          });
      return row;
    });
  }
  // Same entries, whatever their order.
  static bool sameEntries(const StringMap& a, const StringMap& b) {
    if (a.entries().size() != b.entries().size()) return false;
    for (const auto& [k, v] : a.entries()) {
      bool found = false;
      for (const auto& [k2, v2] : b.entries())
        if (k2 == k) found = v2 == v;
      if (!found) return false;
    }
    return true;
  }

 private:
  LabelOf description_;
};

template <typename M>
OverrideFieldPtr<M> policy(StringMap M::*field, LabelOf description) {
  auto [r, w] = member(field);
  return std::make_shared<PolicyOverrideField<M>>(r, w, std::move(description));
}

template <typename M>
OverrideFieldPtr<M> fallbackFilter(bool FallbackFilter::*field) {
  return std::make_shared<ToggleOverrideField<M>>([field](const Dns& d) { return d.fallbackFilter.*field; },
                                                  [field](Dns d, const bool& v) {
                                                    d.fallbackFilter.*field = v;
                                                    return d;
                                                  });
}

LabelOf fixed(const char* text) {
  const QString s = QString::fromUtf8(text);
  return [s](const AppLocalizations&) { return s; };
}

// ---- DNS ----

OverrideSpec<DnsOverrideKey, Dns> dnsSpec(qint64 profileId) {
  using K = DnsOverrideKey;
  using Pair = OverridePair<K, Dns>;
  OverrideSpec<K, Dns> def;
  def.target = profileTarget<K, Dns>(
      profileId, [](const ProfileOverrides& o) { return Pair{o.dnsOverrideKeys, o.dns}; },
      [](ProfileOverrides o, const Pair& p) {
        o.dnsOverrideKeys = p.keys;
        o.dns = p.model;
        return o;
      });
  def.title = fixed("DNS");
  def.illustration = NullStatusIllustration::dns;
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
    return QString();
  };
  def.description = [](K k, const AppLocalizations& t) -> std::optional<QString> {
    if (k == K::enable) return t.statusDesc();
    if (k == K::listenRoutingMark) return t.listenRoutingMarkDesc();
    if (k == K::respectRules) return t.respectRulesDesc();
    return std::nullopt;
  };
  def.sectionOf = [](K k, const AppLocalizations& t) -> QString {
    const int i = int(k);
    if (i >= int(K::fallbackFilterGeoip)) return t.fallbackFilter();
    if (i >= int(K::defaultNameserver)) return QStringLiteral("Nameserver");
    if (i >= int(K::fakeIpRange)) return QStringLiteral("Fake-IP");
    return t.options();
  };
  def.fieldOf = [](K k) -> OverrideFieldPtr<Dns> {
    auto desc = [](QString (AppLocalizations::*m)() const) -> LabelOf {
      return [m](const AppLocalizations& t) { return (t.*m)(); };
    };
    switch (k) {
      case K::enable: return toggle(&Dns::enable);
      case K::listen: return text(&Dns::listen, 255, optionalValidator(validateListenAddress));
      case K::listenRoutingMark: return number(&Dns::listenRoutingMark);
      case K::useHosts: return toggle(&Dns::useHosts);
      case K::useSystemHosts: return toggle(&Dns::useSystemHosts);
      case K::ipv6: return toggle(&Dns::ipv6);
      case K::ipv6Timeout: return number(&Dns::ipv6Timeout);
      case K::respectRules: return toggle(&Dns::respectRules);
      case K::preferH3: return toggle(&Dns::preferH3);
      case K::cacheAlgorithm: {
        auto [r, w] = member(&Dns::cacheAlgorithm);
        return std::make_shared<OptionsOverrideField<Dns, DnsCacheAlgorithm>>(
            r, w, std::vector<DnsCacheAlgorithm>{DnsCacheAlgorithm::lru, DnsCacheAlgorithm::arc},
            [](const DnsCacheAlgorithm& v) { return wireNameQ(v); });
      }
      case K::cacheMaxSize: return number(&Dns::cacheMaxSize);
      case K::enhancedMode: {
        auto [r, w] = member(&Dns::enhancedMode);
        return std::make_shared<OptionsOverrideField<Dns, DnsMode>>(
            r, w, std::vector<DnsMode>{DnsMode::normal, DnsMode::fakeIp, DnsMode::redirHost}, [](const DnsMode& v) {
              return customDnsModeLabel(v);
            });
      }
      case K::fakeIpRange: return text(&Dns::fakeIpRange, 64, optionalValidator(validateCidr));
      case K::fakeIpRange6: return text(&Dns::fakeIpRange6, 64, optionalValidator(validateCidr));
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
      case K::fallbackFilterGeoip: return fallbackFilter<Dns>(&FallbackFilter::geoip);
      case K::fallbackFilterGeoipCode:
        return std::make_shared<TextOverrideField<Dns>>([](const Dns& d) { return d.fallbackFilter.geoipCode; },
                                                        [](Dns d, const QString& v) {
                                                          d.fallbackFilter.geoipCode = v;
                                                          return d;
                                                        },
                                                        16);
      case K::fallbackFilterGeosite:
      case K::fallbackFilterIpcidr:
      case K::fallbackFilterDomain: {
        QStringList FallbackFilter::*field = k == K::fallbackFilterGeosite  ? &FallbackFilter::geosite
                                             : k == K::fallbackFilterIpcidr ? &FallbackFilter::ipcidr
                                                                            : &FallbackFilter::domain;
        const int max = k == K::fallbackFilterGeosite ? 128 : k == K::fallbackFilterIpcidr ? 64 : 512;
        Validator validator = k == K::fallbackFilterIpcidr ? optionalValidator(validateCidr) : Validator();
        LabelOf d = k == K::fallbackFilterGeosite  ? desc(&AppLocalizations::fallbackFilterGeositeDesc)
                    : k == K::fallbackFilterIpcidr ? desc(&AppLocalizations::fallbackFilterIpcidrDesc)
                                                   : desc(&AppLocalizations::fallbackFilterDomainDesc);
        return std::make_shared<ListOverrideField<Dns>>([field](const Dns& m) { return m.fallbackFilter.*field; },
                                                        [field](Dns m, const QStringList& v) {
                                                          m.fallbackFilter.*field = v;
                                                          return m;
                                                        },
                                                        max, validator, d);
      }
    }
    return toggle(&Dns::enable);
  };
  def.schema = EditorSchema::dns;
  def.overrideYaml = [](const Dns& d, const KeySet<K>& keys) { return overrideYaml(d, keys); };
  def.applyOverrideYaml = [](const Dns& d, const QString& text) {
    const DnsYamlEdit edit = applyOverrideYaml(d, text);
    return Pair{edit.keys, edit.dns};
  };
  return def;
}

// ---- NTP ----

OverrideSpec<NtpOverrideKey, Ntp> ntpSpec(qint64 profileId) {
  using K = NtpOverrideKey;
  using Pair = OverridePair<K, Ntp>;
  OverrideSpec<K, Ntp> def;
  def.target = profileTarget<K, Ntp>(
      profileId, [](const ProfileOverrides& o) { return Pair{o.ntpOverrideKeys, o.ntp}; },
      [](ProfileOverrides o, const Pair& p) {
        o.ntpOverrideKeys = p.keys;
        o.ntp = p.model;
        return o;
      });
  def.title = fixed("NTP");
  def.illustration = NullStatusIllustration::ntp;
  def.values = {K::enable, K::server, K::port, K::interval, K::dialerProxy, K::writeToSystem};
  def.defaults = Ntp{};
  def.label = [](K k, const AppLocalizations& t) -> QString {
    switch (k) {
      case K::enable: return t.status();
      case K::server: return t.server();
      case K::port: return t.port();
      case K::interval: return t.ntpInterval();
      case K::dialerProxy: return t.dialerProxy();
      case K::writeToSystem: return t.writeToSystem();
    }
    return QString();
  };
  def.description = [](K k, const AppLocalizations& t) -> std::optional<QString> {
    if (k == K::writeToSystem) return t.writeToSystemDesc();
    return std::nullopt;
  };
  def.fieldOf = [](K k) -> OverrideFieldPtr<Ntp> {
    switch (k) {
      case K::enable: return toggle(&Ntp::enable);
      case K::server: return text(&Ntp::server, 512, optionalValidator(validateHost));
      case K::port: return number(&Ntp::port, 1, 65535, 5);
      case K::interval: return number(&Ntp::interval, 1, 2147483647, 10);
      case K::dialerProxy: return text(&Ntp::dialerProxy, 64);
      case K::writeToSystem: return toggle(&Ntp::writeToSystem);
    }
    return toggle(&Ntp::enable);
  };
  def.schema = EditorSchema::ntp;
  def.overrideYaml = [](const Ntp& n, const KeySet<K>& keys) { return overrideYaml(n, keys); };
  def.applyOverrideYaml = [](const Ntp& n, const QString& text) {
    const NtpYamlEdit edit = applyOverrideYaml(n, text);
    return Pair{edit.keys, edit.ntp};
  };
  return def;
}

// ---- TUN ----

OverrideSpec<TunOverrideKey, ProfileTun> tunSpec(qint64 profileId) {
  using K = TunOverrideKey;
  using Pair = OverridePair<K, ProfileTun>;
  OverrideSpec<K, ProfileTun> def;
  def.target = profileTarget<K, ProfileTun>(
      profileId, [](const ProfileOverrides& o) { return Pair{o.tunOverrideKeys, o.tun}; },
      [](ProfileOverrides o, const Pair& p) {
        o.tunOverrideKeys = p.keys;
        o.tun = p.model;
        return o;
      });
  def.target.description = [](const AppLocalizations& t) { return t.profileTunSettingsDesc(); };
  def.title = [](const AppLocalizations& t) { return t.tun(); };
  def.illustration = NullStatusIllustration::tun;
  def.values = {K::mtu,       K::congestionController, K::strictRoute, K::routeAddress, K::routeExcludeAddress,
                K::dnsHijack, K::udpTimeout,           K::disableIcmpForwarding};
  def.defaults = ProfileTun{};
  def.label = [](K k, const AppLocalizations& t) -> QString {
    switch (k) {
      case K::mtu: return QStringLiteral("MTU");
      case K::congestionController: return t.congestionController();
      case K::strictRoute: return t.strictRoute();
      case K::routeAddress: return t.routeAddress();
      case K::routeExcludeAddress: return t.routeExcludeAddress();
      case K::dnsHijack: return t.dnsHijacking();
      case K::udpTimeout: return t.udpTimeout();
      case K::disableIcmpForwarding: return t.disableIcmpForwarding();
      default: return wireNameQ(k);
    }
  };
  def.description = [](K k, const AppLocalizations& t) -> std::optional<QString> {
    switch (k) {
      case K::congestionController: return t.congestionControllerDesc();
      case K::strictRoute: return t.strictRouteDesc();
      case K::dnsHijack: return t.dnsHijackDesc();
      case K::udpTimeout: return t.udpTimeoutDesc();
      case K::disableIcmpForwarding: return t.disableIcmpForwardingDesc();
      default: return std::nullopt;
    }
  };
  def.fieldOf = [](K k) -> OverrideFieldPtr<ProfileTun> {
    switch (k) {
      case K::mtu: return number(&ProfileTun::mtu, 1280, 65535, 10);
      case K::congestionController: {
        auto [r, w] = member(&ProfileTun::congestionController);
        return std::make_shared<OptionsOverrideField<ProfileTun, QString>>(
            r, w, std::vector<QString>{QStringLiteral("cubic"), QStringLiteral("reno"), QStringLiteral("bbr"), QStringLiteral("bbr3")},
            [](const QString& v) { return v; });
      }
      case K::strictRoute: return toggle(&ProfileTun::strictRoute);
      case K::routeAddress: return list(&ProfileTun::routeAddress, 64, optionalValidator(validateCidr));
      case K::routeExcludeAddress: return list(&ProfileTun::routeExcludeAddress, 64, optionalValidator(validateCidr));
      case K::dnsHijack: return list(&ProfileTun::dnsHijack, 255);
      case K::udpTimeout: return number(&ProfileTun::udpTimeout, 1, 2147483647, 10);
      case K::disableIcmpForwarding: return toggle(&ProfileTun::disableIcmpForwarding);
      default: return toggle(&ProfileTun::gso);
    }
  };
  return def;
}

}  // namespace

QString customDnsModeLabel(DnsMode mode) {
  switch (mode) {
    case DnsMode::normal: return QStringLiteral("normal");
    case DnsMode::fakeIp: return QStringLiteral("fake-ip");
    case DnsMode::redirHost: return QStringLiteral("redir-host");
    case DnsMode::hosts: return QStringLiteral("hosts");
  }
  return QString();
}

QWidget* makeCustomDnsView(state::Container& container, qint64 profileId, QWidget* parent) {
  auto* view = new OverrideView<DnsOverrideKey, Dns>(container, dnsSpec(profileId), parent);
  view->setObjectName(QStringLiteral("customDnsView"));
  return view;
}

QWidget* makeCustomNtpView(state::Container& container, qint64 profileId, QWidget* parent) {
  auto* view = new OverrideView<NtpOverrideKey, Ntp>(container, ntpSpec(profileId), parent);
  view->setObjectName(QStringLiteral("customNtpView"));
  return view;
}

QWidget* makeCustomTunView(state::Container& container, qint64 profileId, QWidget* parent) {
  auto* view = new OverrideView<TunOverrideKey, ProfileTun>(container, tunSpec(profileId), parent);
  view->setObjectName(QStringLiteral("customTunView"));
  return view;
}

}  // namespace veldra
