/*
 * Assembles what a custom profile's editor checks names against: a snapshot of groups, proxies,
 * dialers and provider names, and the lists of providers the profile refers to. The snapshot
 * exists only once its sources have loaded, and the validity lookups are yes/no selections on it.
 * The referenced lists do not wait: they are built from whatever has arrived. Lists and snapshot
 * are compared by value, since each run builds them afresh.
 */
#include "state/providers/custom_profile_providers.h"

#include <QSet>

#include "base/text_form.h"
#include "models/references.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/providers/core_params.h"

namespace veldra::state {

namespace {

template <typename T>
std::optional<T> lastValueOf(const AsyncValue<T>& value) {
  return value.valueOrNull();
}

// Keeps the order of first appearance. The caller owns `seen` and passes the same set with the
// same list, so duplicates are caught across calls as well: {a, b} followed by {b, c} leaves a, b,
// c.
void appendOnce(QStringList& out, QSet<QString>& seen, const QStringList& names) {
  for (const auto& n : names) {
    if (seen.contains(n)) continue;
    seen.insert(n);
    out << n;
  }
}

// A yes/no selection of the snapshot: true while there is none.
std::unique_ptr<Provider<bool>> snapshotLookup(QString name, ProfileNameKey key,
                                               bool (*answer)(const CustomProfileData&, const QString&)) {
  return std::make_unique<Provider<bool>>(std::move(name), Lifespan::autoDispose, [key, answer](Ref& ref) {
    // Selects the answer and not the snapshot, so an edit that leaves this name's validity
    // unchanged does not rebuild the watcher.
    return ref.watch(select(customProfileDataProvider(key.profileId),
                            [name = key.name, answer](const std::optional<CustomProfileData>& data) {
                              // Tested before the name, so nothing, not even an absent name,
                              // counts as invalid while the profile is still loading.
                              if (!data) return true;
                              if (!name) return false;
                              return answer(*data, *name);
                            }));
  });
}

}  // namespace

QString ProfileNameKey::toString() const {
  // Profile 7 with the name Auto reads "7, Auto". An absent name and one spelled "null" give the
  // same text, so it does not tell keys apart.
  return QString::number(profileId) + QStringLiteral(", ") + (name ? *name : QStringLiteral("null"));
}

std::size_t qHash(const ProfileNameKey& key, std::size_t seed) {
  // An absent name contributes 0. The + 1 keeps a name whose own hash is 0 distinct from that,
  // since it then contributes 1.
  return ::qHash(key.profileId, seed) ^ (key.name ? ::qHash(*key.name, seed) * 31u + 1u : 0u);
}

const Family<ProviderKind, Provider<QStringList>> appProviderNamesProvider(
    "appProviderNamesProvider", [](QString name, const ProviderKind& kind) {
      return std::make_unique<Provider<QStringList>>(
          std::move(name), Lifespan::autoDispose,
          [kind](Ref& ref) -> QStringList {
            if (kind == ProviderKind::proxy) {
              QStringList labels;
              // No duplicate check is needed here: the labels are the keys of a map, so each
              // occurs once.
              for (const auto& [label, id] : ref.watch(profileProvidersProvider)) labels << label;
              return labels;
            }
            QStringList labels;
            QSet<QString> seen;
            // A list that has not loaded gives the same empty result as a list without entries, so
            // a reader that must tell them apart has to watch the loading state itself, as the
            // snapshot below does.
            const auto list = ref.watch(clashProvidersProvider).valueOrNull();
            if (list) {
              for (const auto& p : *list) appendOnce(labels, seen, {p.label});
            }
            return labels;
          },
          Equality::value);
    });

const Family<qint64, Provider<std::optional<CustomProfileData>>> customProfileDataProvider(
    "customProfileDataProvider", [](QString name, const qint64& id) {
      return std::make_unique<Provider<std::optional<CustomProfileData>>>(
          std::move(name), Lifespan::autoDispose,
          [id](Ref& ref) -> std::optional<CustomProfileData> {
            // Selecting the bare value drops the loading state around it, so a state change that
            // leaves the groups equal does not rebuild the snapshot.
            const auto groups = ref.watch(select(proxyGroupsProvider(id), lastValueOf<ProxyGroupList>));
            const auto pool = ref.watch(customProxiesProvider).valueOrNull();
            const auto dials = ref.watch(proxyDialersProvider(id)).valueOrNull();
            const bool ruleProvidersLoaded = ref.watch(
                select(clashProvidersProvider, [](const AsyncValue<ClashProviderList>& v) { return v.hasValue(); }));
            const QStringList proxyProviders = ref.watch(appProviderNamesProvider(ProviderKind::proxy));
            const QStringList ruleProviders = ref.watch(appProviderNamesProvider(ProviderKind::rule));
            // This return comes after the watches above, so each source is already a dependency
            // and whichever loads last reruns the provider. Returning earlier would leave later
            // sources unwatched in that run.
            if (!groups || !pool || !dials || !ruleProvidersLoaded) return std::nullopt;
            CustomProfileData data;
            data.proxyGroups = *groups;
            data.proxyProviders = proxyProviders;
            data.ruleProviders = ruleProviders;
            data.ruleTargets = CustomProfileData::ruleTargetsFor(*groups);
            for (const auto& proxy : *pool) {
              data.proxies << proxy.name();
              // The dialers are stored by proxy id but the snapshot keys them by name. A proxy
              // without a dialer gets no entry, and a dialer whose proxy is not in the pool is
              // dropped.
              const auto target = dials->constFind(proxy.id);
              if (target != dials->constEnd()) data.dialers.insert(proxy.name(), *target);
            }
            return data;
          },
          Equality::value);
    });

const Family<qint64, Provider<CustomReferencedProviders>> customReferencedProvidersProvider(
    "customReferencedProvidersProvider", [](QString name, const qint64& id) {
      return std::make_unique<Provider<CustomReferencedProviders>>(
          std::move(name), Lifespan::autoDispose,
          [id](Ref& ref) {
            CustomReferencedProviders out;
            QSet<QString> seenProxy;
            // Groups that are not loaded contribute nothing, so the result can be partial until
            // both collections are there.
            if (const auto groups = ref.watch(proxyGroupsProvider(id)).valueOrNull()) {
              for (const auto& g : *groups) {
                if (g.use) appendOnce(out.proxy, seenProxy, *g.use);
              }
            }
            QSet<QString> seenRule;
            if (const auto rules = ref.watch(profileRulesProvider(id)).valueOrNull()) {
              for (const auto& r : *rules) appendOnce(out.rule, seenRule, ruleSetsOf(r));
            }
            const auto overrideSets = ref.watch(select(profileProvider(id), [](const std::optional<Profile>& p) {
              return p ? overridesRuleSets(p->overrides) : QStringList{};
            }));
            // Shares seenRule with the rules, so a set named by both a rule and an override
            // appears once, at the rule's place; sets only the overrides name follow at the end.
            appendOnce(out.rule, seenRule, overrideSets);
            return out;
          },
          Equality::value);
    });

const Family<ProfileNameKey, Provider<bool>> customProfileTargetIsValidProvider(
    "customProfileTargetIsValidProvider", [](QString name, const ProfileNameKey& key) {
      return snapshotLookup(std::move(name), key, &isRuleLineTarget);
    });

const Family<ProfileNameKey, Provider<bool>> customProfileProxyProviderIsValidProvider(
    "customProfileProxyProviderIsValidProvider", [](QString name, const ProfileNameKey& key) {
      // The lookup takes a plain function pointer, so this lambda must not capture; it gets the
      // snapshot and the name as arguments instead.
      return snapshotLookup(std::move(name), key, [](const CustomProfileData& data, const QString& n) {
        return data.proxyProviders.contains(n);
      });
    });

const Family<ProfileNameKey, Provider<bool>> customProfileRuleProviderIsValidProvider(
    "customProfileRuleProviderIsValidProvider", [](QString name, const ProfileNameKey& key) {
      return snapshotLookup(std::move(name), key, [](const CustomProfileData& data, const QString& n) {
        return data.ruleProviders.contains(n);
      });
    });

}  // namespace veldra::state
