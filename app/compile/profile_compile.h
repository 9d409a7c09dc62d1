#pragma once
// Profile compilation: a profile's configuration, the user's settings patch and the parts
// kept beside the profile laid over each other in one fixed order, written as the core's
// YAML with its MD5 digest and counts. Pure computation in a one-shot worker; the only
// side effect is moving a provider file left under its legacy name.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "models/setup_state.h"

namespace veldra {

struct ConfigCounts {
  qint64 groups = 0;
  qint64 proxies = 0;
  qint64 rules = 0;
  bool operator==(const ConfigCounts&) const = default;
};

struct MakeRealProfileResult {
  ConfigCounts counts;
  QString md5;
  // UTF-8, as it is sealed into the file; decoding 10+ MB to UTF-16 would cost more than
  // compiling it.
  QByteArray yaml;
};

// The compilation in a one-shot worker with its own copy of the input.
QCoro::Task<MakeRealProfileResult> makeRealProfileTask(MakeRealProfileState state);
// The compilation itself, on the calling thread. Throws on a configuration of an
// unexpected form (JsonError / AppException).
MakeRealProfileResult makeRealProfile(MakeRealProfileState state);
// The final mapping before it is written (the same steps as makeRealProfile). The rvalue
// form takes the state's configuration over instead of copying it.
Json compileProfileConfig(const MakeRealProfileState& state);
Json compileProfileConfig(MakeRealProfileState&& state);

// Lengths of "proxy-groups", "proxies" and "rules"; 0 when missing or not a list.
ConfigCounts configCountsOf(const Json& config);

// True when a DNS section's servers may reach a proxy (respect-rules, or a server whose
// fragment names a policy other than DIRECT).
bool dnsMayUseProxy(const Json& dns);

// The confined file of a provider: profiles/providers/<id>/<folder>/<md5 of key>.
QString providersFilePath(const QString& profilesPath, qint64 profileId, const QString& folder, const QString& key);

}  // namespace veldra
