#pragma once
// What the custom-profile editor watches: the validation snapshot, the provider names that
// exist and that the profile refers to, yes/no lookups for form fields, the profile's issues
// (checked in a worker when the profile is large) and the item each editor sheet edits.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "base/latest_compute.h"
#include "compile/custom_validation.h"
#include "enum/provider_kind.h"
#include "models/clash_config.h"
#include "models/provider_options.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "state/container/provider.h"

namespace veldra::state {

// A profile id and a name (or none): the key of the validity lookups.
struct ProfileNameKey {
  qint64 profileId = 0;
  std::optional<QString> name;
  bool operator==(const ProfileNameKey&) const = default;
  QString toString() const;
};
std::size_t qHash(const ProfileNameKey& key, std::size_t seed = 0);

struct CustomReferencedProviders {
  QStringList proxy;
  QStringList rule;
  bool operator==(const CustomReferencedProviders&) const = default;
};

extern const Family<qint64, Provider<std::optional<CustomProfileData>>> customProfileDataProvider;
extern const Family<ProviderKind, Provider<QStringList>> appProviderNamesProvider;
extern const Family<qint64, Provider<CustomReferencedProviders>> customReferencedProvidersProvider;
extern const Family<ProfileNameKey, Provider<bool>> customProfileTargetIsValidProvider;
extern const Family<ProfileNameKey, Provider<bool>> customProfileProxyProviderIsValidProvider;
extern const Family<ProfileNameKey, Provider<bool>> customProfileRuleProviderIsValidProvider;

// The background check of one custom profile, kept across the rebuilds of its issues: one
// check runs at a time, a request that comes meanwhile waits for it, and only the answer to
// the newest request is handed on.
class CustomProfileCheck {
 public:
  using Compute = std::function<CustomProfileIssues(const CustomCheckRequest&)>;
  explicit CustomProfileCheck(Compute compute = collectIssues);
  void run(CustomCheckRequest request, std::function<void(CustomProfileIssues)> deliver);
  // Nothing asked so far is handed on.
  void cancel();

 private:
  std::function<void(CustomProfileIssues)> deliver_;
  LatestCompute<CustomCheckRequest, CustomProfileIssues> latest_;
};

extern const Family<qint64, Provider<std::shared_ptr<CustomProfileCheck>>> customProfileCheckProvider;

// The issues of one custom profile: computed at once for small profiles, in a background
// worker for large ones (the previous issues stay on view until the newest check answers).
class CustomProfileIssuesState : public Notifier<CustomProfileIssues> {
 public:
  explicit CustomProfileIssuesState(qint64 profileId) : profileId_(profileId) {}
  CustomProfileIssues build() override;
  bool updateShouldNotify(const CustomProfileIssues& a, const CustomProfileIssues& b) const override {
    return !(a == b);
  }
  qint64 profileId() const { return profileId_; }

 protected:
  void afterBuild() override;

 private:
  qint64 profileId_;
  std::shared_ptr<CustomProfileCheck> check_;
  std::optional<CustomCheckRequest> backgroundRequest_;
  Lifetime lifetime_;  // last: its watches end first
};

extern const Family<qint64, NotifierProvider<CustomProfileIssuesState>> customProfileIssuesProvider;

// Editor-scoped values: no value of their own; each sheet overrides the one it edits.
template <typename T>
class ScopedEditorValue : public Notifier<T> {
 public:
  explicit ScopedEditorValue(QString providerName) : providerName_(std::move(providerName)) {}
  T build() override;
  bool updateShouldNotify(const T& a, const T& b) const override { return !(a == b); }

 private:
  QString providerName_;
};

class ProxyGroupProvider : public ScopedEditorValue<ProxyGroup> {
 public:
  ProxyGroupProvider() : ScopedEditorValue(QStringLiteral("proxyGroupProvider")) {}
};
class ProxyProviderOptionsProvider : public ScopedEditorValue<ProxyProviderOptions> {
 public:
  ProxyProviderOptionsProvider() : ScopedEditorValue(QStringLiteral("proxyProviderOptionsProvider")) {}
};
class RuleProvider : public ScopedEditorValue<Rule> {
 public:
  RuleProvider() : ScopedEditorValue(QStringLiteral("ruleProvider")) {}
};

extern const NotifierProvider<ProxyGroupProvider> proxyGroupProvider;
extern const NotifierProvider<ProxyProviderOptionsProvider> proxyProviderOptionsProvider;
extern const NotifierProvider<RuleProvider> ruleProvider;

}  // namespace veldra::state
