#pragma once
// IP quality per address: from the database while a stored lookup is younger than the
// maximum age, else looked up; a failed lookup is remembered for the cooldown.

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "enum/ip_quality_level.h"
#include "models/network_probe.h"
#include "net/ip_quality_lookup.h"
#include "state/container/provider.h"

namespace veldra::state {

// The lookup the cache falls back to: the shared request client and the public sources.
using IpQualityLookup = std::function<QCoro::Task<IpQuality>(QString ip, CancelToken cancel)>;
extern const Provider<std::shared_ptr<const IpQualityLookup>> ipQualityLookupProvider;

extern const Provider<std::chrono::seconds> ipQualityMaxAgeProvider;
extern const Provider<std::chrono::seconds> ipQualityFailureCooldownProvider;
extern const Family<QString, AsyncProvider<IpQuality>> ipQualityProvider;

IpQualityLevel ipQualityLevel(const IpQuality& quality);

}  // namespace veldra::state
