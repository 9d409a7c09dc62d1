// The custom profile's issues (checked in a worker when the profile is large) and the
// editor-scoped values: apart from the lookups, as the background check's worker and
// hand-back are a unit's worth of compile time of their own.
#include "state/providers/custom_profile_providers.h"

#include "base/exceptions.h"
#include "models/references.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/providers/current_profile.h"

namespace veldra::state {

namespace {

ProfileOverrides watchOverrides(Ref& ref, qint64 profileId) {
  return ref.watch(select(profileProvider(profileId), [](const std::optional<Profile>& p) {
    return p ? p->overrides : ProfileOverrides{};
  }));
}

}  // namespace

CustomProfileCheck::CustomProfileCheck(Compute compute)
    : latest_(std::move(compute), [this](CustomProfileIssues issues) {
        if (deliver_) deliver_(std::move(issues));
      }) {}

void CustomProfileCheck::run(CustomCheckRequest request, std::function<void(CustomProfileIssues)> deliver) {
  deliver_ = std::move(deliver);
  latest_.run(std::move(request));
}

void CustomProfileCheck::cancel() {
  deliver_ = nullptr;
  latest_.cancel();
}

const Family<qint64, Provider<std::shared_ptr<CustomProfileCheck>>> customProfileCheckProvider(
    "customProfileCheckProvider", [](QString name, const qint64&) {
      return std::make_unique<Provider<std::shared_ptr<CustomProfileCheck>>>(
          std::move(name), Lifespan::autoDispose, [](Ref&) { return std::make_shared<CustomProfileCheck>(); });
    });

CustomProfileIssues CustomProfileIssuesState::build() {
  Ref r = ref();
  // The profile's one check: a rebuild's notifier queues behind the check still running.
  check_ = r.watch(customProfileCheckProvider(profileId_));
  const auto data = r.watch(customProfileDataProvider(profileId_));
  const auto pool = r.watch(customProxiesProvider).valueOrNull();
  const auto rules = r.watch(profileRulesProvider(profileId_)).valueOrNull();
  const ProfileOverrides overrides = watchOverrides(r, profileId_);
  if (!data) return CustomProfileIssues{};

  CustomCheckRequest request;
  request.data = *data;
  const QStringList& named = data->namedProxies();
  if (pool) {
    for (const auto& proxy : *pool) {
      const QString name = proxy.name();
      if (data->dialers.contains(name) && named.contains(name)) request.dialed << proxy;
    }
  }
  if (overrides.customDnsEnabled()) request.dnsProxies = overridesDnsProxies(overrides);
  if (overrides.customNtpEnabled()) request.ntpProxy = overridesNtpProxy(overrides);
  if (rules) request.rules = *rules;

  if (groupWorkOf(*data) + request.rules.size() < kBackgroundCheckWork) return collectIssues(request);
  // Started once the state is in place, so an early answer cannot land inside the build.
  backgroundRequest_ = std::move(request);
  return previousState() ? *previousState() : CustomProfileIssues{};
}

void CustomProfileIssuesState::afterBuild() {
  if (!backgroundRequest_) return;
  auto request = std::move(*backgroundRequest_);
  backgroundRequest_.reset();
  // A rebuild or disposal cancels the answer in flight: it would be stale.
  std::weak_ptr<CustomProfileCheck> weak = check_;
  ref().onDispose([weak] {
    if (auto live = weak.lock()) live->cancel();
  });
  check_->run(std::move(request), [this, alive = lifetime_.watch()](CustomProfileIssues issues) {
    if (alive && mounted()) setState(std::move(issues));
  });
}

const Family<qint64, NotifierProvider<CustomProfileIssuesState>> customProfileIssuesProvider(
    "customProfileIssuesProvider", [](QString name, const qint64& id) {
      return std::make_unique<NotifierProvider<CustomProfileIssuesState>>(
          std::move(name), Lifespan::autoDispose, [id] { return std::make_shared<CustomProfileIssuesState>(id); });
    });

// ---------------------------------------------------------------------------------------

template <typename T>
T ScopedEditorValue<T>::build() {
  throw StateError(providerName_ + QStringLiteral(" must be overridden before it is read"));
}

template class ScopedEditorValue<ProxyGroup>;
template class ScopedEditorValue<ProxyProviderOptions>;
template class ScopedEditorValue<Rule>;

const NotifierProvider<ProxyGroupProvider> proxyGroupProvider("proxyGroupProvider", Lifespan::autoDispose);
const NotifierProvider<ProxyProviderOptionsProvider> proxyProviderOptionsProvider("proxyProviderOptionsProvider",
                                                                                  Lifespan::autoDispose);
const NotifierProvider<RuleProvider> ruleProvider("ruleProvider", Lifespan::autoDispose);

}  // namespace veldra::state
