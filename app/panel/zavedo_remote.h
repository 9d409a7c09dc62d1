#pragma once
// Remote panel configuration: small settings documents fetched from the sources named by the
// built-in configuration, merged onto it, cached in the preferences and refreshed on a timer.
// A remote document can change the servers, agents and links, never where its own sources
// are nor which certificate authorities are trusted.

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/json.h"
#include "lifetime/lifetime.h"
#include "panel/zavedo_config.h"

namespace veldra {

class PreferencesLayer;
class ZAvedoController;

inline constexpr char kZAvedoRemoteCachePrefix[] = "zavedo.bootstrap.v2.";
inline constexpr qint64 kZAvedoRemoteMaxBytes = 1048576;
inline constexpr int kZAvedoMaxRemoteSources = 8;
inline constexpr Millis kZAvedoRemoteBudget{30000};
inline constexpr Millis kZAvedoRemoteSourceLimit{12000};

// Throws ZAvedoFormatError on an invalid document.
ZAvedoConfig mergeZAvedoRemoteConfig(const ZAvedoConfig& config, const Json& document);
QString zavedoRemoteCacheKey(const ZAvedoConfig& config);
// The cached result when fresh and valid, else `config`; no network access.
ZAvedoConfig restoreZAvedoRemoteConfig(const ZAvedoConfig& config, PreferencesLayer& preferences);
// The freshest remote settings applied, else the cached result, else `config`.
QCoro::Task<ZAvedoConfig> loadZAvedoRemoteConfig(ZAvedoConfig config, PreferencesLayer& preferences);

// Runs a task every interval, never overlapping it; the task's answer is the next interval,
// none ends the refresher.
class ZAvedoRemoteRefresher {
 public:
  using Task = std::function<QCoro::Task<std::optional<Millis>>()>;
  ZAvedoRemoteRefresher(Millis interval, Task task);
  ~ZAvedoRemoteRefresher();
  ZAvedoRemoteRefresher(const ZAvedoRemoteRefresher&) = delete;
  ZAvedoRemoteRefresher& operator=(const ZAvedoRemoteRefresher&) = delete;

  void start();
  void dispose();
  Millis interval() const { return interval_; }
  bool running() const { return running_; }
  bool disposed() const { return disposed_; }

 private:
  QCoro::Task<void> tick();

  Millis interval_;
  Task task_;
  std::optional<TimerHandle> timer_;
  bool disposed_ = false;
  bool running_ = false;
  Lifetime lifetime_;
};

// Panel start: the remote configuration of `local` loaded and applied to the controller, then
// loaded again at its refresh interval while the controller serves the same panel. None when
// `local` names no sources.
QCoro::Task<std::unique_ptr<ZAvedoRemoteRefresher>> startZAvedoRemoteConfig(ZAvedoController& controller, ZAvedoConfig local,
                                                                            PreferencesLayer& preferences);

}  // namespace veldra
