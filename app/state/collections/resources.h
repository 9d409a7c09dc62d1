#pragma once
// Stored resources as observable state, each over its database query and edited
// optimistically: scripts, icon sets, MITM modules, rule providers and the pool of custom
// proxies. The resources' own files are written by the actions that call these.

#include <QList>

#include "models/clash_provider.h"
#include "models/custom_proxy.h"
#include "models/icon_set.h"
#include "models/mitm_module.h"
#include "models/script.h"
#include "state/collections/optimistic_stream.h"

namespace veldra::state {

using ScriptList = QList<Script>;
using IconSetList = QList<IconSet>;
using MitmModuleList = QList<MitmModule>;
using ClashProviderList = QList<ClashProvider>;
using CustomProxyList = QList<CustomProxy>;

class Scripts : public OptimisticCollection<ScriptList> {
 public:
  // Replaces the script with its id in place, or appends it; its order stays its own.
  void put(const Script& script);
  // Nothing happens for an id that is not in the list.
  void del(qint64 id);
  // Moves the script at oldIndex to newIndex and renumbers the orders that changed.
  void order(int oldIndex, int newIndex);

 protected:
  Stream<ScriptList> changes(Database* db) override;
  std::function<QCoro::Task<ScriptList>()> oneShot(Database* db) override;
};

class IconSets : public OptimisticCollection<IconSetList> {
 public:
  void put(const IconSet& iconSet);

 protected:
  Stream<IconSetList> changes(Database* db) override;
  std::function<QCoro::Task<IconSetList>()> oneShot(Database* db) override;
};

class MitmModules : public OptimisticCollection<MitmModuleList> {
 public:
  // A new module put first goes to the top and every module is renumbered in one write;
  // otherwise a new module is appended with the next order.
  void put(const MitmModule& module, bool first = false);

 protected:
  Stream<MitmModuleList> changes(Database* db) override;
  std::function<QCoro::Task<MitmModuleList>()> oneShot(Database* db) override;

 private:
  void reorder(MitmModuleList list);
};

class ClashProviders : public OptimisticCollection<ClashProviderList> {
 public:
  // A new label is carried into every custom profile's rules and overrides in the same
  // transaction as the provider row.
  void put(const ClashProvider& provider);

 protected:
  Stream<ClashProviderList> changes(Database* db) override;
  std::function<QCoro::Task<ClashProviderList>()> oneShot(Database* db) override;
};

class CustomProxies : public OptimisticCollection<CustomProxyList> {
 public:
  // Appends the proxies after the last keyed one, in the given order, in one batch.
  void putAll(const CustomProxyList& proxies);

 protected:
  Stream<CustomProxyList> changes(Database* db) override;
  std::function<QCoro::Task<CustomProxyList>()> oneShot(Database* db) override;
};

extern const NotifierProvider<Scripts> scriptsProvider;
extern const NotifierProvider<IconSets> iconSetsProvider;
extern const NotifierProvider<MitmModules> mitmModulesProvider;
extern const NotifierProvider<ClashProviders> clashProvidersProvider;
extern const NotifierProvider<CustomProxies> customProxiesProvider;

}  // namespace veldra::state
