// A custom profile's own TUN settings, as a section of the override framework over the
// profile's overrides.
#include "views/profiles/custom_override_fields.h"
#include "views/profiles/custom_sections.h"

namespace veldra {

using namespace customoverride;

namespace {

// ---- TUN ----

OverrideSpec<TunOverrideKey, ProfileTun> tunSpec(qint64 profileId) {
  using K = TunOverrideKey;
  using Pair = OverridePair<K, ProfileTun>;
  OverrideSpec<K, ProfileTun> def;
  // The reader and the writer must name the same two fields. The writer works on a copy of the
  // overrides and returns it, so the profile's other sections are carried along unchanged.
  def.target = profileTarget<K, ProfileTun>(
      profileId, [](const ProfileOverrides& o) { return Pair{o.tunOverrideKeys, o.tun}; },
      [](ProfileOverrides o, const Pair& p) {
        o.tunOverrideKeys = p.keys;
        o.tun = p.model;
        return o;
      });
  // Has to follow the assignment of def.target, which replaces the whole target and would discard
  // a description set earlier.
  def.target.description = [](const AppLocalizations& t) { return t.profileTunSettingsDesc(); };
  def.title = [](const AppLocalizations& t) { return t.tun(); };
  def.illustration = NullStatusIllustration::tun;
  // The keys this section offers. A key added here also needs its own case in label and fieldOf
  // below, because the default branches would otherwise answer for it without any warning.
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
      // Keys without a translated label fall back to the text of wireNameQ.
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
      // No description is a normal result: mtu and the two route lists, for example, have only a
      // label.
      default: return std::nullopt;
    }
  };
  def.fieldOf = [](K k) -> OverrideFieldPtr<ProfileTun> {
    switch (k) {
      case K::mtu: return number(&ProfileTun::mtu, 1280, 65535, 10);
      case K::congestionController: {
        auto [r, w] = member(&ProfileTun::congestionController);
        // The listed strings are the stored values, and the last argument shows each one as it is.
        // Choosing "bbr" therefore both displays and stores "bbr", so changing a string here also
        // changes what is written to the profile.
        return std::make_shared<OptionsOverrideField<ProfileTun, QString>>(
            r, w, std::vector<QString>{QStringLiteral("cubic"), QStringLiteral("reno"), QStringLiteral("bbr"), QStringLiteral("bbr3")},
            [](const QString& v) { return v; });
      }
      case K::strictRoute: return toggle(&ProfileTun::strictRoute);
      // Both route lists take the same CIDR check and limit, so a change to one normally belongs
      // in the other. The dnsHijack list is given no validator.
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

QWidget* makeCustomTunView(state::Container& container, qint64 profileId, QWidget* parent) {
  auto* view = new OverrideView<TunOverrideKey, ProfileTun>(container, tunSpec(profileId), parent);
  view->setObjectName(QStringLiteral("customTunView"));
  return view;
}

}  // namespace veldra
