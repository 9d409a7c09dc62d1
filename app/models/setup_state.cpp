/*
 * Supplies the out-of-line parts of the two set-up input records: their text forms, equality,
 * defaulted special members and the fallback MITM merger. The text forms reduce long lists to
 * counts, while equality looks at the full contents, so two states that print alike may still be
 * unequal. A newly built MakeRealProfileState holds the shared fallback merger until another is
 * assigned, and that pointer takes part in its comparison.
 */
#include "models/setup_state.h"

#include "base/exceptions.h"
#include "base/text_form.h"

namespace veldra {

namespace {

// Passes the host names through and refuses a non-empty module list with an exception, so modules
// are not dropped unnoticed. It has no data members, so one const instance can serve several
// threads.
class HostnamesOnlyMerger final : public MitmModuleMerger {
 public:
  Result merge(const QStringList& hostnames, const QList<MitmModuleSource>& modules) const override {
    if (!modules.isEmpty()) throw AppException(QStringLiteral("No MITM module reader is available"));
    Result r;
    r.rules.hostname = hostnames;
    return r;
  }
};

QString sizeText(qsizetype n) { return QStringLiteral("[%1 items]").arg(n); }

QString maskedCredentials(const QStringList& entries) {
  QStringList out;
  // Keeps the part before the first colon and replaces the rest, so "user:pa:ss" becomes
  // "user:***" even when the password itself contains a colon.
  for (const auto& e : entries) out << e.section(QLatin1Char(':'), 0, 0) + QStringLiteral(":***");
  return toText(out);
}

}  // namespace

std::shared_ptr<const MitmModuleMerger> hostnamesOnlyMitmMerger() {
  // Built on the first call, which C++ makes thread-safe for a local static, so states may be
  // default-constructed on several threads at once.
  static const auto merger = std::make_shared<const HostnamesOnlyMerger>();
  return merger;
}

QString MitmModuleSource::toString() const {
  QStringList names;
  // The map iterates in key order, so the names come out sorted, whatever order they were added
  // in.
  for (const auto& [name, value] : argumentValues) names << name;
  return TextForm("MitmModuleSource")
      .field("text", QStringLiteral("[%1 characters]").arg(text.size()))
      .field("argumentValues", names)
      .field("resources", sizeText(static_cast<qsizetype>(resources.size())))
      .str();
}

QString SetupState::toString() const {
  QStringList dialers;
  // Gives entries such as "7 -> name", in ascending id order.
  for (const auto& [id, name] : proxyDialers) dialers << QString::number(id) + QStringLiteral(" -> ") + name;
  return TextForm("SetupState")
      .field("profileId", profileId)
      .field("profileLastUpdateDate", profileLastUpdateDate)
      .field("profileType", profileType)
      .field("extendType", extendType)
      .field("rules", sizeText(rules.size()))
      .field("proxyGroups", sizeText(proxyGroups.size()))
      .field("addedRules", sizeText(addedRules.size()))
      .field("script", script)
      .field("overrides", overrides)
      .field("clashProviders", sizeText(clashProviders.size()))
      .field("profileProviders", profileProviders)
      .field("appProxies", sizeText(appProxies.size()))
      .field("proxyDialers", dialers)
      .field("matchTarget", matchTarget)
      .field("mitmModules", sizeText(mitmModules.size()))
      .str();
}

// Written out by hand because the three Json members go through jsonDeepEquals. A field added to
// the struct must be added here too, or states that differ only in that field will compare equal.
bool MakeRealProfileState::operator==(const MakeRealProfileState& o) const {
  return profilesPath == o.profilesPath && profileId == o.profileId && jsonDeepEquals(rawConfig, o.rawConfig) &&
         realPatchConfig == o.realPatchConfig && overrides == o.overrides &&
         bypassPrivateRoute == o.bypassPrivateRoute && keepEmptyDnsOverrides == o.keepEmptyDnsOverrides &&
         defaultDirectDns == o.defaultDirectDns && appendSystemDns == o.appendSystemDns &&
         proxyGroups == o.proxyGroups && rules == o.rules && addedRules == o.addedRules &&
         defaultUA == o.defaultUA && authentication == o.authentication &&
         jsonDeepEquals(injectedProxyProviders, o.injectedProxyProviders) &&
         jsonDeepEquals(injectedRuleProviders, o.injectedRuleProviders) && matchTarget == o.matchTarget &&
         safeMode == o.safeMode && mitmModules == o.mitmModules && mitmMerger == o.mitmMerger;
}

// mitmMerger has no entry in this text, so states that differ only in their merger print the same.
QString MakeRealProfileState::toString() const {
  return TextForm("MakeRealProfileState")
      .field("profilesPath", profilesPath)
      .field("profileId", profileId)
      .field("rawConfig", sizeText(static_cast<qsizetype>(rawConfig.size())))
      .field("realPatchConfig", realPatchConfig)
      .field("overrides", overrides)
      .field("bypassPrivateRoute", bypassPrivateRoute)
      .field("keepEmptyDnsOverrides", keepEmptyDnsOverrides)
      .field("defaultDirectDns", defaultDirectDns)
      .field("appendSystemDns", appendSystemDns)
      .field("proxyGroups", sizeText(proxyGroups.size()))
      .field("rules", sizeText(rules.size()))
      .field("addedRules", sizeText(addedRules.size()))
      .field("defaultUA", defaultUA)
      .field("authentication", maskedCredentials(authentication))
      .field("injectedProxyProviders", sizeText(static_cast<qsizetype>(injectedProxyProviders.size())))
      .field("injectedRuleProviders", sizeText(static_cast<qsizetype>(injectedRuleProviders.size())))
      .field("matchTarget", matchTarget)
      .field("safeMode", safeMode)
      .field("mitmModules", sizeText(mitmModules.size()))
      .str();
}

SetupState::SetupState() = default;
SetupState::SetupState(const SetupState&) = default;
SetupState::SetupState(SetupState&&) noexcept = default;
SetupState& SetupState::operator=(const SetupState&) = default;
SetupState& SetupState::operator=(SetupState&&) noexcept = default;
SetupState::~SetupState() = default;
// Being defaulted, this covers new members without an edit here, unlike the comparison of
// MakeRealProfileState above.
bool SetupState::operator==(const SetupState&) const = default;

// Runs the in-class initialisers, so the three Json members start as empty objects rather than
// null, and the merger pointer is set.
MakeRealProfileState::MakeRealProfileState() = default;
MakeRealProfileState::MakeRealProfileState(const MakeRealProfileState&) = default;
// Moving empties the source's shared pointer, so a moved-from state has no merger until one is
// assigned again.
MakeRealProfileState::MakeRealProfileState(MakeRealProfileState&&) noexcept = default;
MakeRealProfileState& MakeRealProfileState::operator=(const MakeRealProfileState&) = default;
MakeRealProfileState& MakeRealProfileState::operator=(MakeRealProfileState&&) noexcept = default;
MakeRealProfileState::~MakeRealProfileState() = default;

}  // namespace veldra
