#pragma once
// The database read behind the setup state, kept apart from its provider: the coroutines over
// every DAO cost more to compile than the rest of the setup inputs.
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/profile.h"
#include "models/profile_overrides.h"
#include "models/setup_state.h"

namespace veldra {
class Database;
}

namespace veldra::state {

// What one read depended on besides the database's rows.
struct SetupReadKey {
  std::optional<qint64> id;
  std::optional<Profile> profile;
  ProfileOverrides overrides;
  OrderedMap<qint64> labels;
  bool operator==(const SetupReadKey&) const = default;
};

struct SetupStateCache;
std::shared_ptr<SetupStateCache> newSetupStateCache();

// The setup state for those inputs; the kept read while nothing it read from was written since.
QCoro::Task<SetupState> readSetupStateCached(std::shared_ptr<SetupStateCache> cache, Database* db, SetupReadKey key);

}  // namespace veldra::state
