// A custom profile's own NTP settings, as a section of the override framework over the
// profile's overrides (TUN: custom_tun.cpp).
#include "models/section_yaml.h"
#include "views/profiles/custom_override_fields.h"
#include "views/profiles/custom_sections.h"

namespace veldra {

using namespace customoverride;

namespace {

// ---- NTP ----

OverrideSpec<NtpOverrideKey, Ntp> ntpSpec(qint64 profileId) {
  using K = NtpOverrideKey;
  using Pair = OverridePair<K, Ntp>;
  OverrideSpec<K, Ntp> def;
  // The writer replaces the NTP keys and model in its copy and leaves the profile's other
  // overrides alone.
  def.target = profileTarget<K, Ntp>(
      profileId, [](const ProfileOverrides& o) { return Pair{o.ntpOverrideKeys, o.ntp}; },
      [](ProfileOverrides o, const Pair& p) {
        o.ntpOverrideKeys = p.keys;
        o.ntp = p.model;
        return o;
      });
  // Runs after the target is assigned, because it reads the profile id from it and stores the
  // callbacks in it.
  showProfileIssues(def.target, &CustomProfileIssues::ntp);
  def.title = fixed("NTP");
  def.illustration = NullStatusIllustration::ntp;
  // The order is written out here, unlike the DNS section, which takes it from the enum's name
  // table. A new key has to be added to this list as well as to the two switches.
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
      // Empty text passes without a check; anything else has to satisfy validateHost.
      case K::server: return text(&Ntp::server, 512, optionalValidator(validateHost));
      // Ports start at 1, and five characters are enough for 65535.
      case K::port: return number(&Ntp::port, 1, 65535, 5);
      // The minimum of 1 replaces number()'s default of 0, so an interval of zero is out of range.
      case K::interval: return number(&Ntp::interval, 1, 2147483647, 10);
      case K::dialerProxy: return text(&Ntp::dialerProxy, 64);
      case K::writeToSystem: return toggle(&Ntp::writeToSystem);
    }
    // A key without a case still gets a usable field, never a null one.
    return toggle(&Ntp::enable);
  };
  def.schema = EditorSchema::ntp;
  def.overrideYaml = [](const Ntp& n, const KeySet<K>& keys) { return overrideYaml(n, keys); };
  def.applyOverrideYaml = [](const Ntp& n, const QString& text) {
    // Parsing gives the overridden keys along with the model, and both go back as one pair.
    const NtpYamlEdit edit = applyOverrideYaml(n, text);
    return Pair{edit.keys, edit.ntp};
  };
  return def;
}

}  // namespace

QWidget* makeCustomNtpView(state::Container& container, qint64 profileId, QWidget* parent) {
  auto* view = new OverrideView<NtpOverrideKey, Ntp>(container, ntpSpec(profileId), parent);
  view->setObjectName(QStringLiteral("customNtpView"));
  return view;
}

}  // namespace veldra
