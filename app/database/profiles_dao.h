#pragma once
// The profiles table: its row record, access object and conversions.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "database/database.h"
#include "database/selectable.h"
#include "enum/extend_type.h"
#include "enum/profile_type.h"
#include "models/profile.h"

namespace veldra {

struct RawProfile {
  std::int64_t id = 0;
  ProfileType type = ProfileType::file;
  QString label;
  std::optional<QString> currentGroupName;
  QString url;
  std::optional<QString> ageSecretKey;  // clear text in memory; sealed in the column
  std::optional<std::int64_t> lastUpdateDate;  // whole seconds
  ExtendType extendType = ExtendType::standard;
  std::optional<std::int64_t> scriptId;
  std::optional<QString> matchTarget;
  std::int64_t autoUpdateDurationMillis = 0;
  std::optional<QString> subscriptionInfo;  // compact JSON, validated on read
  bool autoUpdate = false;
  std::vector<std::pair<QString, QString>> selectedMap;
  QStringList unfoldSet;
  std::optional<std::int64_t> order;
  std::optional<QString> overrides;  // compact JSON object or none
  bool operator==(const RawProfile&) const = default;

  Columns toColumns() const;  // ageSecretKey as given (the access object seals it first)
  static RawProfile read(SQLite::Statement& st, Session& s);
};

class ProfilesDao {
 public:
  explicit ProfilesDao(Database& db) : db_(db) {}

  // Every profile, by order ascending (none last), then id; identities opened.
  Selectable<RawProfile> query();
  QCoro::Task<std::optional<RawProfile>> get(std::int64_t id);
  QCoro::Task<std::vector<std::int64_t>> customIds();
  // The id of every row, also of rows that do not read as a profile.
  QCoro::Task<std::vector<std::int64_t>> ids();
  QCoro::Task<std::int64_t> put(RawProfile profile);
  // Adds sealed upserts to `batch` (seal first: sealing needs the local key).
  QCoro::Task<void> putAllWithBatch(Batch& batch, std::vector<RawProfile> profiles);
  // Stores identities written in clear by earlier versions in sealed form.
  QCoro::Task<int> resealClearIdentities();
  // Forms that join the caller's transaction; rows keep their identities sealed as stored.
  static std::vector<std::int64_t> customIds(Session& s);
  static std::optional<RawProfile> getStored(Session& s, std::int64_t id);
  static void putStored(Session& s, const RawProfile& row);
  static bool compare(const RawProfile& a, const RawProfile& b);
  static bool compare(const Profile& a, const Profile& b);

 private:
  QCoro::Task<RawProfile> sealed(RawProfile profile);
  QCoro::Task<std::vector<RawProfile>> opened(std::vector<RawProfile> rows);
  // The stored sealed identity of profile `id` when it does not open with the current key.
  QCoro::Task<std::optional<QString>> unopenedIdentity(std::int64_t id);
  Database& db_;
};

// A stored profile as a record: a NULL identity reads as empty text, damaged subscription
// information as none and NULL or damaged overrides as the defaults (each logged).
Profile toProfile(const RawProfile& row);
// All seventeen columns: an empty identity writes NULL, overrides equal to the defaults write
// NULL, the duration is stored in whole milliseconds and the date in whole seconds.
RawProfile toCompanion(const Profile& profile, std::optional<std::int64_t> order = std::nullopt);

}  // namespace veldra
