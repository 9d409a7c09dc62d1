#include "database/profiles_dao.h"

#include "base/tolerant_decoding.h"
#include "database/column_forms.h"
#include "database/sealed_columns.h"

namespace veldra {

namespace {
const QString kProfileOrder = QStringLiteral(" ORDER BY \"order\" ASC NULLS LAST, id ASC");
}  // namespace

Columns RawProfile::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("type"), enumNameQ(type)},
          {QStringLiteral("label"), label},
          {QStringLiteral("current_group_name"), sqlText(currentGroupName)},
          {QStringLiteral("url"), url},
          {QStringLiteral("age_secret_key"), sqlText(ageSecretKey)},
          {QStringLiteral("last_update_date"), sqlInt(lastUpdateDate)},
          {QStringLiteral("extend_type"), enumNameQ(extendType)},
          {QStringLiteral("script_id"), sqlInt(scriptId)},
          {QStringLiteral("match_target"), sqlText(matchTarget)},
          {QStringLiteral("auto_update_duration_millis"), autoUpdateDurationMillis},
          {QStringLiteral("subscription_info"), sqlText(subscriptionInfo)},
          {QStringLiteral("auto_update"), sqlFlag(autoUpdate)},
          {QStringLiteral("selected_map"), writeStringMap(selectedMap)},
          {QStringLiteral("unfold_set"), writeStringList(unfoldSet)},
          {QStringLiteral("order"), sqlInt(order)},
          {QStringLiteral("overrides"), sqlText(overrides)}};
}

RawProfile RawProfile::read(SQLite::Statement& st, Session& s) {
  RawProfile p;
  p.id = readInt(st, "id");
  p.type = readEnum<ProfileType>(st, "type");
  p.label = readText(st, "label");
  p.currentGroupName = readTextOrNull(st, "current_group_name");
  p.url = readText(st, "url");
  p.ageSecretKey = readTextOrNull(st, "age_secret_key");
  p.lastUpdateDate = readIntOrNull(st, "last_update_date");
  p.extendType = readEnum<ExtendType>(st, "extend_type");
  p.scriptId = readIntOrNull(st, "script_id");
  p.matchTarget = readTextOrNull(st, "match_target");
  p.autoUpdateDurationMillis = readInt(st, "auto_update_duration_millis");
  if (auto info = readTextOrNull(st, "subscription_info")) {
    p.subscriptionInfo = s.decodeOr(
        "subscription info",
        [&]() -> std::optional<QString> {
          if (!parseJsonText(*info).is_object()) throw RowException("expected a JSON object");
          return *info;
        },
        [] { return std::optional<QString>{}; });
  }
  p.autoUpdate = readFlag(st, "auto_update");
  p.selectedMap = readStringMap(s, readText(st, "selected_map"));
  p.unfoldSet = readStringSet(s, readText(st, "unfold_set"));
  p.order = readIntOrNull(st, "order");
  if (auto overrides = readTextOrNull(st, "overrides")) {
    p.overrides = s.decodeOr(
        "profile overrides",
        [&]() -> std::optional<QString> {
          if (!parseJsonText(*overrides).is_object()) throw RowException("expected a JSON object");
          return *overrides;
        },
        [] { return std::optional<QString>{}; });
  }
  return p;
}

Profile toProfile(const RawProfile& row) {
  Profile p;
  p.id = row.id;
  p.type = row.type;
  p.label = row.label;
  p.currentGroupName = row.currentGroupName;
  p.url = row.url;
  p.ageSecretKey = row.ageSecretKey.value_or(QString());
  if (row.lastUpdateDate) p.lastUpdateDate = QDateTime::fromSecsSinceEpoch(*row.lastUpdateDate);
  p.autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis);
  if (row.subscriptionInfo) p.subscriptionInfo = subscriptionInfoFromStoredText(*row.subscriptionInfo);
  p.autoUpdate = row.autoUpdate;
  for (const auto& [group, proxy] : row.selectedMap) p.selectedMap.insert(group, proxy);
  p.unfoldSet = row.unfoldSet;
  p.extendType = row.extendType;
  p.scriptId = row.scriptId;
  p.matchTarget = row.matchTarget;
  p.order = row.order;
  if (row.overrides) {
    p.overrides = decodeOrRestoreDefault(
        QStringLiteral("profile overrides"),
        [&] {
          const Json j = parseJsonText(*row.overrides);
          if (!j.is_object()) throw DatabaseException("expected a JSON object");
          return ProfileOverrides::safeFromJson(j);
        },
        [] { return ProfileOverrides{}; });
  }
  return p;
}

RawProfile toCompanion(const Profile& profile, std::optional<std::int64_t> order) {
  RawProfile row;
  row.id = profile.id;
  row.type = profile.type;
  row.label = profile.label;
  row.currentGroupName = profile.currentGroupName;
  row.url = profile.url;
  if (!profile.ageSecretKey.isEmpty()) row.ageSecretKey = profile.ageSecretKey;
  // Whole seconds, truncated.
  if (profile.lastUpdateDate) row.lastUpdateDate = profile.lastUpdateDate->toMSecsSinceEpoch() / 1000;
  row.extendType = profile.extendType;
  row.scriptId = profile.scriptId;
  row.matchTarget = profile.matchTarget;
  row.autoUpdateDurationMillis =
      std::chrono::duration_cast<std::chrono::milliseconds>(profile.autoUpdateDuration).count();
  if (profile.subscriptionInfo) row.subscriptionInfo = QString::fromStdString(profile.subscriptionInfo->toJson().dump());
  row.autoUpdate = profile.autoUpdate;
  for (auto it = profile.selectedMap.cbegin(); it != profile.selectedMap.cend(); ++it)
    row.selectedMap.emplace_back(it.key(), it.value());
  row.unfoldSet = profile.unfoldSet;
  row.unfoldSet.removeDuplicates();
  row.order = profile.order;
  if (order) row.order = *order;
  if (!(profile.overrides == ProfileOverrides{}))
    row.overrides = QString::fromStdString(profile.overrides.toJson().dump());
  return row;
}

QCoro::Task<RawProfile> ProfilesDao::sealed(RawProfile profile) {
  if (profile.ageSecretKey && profile.ageSecretKey->isEmpty()) profile.ageSecretKey.reset();
  if (profile.ageSecretKey) {
    QByteArray bytes = co_await sealer(db_).seal(profile.ageSecretKey->toUtf8());
    profile.ageSecretKey = QString::fromLatin1(bytes.toBase64());
  } else {
    // A stored identity that did not open was listed without it: writing the row again
    // keeps its sealed text, which opens again with the right key.
    profile.ageSecretKey = co_await unopenedIdentity(profile.id);
  }
  co_return profile;
}

QCoro::Task<std::optional<QString>> ProfilesDao::unopenedIdentity(std::int64_t id) {
  auto job = [id](Session& s) -> std::optional<QString> {
    SQLite::Statement st(s.db, "SELECT age_secret_key FROM profiles WHERE id = ? AND age_secret_key IS NOT NULL");
    st.bind(1, static_cast<int64_t>(id));
    if (!st.executeStep()) return std::nullopt;
    return QString::fromStdString(st.getColumn(0).getString());
  };
  std::optional<QString> stored = co_await db_.run(std::move(job));
  QByteArray bytes;
  if (!stored || !looksSealed(*stored, bytes)) co_return std::nullopt;
  bool opens = true;
  try {
    co_await sealer(db_).open(bytes);
  } catch (...) {
    opens = false;
  }
  if (opens) co_return std::nullopt;
  co_return stored;
}

QCoro::Task<std::vector<RawProfile>> ProfilesDao::opened(std::vector<RawProfile> rows) {
  for (auto& row : rows) {
    QByteArray bytes;
    if (row.ageSecretKey && looksSealed(*row.ageSecretKey, bytes)) {
      // An identity sealed under another key (or with no key at hand) leaves the profile
      // listed without it; the stored text is kept (see sealed()).
      std::optional<QString> failure;
      try {
        QByteArray clear = co_await sealer(db_).open(bytes);
        row.ageSecretKey = QString::fromUtf8(clear);
      } catch (...) {
        failure = compactError(std::current_exception());
      }
      if (failure) {
        row.ageSecretKey.reset();
        logWarning(QStringLiteral("Could not open the age secret key of profile %1: %2").arg(row.id).arg(*failure));
      }
    }  // otherwise an identity stored in clear by an earlier version: used as it is
  }
  co_return rows;
}

Selectable<RawProfile> ProfilesDao::query() {
  Database* db = &db_;
  return Selectable<RawProfile>(db_, {"profiles"}, [this, db]() -> QCoro::Task<std::vector<RawProfile>> {
    auto job = [](Session& s) {
      return s.readRows<RawProfile>("profiles", schema::profiles().selectAll() + kProfileOrder, {},
                                    [&](SQLite::Statement& st) { return RawProfile::read(st, s); });
    };
    auto rows = co_await db->run(std::move(job));
    auto clear = co_await opened(std::move(rows));
    co_return clear;
  });
}

QCoro::Task<std::optional<RawProfile>> ProfilesDao::get(std::int64_t id) {
  auto job = [id](Session& s) {
    return s.readRows<RawProfile>("profiles", schema::profiles().selectAll() + " WHERE id = ?", {id},
                                  [&](SQLite::Statement& st) { return RawProfile::read(st, s); });
  };
  auto stored = co_await db_.run(std::move(job));
  auto rows = co_await opened(std::move(stored));
  if (rows.empty()) co_return std::nullopt;
  co_return rows.front();
}

namespace {

// The ids of the rows `sql` selects (one id column), whether or not the rows read as profiles.
std::vector<std::int64_t> idsOf(Session& s, const char* sql) {
  std::vector<std::int64_t> ids;
  SQLite::Statement st(s.db, sql);
  while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
  return ids;
}

constexpr char kCustomIds[] = "SELECT id FROM profiles WHERE type = 'custom'";

}  // namespace

QCoro::Task<std::vector<std::int64_t>> ProfilesDao::customIds() {
  auto job = [](Session& s) { return idsOf(s, kCustomIds); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<std::vector<std::int64_t>> ProfilesDao::ids() {
  auto job = [](Session& s) { return idsOf(s, "SELECT id FROM profiles"); };
  co_return co_await db_.run(std::move(job));
}

std::vector<std::int64_t> ProfilesDao::customIds(Session& s) { return idsOf(s, kCustomIds); }

std::optional<RawProfile> ProfilesDao::getStored(Session& s, std::int64_t id) {
  auto rows = s.readRows<RawProfile>("profiles", schema::profiles().selectAll() + " WHERE id = ?", {id},
                                     [&](SQLite::Statement& st) { return RawProfile::read(st, s); });
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

void ProfilesDao::putStored(Session& s, const RawProfile& row) { s.put(schema::profiles(), row.toColumns()); }

QCoro::Task<std::int64_t> ProfilesDao::put(RawProfile profile) {
  RawProfile row = co_await sealed(std::move(profile));
  auto job = [row](Session& s) { return s.put(schema::profiles(), row.toColumns()); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> ProfilesDao::putAllWithBatch(Batch& batch, std::vector<RawProfile> profiles) {
  for (auto& p : profiles) {
    RawProfile row = co_await sealed(std::move(p));
    batch.add([row](Session& s) { s.put(schema::profiles(), row.toColumns()); });
  }
}

QCoro::Task<int> ProfilesDao::resealClearIdentities() {
  auto job = [](Session& s) {
    std::vector<std::pair<std::int64_t, QString>> clear;
    SQLite::Statement st(s.db, "SELECT id, age_secret_key FROM profiles WHERE age_secret_key IS NOT NULL");
    while (st.executeStep()) {
      const QString stored = QString::fromStdString(st.getColumn(1).getString());
      QByteArray bytes;
      if (!looksSealed(stored, bytes)) clear.emplace_back(st.getColumn(0).getInt64(), stored);
    }
    return clear;
  };
  auto clear = co_await db_.run(std::move(job));
  for (auto& [id, identity] : clear) {
    QByteArray bytes = co_await sealer(db_).seal(identity.toUtf8());
    const QString sealedText = QString::fromLatin1(bytes.toBase64());
    auto write = [id, sealedText](Session& s) {
      s.exec("UPDATE profiles SET age_secret_key = ? WHERE id = ?", {sealedText, id});
      s.touch("profiles");
    };
    co_await db_.run(std::move(write));
  }
  co_return int(clear.size());
}

bool ProfilesDao::compare(const Profile& a, const Profile& b) {
  if (a.order && b.order && *a.order != *b.order) return *a.order < *b.order;
  if (a.order.has_value() != b.order.has_value()) return a.order.has_value();
  return a.id < b.id;
}

bool ProfilesDao::compare(const RawProfile& a, const RawProfile& b) {
  if (a.order && b.order && *a.order != *b.order) return *a.order < *b.order;
  if (a.order.has_value() != b.order.has_value()) return a.order.has_value();
  return a.id < b.id;
}

}  // namespace veldra
