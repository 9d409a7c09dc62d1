#pragma once
// The inputs of the two heavy computations that turn stored data into what the core needs:
// a profile's set-up (compared with the last applied one to decide whether to set up again)
// and the profile compilation handed whole to a worker.

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

#include "base/json.h"
#include "enum/extend_type.h"
#include "enum/profile_type.h"
#include "models/clash_provider.h"
#include "models/custom_proxy.h"
#include "models/mitm.h"
#include "models/patch_clash_config.h"
#include "models/profile_overrides.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "models/script.h"
#include "models/settings_json.h"

namespace veldra {

// One MITM module to merge: its text with the user's argument values and its resources.
struct MitmModuleSource {
  QString text;
  std::map<QString, QString> argumentValues;
  std::map<QString, QString> resources;
  bool operator==(const MitmModuleSource&) const = default;
  // Argument values may be tokens: only their names are shown.
  QString toString() const;
};

// Parses MITM modules and merges them with the patch's host names. The module reader lives
// with the traffic inspection code; compilation only needs this.
class MitmModuleMerger {
 public:
  struct Result {
    MitmRules rules;
    QStringList ruleLines;
  };
  virtual ~MitmModuleMerger() = default;
  // Called in the worker; must not touch shared state.
  virtual Result merge(const QStringList& hostnames, const QList<MitmModuleSource>& modules) const = 0;
};

// The merger used when no module reader is installed: host names only; modules fail.
// One shared instance, so default states compare equal.
std::shared_ptr<const MitmModuleMerger> hostnamesOnlyMitmMerger();

struct SetupState {
  std::optional<qint64> profileId;
  std::optional<qint64> profileLastUpdateDate;  // ms since the epoch
  ProfileType profileType = ProfileType::file;
  ExtendType extendType = ExtendType::standard;
  QList<Rule> rules;
  QList<ProxyGroup> proxyGroups;
  QList<Rule> addedRules;
  std::optional<Script> script;
  ProfileOverrides overrides;
  QList<ClashProvider> clashProviders;
  OrderedMap<qint64> profileProviders;  // real label -> profile id; equal by entries
  QList<CustomProxy> appProxies;
  std::map<qint64, QString> proxyDialers;  // proxy id -> dialer proxy name
  std::optional<QString> matchTarget;
  QList<MitmModuleSource> mitmModules;

  // Out of line: inlined, copies, moves and comparisons were KBs of code in every user.
  SetupState();
  SetupState(const SetupState&);
  SetupState(SetupState&&) noexcept;
  SetupState& operator=(const SetupState&);
  SetupState& operator=(SetupState&&) noexcept;
  ~SetupState();
  bool operator==(const SetupState&) const;
  QString toString() const;
};

struct MakeRealProfileState {
  QString profilesPath;
  qint64 profileId = 0;
  Json rawConfig = Json::object();
  PatchClashConfig realPatchConfig;
  ProfileOverrides overrides;
  bool bypassPrivateRoute = false;
  bool keepEmptyDnsOverrides = false;
  bool defaultDirectDns = false;
  bool appendSystemDns = false;
  QList<ProxyGroup> proxyGroups;
  QList<Rule> rules;
  QList<Rule> addedRules;
  QString defaultUA;
  QStringList authentication;  // "user:password"
  Json injectedProxyProviders = Json::object();
  Json injectedRuleProviders = Json::object();
  std::optional<QString> matchTarget;
  bool safeMode = false;
  QList<MitmModuleSource> mitmModules;
  std::shared_ptr<const MitmModuleMerger> mitmMerger = hostnamesOnlyMitmMerger();

  // Out of line: inlined, copies, moves and comparisons were KBs of code in every user.
  MakeRealProfileState();
  MakeRealProfileState(const MakeRealProfileState&);
  MakeRealProfileState(MakeRealProfileState&&) noexcept;
  MakeRealProfileState& operator=(const MakeRealProfileState&);
  MakeRealProfileState& operator=(MakeRealProfileState&&) noexcept;
  ~MakeRealProfileState();
  // Mappings compare by entries whatever their key order; the merger by identity.
  bool operator==(const MakeRealProfileState& other) const;
  // The configuration and providers may hold credentials: only their sizes are shown.
  QString toString() const;
};

}  // namespace veldra
