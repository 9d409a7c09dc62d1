#pragma once
// The configuration counts the profile card and its detail sheet share. Apart from the
// cards' header so that screens showing a card do not parse the state layer's start-up holder.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "state/global_state.h"

namespace veldra {

class AppPath;
class LocalConfigEncryption;
namespace state {
class Container;
}
struct ExternalProvider;

struct ProfileStats {
  qint64 groups = 0, providers = 0, proxies = 0, rules = 0;
  bool operator==(const ProfileStats&) const = default;
};
ProfileStats profileStatsOf(const state::AppliedCounts& counts, const QList<ExternalProvider>& providers);

// Counts of YAML bytes (a document that is not a map counts as empty).
state::AppliedCounts countConfig(const QByteArray& bytes);
// The counts of the last setup, else the file-count cache when its digest is current.
std::optional<state::AppliedCounts> cachedConfigCounts();
// Cached counts, else the sealed "config.yaml" opened and counted off the UI thread (none
// when it is over the size limit). Throws when the file cannot be read, opened or parsed.
// The file and its key are those of the container's folders and sealing.
QCoro::Task<std::optional<state::AppliedCounts>> loadConfigCounts(AppPath& paths, LocalConfigEncryption& encryption);
QCoro::Task<std::optional<state::AppliedCounts>> countConfigFile(QString path, LocalConfigEncryption* encryption = nullptr);

// Keeps a host's counts: cached at once, else loaded; reloaded when the core's groups change.
// Only the latest load may write.
class ConfigCountsWatch {
 public:
  ConfigCountsWatch(state::Container& container, std::function<void()> changed);
  ~ConfigCountsWatch();
  const std::optional<state::AppliedCounts>& counts() const { return counts_; }
  bool failed() const { return failed_; }
  int generation() const { return generation_; }
  void reload();

 private:
  std::function<void()> changed_;
  AppPath* paths_;
  LocalConfigEncryption* encryption_;
  std::optional<state::AppliedCounts> counts_;
  bool failed_ = false;
  int generation_ = 0;
  bool constructing_ = false;
  Lifetime lifetime_;
};

}  // namespace veldra
