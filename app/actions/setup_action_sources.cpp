// What may really run (the effective patch) and where a profile's configuration comes from:
// the application's own proxies, the core's reading of the profile file, or the profile's
// script; then the compilation in a worker.

#include <QCryptographicHash>

#include "actions/setup_action.h"
#include "base/app_path.h"
#include "base/common_print.h"
#include "base/script_hook.h"
#include "compile/custom_loops.h"
#include "core/core_controller.h"
#include "models/references.h"
#include "models/rule.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/group_views.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "state/providers/setup_inputs.h"

namespace veldra::actions {

using state::GlobalState;

PatchClashConfig SetupAction::effectivePatchConfig(const PatchClashConfig& patch) {
  Container& c = container();
  PatchClashConfig out = patch;
  // Safe mode returns early, so the fields not named here, such as the process mode and the update
  // interval, keep the values of the patch.
  if (c.read(state::safeModeProvider)) {
    out.tun.enable = false;
    out.externalController = ExternalControllerStatus::close;
    out.geoAutoUpdate = false;
    return out;
  }
  // The wish for tun is not enough: it also needs the authorized state, and any other state yields
  // a configuration without tun while the stored setting stays on.
  out.tun.enable = patch.tun.enable && c.read(state::authorizedTunEnableProvider) == TunAuthorizationState::authorized;
  // An empty secret closes the external controller, whatever status the patch asks for.
  if (patch.secret.isEmpty()) out.externalController = ExternalControllerStatus::close;
  // The core never receives off from here outside safe mode; it becomes strict, and other modes
  // pass through.
  if (patch.findProcessMode == FindProcessMode::off) out.findProcessMode = FindProcessMode::strict;
  out.geoAutoUpdate = true;
  out.geoUpdateInterval = 720;
  return out;
}

SetupParams SetupAction::setupParams() {
  Container& c = container();
  SetupParams params;
  params.selectedMap = c.read(state::selectedMapProvider);
  params.options = c.read(state::coreOptionsProvider);
  return params;
}

// The same parameters without the selection, so a change of selected proxies alone makes no
// difference between two results.
SetupParams SetupAction::appliedParams() {
  SetupParams params = setupParams();
  params.selectedMap.clear();
  return params;
}

// Does not check that the current profile is really missing; the caller must know that before
// calling, since the current id is overwritten with the first profile's. With no id or an empty
// list nothing changes.
std::optional<Profile> SetupAction::recoverMissingProfile() {
  Container& c = container();
  const std::optional<qint64> id = c.read(state::currentProfileIdProvider);
  const auto profiles = c.read(state::profilesProvider);
  if (!id || profiles.isEmpty()) return std::nullopt;
  const Profile first = profiles.first();
  logWarning("profile " + QString::number(*id) + " is missing, falling back to " + QString::number(first.id));
  c.notifier(state::currentProfileIdProvider).setState(first.id);
  return first;
}

// Gathers the raw configuration from one of three sources, adds the providers it refers to and
// compiles the whole. A result with a base holds only the part to be joined to that base later by
// buildProfile(); one without a base is complete.
QCoro::Task<SetupBuildResult> SetupAction::getProfile(PatchClashConfig patch, SetupState setup) {
  if (!setup.profileId) co_return SetupBuildResult{};
  const qint64 profileId = *setup.profileId;
  Container& c = container();
  ActionEnv& e = env();
  const QString ua = GlobalState::instance().ua();
  const NetworkProps network = c.read(state::networkSettingProvider);

  const bool custom = setup.profileType == ProfileType::custom;
  std::optional<QString> scriptText;
  // Custom profiles ignore a script even when one is set, and an empty script text counts as no
  // script.
  if (!custom && setup.extendType == ExtendType::script && setup.script) {
    scriptText = co_await setup.script->content(*e.paths);
  }
  const bool usesScript = scriptText && !scriptText->isEmpty();

  std::optional<std::pair<ProfileBase, QString>> base;
  // A base is asked for only when the configuration is used as it stands. A script needs the full
  // text to work on, and a custom profile does not read the file at all. If no base comes back,
  // readConfig() below supplies the text.
  if (!custom && !usesScript) base = co_await e.controller->getProfileBase(profileId);

  Json raw = Json::object();
  if (custom) {
    QMap<qint64, QString> dialers;
    for (const auto& [id, target] : setup.proxyDialers) dialers.insert(id, target);
    Json proxies = Json::array();
    // The payload is a local list, so its entries are moved into the array, which is reserved
    // first to avoid regrowth.
    QList<Json> payload = appProxiesPayload(setup.appProxies, dialers, setup.proxyGroups);
    proxies.get_ref<Json::array_t&>().reserve(std::size_t(payload.size()));
    for (Json& p : payload) proxies.push_back(std::move(p));
    raw["proxies"] = std::move(proxies);
  } else if (base) {
    raw = base->first.config;
  } else {
    raw = co_await e.controller->readConfig(profileId);
  }
  const QList<ProxyGroup> groups = custom ? setup.proxyGroups : QList<ProxyGroup>{};
  const QList<Rule> rules = custom ? setup.rules : QList<Rule>{};
  // The script runs before the compilation, so patch, overrides and added rules are applied on top
  // of what it returns.
  if (usesScript) raw = co_await handleEvaluate(*scriptText, raw);

  const InjectedProviders injected = co_await resolveInjectedProviders(setup, groups, rules);

  std::optional<QString> matchTarget = setup.matchTarget;
  // A target that is set and not blank wins. With a base and a target of two spaces, the trimmed
  // text is empty and the target of the base's match rules is used; without a base the setup's
  // value passes unchanged.
  if (base && !(setup.matchTarget && !setup.matchTarget->trimmed().isEmpty())) {
    matchTarget = lastMatchTarget(base->first.matchRules);
  }

  MakeRealProfileState input;
  input.profilesPath = co_await e.paths->profilesPath();
  input.profileId = profileId;
  input.rawConfig = std::move(raw);
  input.realPatchConfig = patch;
  input.overrides = setup.overrides;
  input.bypassPrivateRoute = network.bypassPrivateRoute;
  // Set for profiles of every type but custom, whereas defaultDirectDns below is limited to those
  // loaded from a URL.
  input.keepEmptyDnsOverrides = !custom;
  input.defaultDirectDns = setup.profileType == ProfileType::url;
  input.appendSystemDns = network.appendSystemDns;
  input.proxyGroups = groups;
  input.rules = rules;
  input.addedRules = setup.addedRules;
  input.defaultUA = ua;
  input.authentication = network.authentication.credentials();
  input.injectedProxyProviders = injected.proxies;
  input.injectedRuleProviders = injected.rules;
  input.matchTarget = matchTarget;
  input.safeMode = c.read(state::safeModeProvider);
  input.mitmModules = setup.mitmModules;
  input.mitmMerger = e.mitmMerger;
  MakeRealProfileResult compiled = co_await makeRealProfileTask(std::move(input));

  SetupBuildResult result;
  // Still readable here, because the constant injected was copied into the input and not moved.
  result.usedProviders = !injected.proxies.empty() || !injected.rules.empty();
  if (!base) {
    result.counts = compiled.counts;
    result.md5 = compiled.md5;
    result.yaml = std::move(compiled.yaml);
    co_return result;
  }
  const ProfileBase& b = base->first;
  // The base's own string travels with the compiled text, as buildProfile() takes the two as a
  // pair.
  result.base = SetupBase{base->second, QString::fromUtf8(compiled.yaml)};
  // The digest of the base enters the hash, so a changed profile file gives a new value even when
  // the compiled part is the same.
  result.md5 = QString::fromLatin1(
      QCryptographicHash::hash((compiled.md5 + b.digest).toUtf8(), QCryptographicHash::Md5).toHex());
  // The compiled part counts only its own entries: 300 proxies in the base and 2 compiled ones
  // give 302.
  result.counts = ConfigCounts{b.proxyGroups + compiled.counts.groups, b.proxies + compiled.counts.proxies,
                               b.rules + compiled.counts.rules};
  result.yaml = std::move(compiled.yaml);
  co_return result;
}

// Collects the names in use first, then builds definitions for those alone. A provider that no
// group or rule names is neither prepared nor written into the configuration.
QCoro::Task<InjectedProviders> SetupAction::resolveInjectedProviders(SetupState setup, QList<ProxyGroup> groups,
                                                                     QList<Rule> rules) {
  // Read through const: the lists share the setup state's data, and a non-const loop
  // would copy every rule first.
  QSet<QString> usedProxies;
  for (const auto& g : std::as_const(groups)) {
    for (const auto& name : g.use.value_or(QStringList{})) usedProxies.insert(name);
  }
  QSet<QString> usedRuleSets;
  for (const auto& r : std::as_const(rules)) {
    for (const auto& name : ruleSetsOf(r)) usedRuleSets.insert(name);
  }
  // Rule sets named by the overrides count only for custom profiles.
  if (setup.profileType == ProfileType::custom) {
    for (const auto& name : overridesRuleSets(setup.overrides)) usedRuleSets.insert(name);
  }
  InjectedProviders out;
  if (usedProxies.isEmpty() && usedRuleSets.isEmpty()) co_return out;
  ActionEnv& e = env();
  for (const auto& [name, id] : setup.profileProviders) {
    if (!usedProxies.contains(name)) continue;
    Json definition = Json::object();
    definition["type"] = "file";
    definition["path"] = co_await e.paths->getProfilePath(QString::number(id));
    if (const ProxyProviderOptions* options = setup.overrides.proxyProviders.find(name)) {
      const Json extra = options->definition();
      // Options are laid over the defaults, so a key of the same name replaces the type or path
      // set above.
      for (auto it = extra.begin(); it != extra.end(); ++it) definition[it.key()] = it.value();
    }
    out.proxies[name.toStdString()] = std::move(definition);
  }
  for (const auto& provider : setup.clashProviders) {
    if (!usedRuleSets.contains(provider.label)) continue;
    // From here on the prepared provider is used instead of the listed one, since its form decides
    // between the compiled and the plain path.
    const ClashProvider ready = co_await hooks().prepareRuleProvider(provider);
    const QString path = ready.isCompiled() ? co_await ready.compiledPath(*e.paths) : co_await ready.path(*e.paths);
    out.rules[ready.label.toStdString()] = ready.definition(path);
  }
  co_return out;
}

// Builds the full text for a profile without running it. Failures are reported and end in an empty
// string, so callers must treat an empty text as no result.
QCoro::Task<QString> SetupAction::getProfileWithId(std::optional<qint64> profileId) {
  try {
    SetupState setup = co_await readSetupState(profileId);
    const PatchClashConfig patch = container().read(state::patchClashConfigProvider);
    SetupBuildResult result = co_await getProfile(patch, std::move(setup));
    // Without a base the text is already complete; otherwise the controller joins base and
    // compiled part.
    if (!result.base) co_return QString::fromUtf8(result.yaml);
    co_return co_await env().controller->buildProfile(*result.base);
  } catch (...) {
    GlobalState::instance().report(std::current_exception(), std::nullopt, true);
  }
  co_return QString();
}

}  // namespace veldra::actions
