#pragma once
// Content the user keeps that comes from addresses (override scripts, icon sets, rule
// providers) refreshed with its progress visible in the updating keys, the core's own geo
// updates followed the same way, and the sweep of marks the core left behind.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "enum/geo_resource.h"
#include "models/clash_provider.h"
#include "models/icon_set.h"
#include "models/script.h"
#include "state/container/provider.h"

namespace veldra::actions {

class ResourcesAction : public Notifier<bool> {
 public:
  bool build() override { return false; }
  // Refreshes every due icon set, script and rule provider, one after another.
  QCoro::Task<void> autoUpdate();
  QCoro::Task<ClashProvider> updateRuleProvider(ClashProvider provider);
  QCoro::Task<Script> updateScript(Script script);
  QCoro::Task<IconSet> updateIconSet(IconSet set);
  bool busy() const { return busy_; }

 private:
  Container& container() { return ref().container(); }
  bool busy_ = false;
};

// A downloaded script whose text differs from the one the user last accepted.
struct ScriptChange {
  Script script;
  QString previous;
  QString next;
};
// Asks the user; true takes the new text. Without an answer the accepted text stays.
using ConfirmScriptChange = std::function<QCoro::Task<bool>(ScriptChange)>;

class ScriptsAction : public Notifier<bool> {
 public:
  bool build() override { return false; }
  // Downloads the script's text (https only) and stores it; a changed text of a script that
  // already has one is taken only on the user's yes, else the stored script comes back.
  QCoro::Task<Script> updateScript(Script script);
  void putScript(const Script& script);
  // Filled by the screens.
  void setConfirmChange(ConfirmScriptChange confirm) { confirm_ = std::move(confirm); }

 private:
  Container& container() { return ref().container(); }
  ActionEnv& env() { return *container().read(actionEnvProvider); }
  QCoro::Task<Script> downloadAndPut(Script script);
  ConfirmScriptChange confirm_;
};

class IconSetsAction : public Notifier<bool> {
 public:
  bool build() override { return false; }
  // Downloads and stores the set; an edit made meanwhile survives (see the source).
  QCoro::Task<IconSet> sync(IconSet set);
  // The icons saved groups used, most recently used first; forgetting one by its URL.
  QCoro::Task<QStringList> recentIconUrls();
  QCoro::Task<void> forgetRecentIcon(QString url);

 private:
  Container& container() { return ref().container(); }
  QCoro::Task<std::optional<IconSet>> stored(qint64 id);
};

class GeoResourceAction : public Notifier<bool> {
 public:
  bool build() override;
  // One geo-update event of the core; an unknown type fails with "Invalid geo resource".
  void handleCoreUpdate(const QString& type, bool updating, bool skipped = false,
                        const std::optional<QString>& error = std::nullopt);
  bool hasToken(GeoResource resource) const { return tokens_.count(resource) > 0; }

 private:
  std::map<GeoResource, qint64> tokens_;
};

// Discards core-scoped updating keys that stayed on for 180 s (sweeps every 30 s).
class UpdatingAction : public Notifier<bool> {
 public:
  bool build() override;
  bool sweeping() const { return timer_.has_value(); }

 private:
  void onKeys(const QSet<QString>& keys);
  void sweep();
  void arm();
  Clock& clock();
  QHash<QString, Millis> ages_;
  std::optional<TimerHandle> timer_;
  Lifetime lifetime_;  // last: its watches end first
};

extern const NotifierProvider<ResourcesAction> resourcesActionProvider;
extern const NotifierProvider<ScriptsAction> scriptsActionProvider;
extern const NotifierProvider<IconSetsAction> iconSetsActionProvider;
extern const NotifierProvider<GeoResourceAction> geoResourceActionProvider;
extern const NotifierProvider<UpdatingAction> updatingActionProvider;

}  // namespace veldra::actions
