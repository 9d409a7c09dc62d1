#pragma once
// The options a custom profile keeps for one of its proxy providers: the node filters (the
// members section's filter form) and the optional health-check, name and connection settings,
// each a removable row with an "Add setting" row for the rest. Edits the options held by the
// sheet's scoped `proxyProviderOptionsProvider`; Save stores them in the profile's overrides.
#include <QString>
#include <QWidget>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "models/profile.h"
#include "models/provider_options.h"
#include "state/container/provider.h"

namespace orvia {
class AnimatedSection;
}

namespace veldra {

class AppLocalizations;
class Scaffold;

// ---- Rules, open for tests ----

enum class ProviderOption { url, interval, timeout, lazy, expectedStatus, additionalPrefix, additionalSuffix, udp, skipCertVerify, ipVersion };
const std::vector<ProviderOption>& providerOptions();
QString providerOptionLabel(ProviderOption option, const AppLocalizations& l10n);
QString providerOptionSection(ProviderOption option, const AppLocalizations& l10n);
ProxyProviderOptions resetProviderOption(ProviderOption option, ProxyProviderOptions options);
ProxyProviderOptions clearProviderOption(ProviderOption option, ProxyProviderOptions options);
std::set<ProviderOption> shownProviderOptions(const ProxyProviderOptions& options);
// The profile with the provider's options stored (moved to the end), or removed when empty.
Profile withProviderOptions(Profile profile, const QString& name, const ProxyProviderOptions& options);

// ---- Widgets ----

class ProxyProviderOptionsView : public QWidget {
 public:
  ProxyProviderOptionsView(state::Container& scope, qint64 profileId, QString name, std::function<void()> onSave,
                           QWidget* parent = nullptr);
  ~ProxyProviderOptionsView() override;
  ProxyProviderOptions options() const;
  const std::set<ProviderOption>& shown() const { return shown_; }
  void handleAddOption(std::vector<ProviderOption> addable);
  void handleAddedOption(ProviderOption option);
  void handleRemoveOption(ProviderOption option);
  void showIpVersionOptions();
  QCoro::Task<void> handleSave();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void update(const std::function<ProxyProviderOptions(ProxyProviderOptions)>& change);
  void rebuild(bool force = false);
  QWidget* buildOption(ProviderOption option, const ProxyProviderOptions& o);
  state::Container& scope_;
  qint64 profileId_;
  QString name_;
  std::function<void()> onSave_;
  std::set<ProviderOption> shown_;
  std::optional<ProxyProviderOptions> shape_;
  std::set<ProviderOption> shapeShown_;
  Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  orvia::AnimatedSection* section_ = nullptr;
  Lifetime lifetime_;
};

// Opens the options editor of provider `name` of the profile in a nested form sheet.
void openProviderOptionsEditor(QWidget* context, state::Container& container, qint64 profileId, const QString& name);

}  // namespace veldra
