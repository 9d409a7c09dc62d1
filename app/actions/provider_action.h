#pragma once
// The application's own rule-set providers: their cached and compiled files in the rules
// folder, the core's compilation of them, and when a change must reach the running core
// (a reload of one provider or a re-application of the current profile).

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "base/exceptions.h"
#include "enum/provider_kind.h"
#include "models/clash_provider.h"
#include "models/core_messages.h"
#include "models/profile.h"
#include "state/container/provider.h"

namespace veldra::actions {

// A download address that is not https: user content is never fetched over plain http.
class InsecureAddressException : public MessageException {
 public:
  using MessageException::MessageException;
};

// Fails with InsecureAddressException unless `url` is an https address.
void requireHttpsAddress(const QString& url);

struct PutProviderOptions {
  std::optional<QByteArray> content;
  std::optional<ClashProvider> previous;
  bool refresh = false;
};

class ClashProvidersAction : public Notifier<bool> {
 public:
  bool build() override { return false; }

  // Makes the file the core reads ready before a setup uses the provider; never fails (the
  // provider comes back as given). This is what the setup's rule-provider hook calls.
  QCoro::Task<ClashProvider> prepare(ClashProvider provider);
  QCoro::Task<ClashProvider> putProvider(ClashProvider provider, PutProviderOptions options = {});
  // True when a fresh download changed nothing (the caller then reloads it in the core).
  QCoro::Task<bool> syncRemote(ClashProvider provider);
  QCoro::Task<std::optional<ClashProvider>> remoteProviderOf(ExternalProvider provider);
  QCoro::Task<QList<Profile>> profilesReferencing(ProviderKind kind, QString label);
  // Not awaited by its callers.
  void applyIfReferenced(ProviderKind kind, QSet<QString> labels, bool force);

 private:
  Container& container() { return ref().container(); }
  ActionEnv& env() { return *container().read(actionEnvProvider); }
  QCoro::Task<std::optional<ClashProvider>> stored(qint64 id);
  QCoro::Task<std::vector<ClashProvider>> allStored();
  QCoro::Task<ClashProvider> compile(ClashProvider provider, bool download);
  QCoro::Task<ClashProvider> compileContent(ClashProvider provider, QByteArray content);
  QCoro::Task<bool> isReferenced(qint64 profileId, ProviderKind kind, QSet<QString> labels);
  QCoro::Task<void> applyIf(ProviderKind kind, QSet<QString> labels, bool force, LifeWatch alive);
  QCoro::Task<void> reloadIfReferenced(ClashProvider provider, LifeWatch alive);
  QCoro::Task<void> writeRecord(ClashProvider provider);
  void clearCache(ClashProvider provider);

  Lifetime lifetime_;  // last: its watches end first
};

extern const NotifierProvider<ClashProvidersAction> clashProvidersActionProvider;

}  // namespace veldra::actions
