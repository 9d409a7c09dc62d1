/*
 * Stores and loads profiles, rules, custom proxies, dialers and proxy groups, and converts their
 * rows to and from the model objects. SQL runs in plain functions that take a Session, started
 * through Database::run or queued in a Batch; such a function cannot await, so the sealing key and
 * the sealing itself are dealt with before or after it. Secrets are clear in the rows handed to
 * callers and sealed just before a write. The methods ending in WithBatch store nothing
 * themselves: their rows are written when the caller executes the batch. Queries that return a
 * Selectable name the tables they read, and plain UPDATE statements are paired with a touch that
 * marks the table they changed.
 */
#include "database/daos.h"

#include "base/local_config_encryption.h"
#include "base/order_keys.h"
#include "base/tolerant_decoding.h"
#include "models/references.h"

#include <set>

namespace veldra {

namespace {
// The id settles ties between equal or absent keys. ProfilesDao::compare applies the same order in
// memory, so the two have to change together.
const QString kProfileOrder = QStringLiteral(" ORDER BY \"order\" ASC NULLS LAST, id ASC");
// Has no second sort key: rows with equal keys, or with none, come in whatever order SQLite yields
// them.
const QString kRuleOrder = QStringLiteral(" ORDER BY \"order\" ASC NULLS LAST");

// Tells a sealed column text from a clear one by its form alone: strict Base64 that decodes to
// bytes with the encryption's mark and at least its overhead in length. An age identity such as
// AGE-SECRET-KEY-1... fails at the first step, since '-' is outside the standard Base64 alphabet.
// `bytes` is set only when the result is true.
bool looksSealed(const QString& stored, QByteArray& bytes) {
  // Without the abort option Qt skips characters outside the alphabet, and ordinary text could
  // then decode to something.
  auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || !LocalConfigEncryption::isEncrypted(*decoded) ||
      (*decoded).size() < LocalConfigEncryption::overhead)
    return false;
  bytes = *decoded;
  return true;
}

// Callers reach this only once they hold something to seal or open, so data without secrets can be
// read and written while no key is available.
LocalConfigEncryption& sealer(Database& db) {
  if (!db.encryption()) throw DatabaseException("The local configuration key is not available to seal secrets");
  return *db.encryption();
}
}  // namespace

// Turns a clear identity into the column's form, Base64 of the sealed bytes. It does not check for
// text that is sealed already, so the profile must come in with its identity in clear.
QCoro::Task<RawProfile> ProfilesDao::sealed(RawProfile profile) {
  // An empty identity is stored as NULL, which keeps one form for "no key" and avoids asking for
  // the encryption; toProfile turns NULL back into an empty string.
  if (profile.ageSecretKey && profile.ageSecretKey->isEmpty()) profile.ageSecretKey.reset();
  if (profile.ageSecretKey) {
    QByteArray bytes = co_await sealer(db_).seal(profile.ageSecretKey->toUtf8());
    profile.ageSecretKey = QString::fromLatin1(bytes.toBase64());
  }
  co_return profile;
}

// The reverse of sealed() for rows just read. The encryption is asked for only at a row whose text
// looks sealed; if it is not available there, the exception ends the whole read.
QCoro::Task<std::vector<RawProfile>> ProfilesDao::opened(std::vector<RawProfile> rows) {
  for (auto& row : rows) {
    QByteArray bytes;
    if (row.ageSecretKey && looksSealed(*row.ageSecretKey, bytes)) {
      QByteArray clear = co_await sealer(db_).open(bytes);
      row.ageSecretKey = QString::fromUtf8(clear);
    }  // otherwise an identity stored in clear by an earlier version: used as it is
  }
  co_return rows;
}

// Reads the rows in one job and opens the identities after it, because opening has to be awaited.
// The lambda calls opened() on this object, so the access object must live as long as the
// Selectable; the other queries here capture just the Database pointer.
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

// Goes through the same opening step as query(), so a caller gets the identity in clear either
// way. An id with no row gives nullopt.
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

QCoro::Task<std::vector<std::int64_t>> ProfilesDao::customIds() {
  auto job = [](Session& s) {
    std::vector<std::int64_t> ids;
    // 'custom' is the type's stored name. profileIdsUsingRuleProvider compares with the same
    // literal, so a change of the stored name has to reach both.
    SQLite::Statement st(s.db, "SELECT id FROM profiles WHERE type = 'custom'");
    while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
    return ids;
  };
  co_return co_await db_.run(std::move(job));
}

// The row is sealed before the job is built, so what the job captures and writes no longer holds
// the clear identity.
QCoro::Task<std::int64_t> ProfilesDao::put(RawProfile profile) {
  RawProfile row = co_await sealed(std::move(profile));
  auto job = [row](Session& s) { return s.put(schema::profiles(), row.toColumns()); };
  co_return co_await db_.run(std::move(job));
}

// Each profile is sealed first and queued afterwards, because a batch step is a plain function.
// Rows are added one by one: if sealing throws at the third profile, the first two are already in
// the batch.
QCoro::Task<void> ProfilesDao::putAllWithBatch(Batch& batch, std::vector<RawProfile> profiles) {
  for (auto& p : profiles) {
    RawProfile row = co_await sealed(std::move(p));
    batch.add([row](Session& s) { s.put(schema::profiles(), row.toColumns()); });
  }
}

// Seals identities that are still stored in clear. One job collects them, then each is sealed and
// written in a job of its own. If a step throws, the rows already written stay sealed and a later
// run picks up just the remaining ones, since looksSealed filters out the finished rows.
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
  // With nothing to convert the loop does not run, so no encryption is needed and the result is 0.
  for (auto& [id, identity] : clear) {
    QByteArray bytes = co_await sealer(db_).seal(identity.toUtf8());
    const QString sealedText = QString::fromLatin1(bytes.toBase64());
    auto write = [id, sealedText](Session& s) {
      s.exec("UPDATE profiles SET age_secret_key = ? WHERE id = ?", {sealedText, id});
      // The UPDATE is plain SQL text, so the table it changed is marked by hand.
      s.touch("profiles");
    };
    co_await db_.run(std::move(write));
  }
  co_return int(clear.size());
}

// In-memory twin of kProfileOrder: keys ascending, profiles without a key last, then by id. For
// (order 2, id 5), (order 1, id 9) and (no order, id 1) the result is 9, 5, 1. Equal keys, or two
// absent ones, fall through both tests to the id, and a profile never sorts before itself, as
// std::sort requires.
bool ProfilesDao::compare(const Profile& a, const Profile& b) {
  if (a.order && b.order && *a.order != *b.order) return *a.order < *b.order;
  if (a.order.has_value() != b.order.has_value()) return a.order.has_value();
  return a.id < b.id;
}

// The same rule for stored rows; a change to one overload belongs in both.
bool ProfilesDao::compare(const RawProfile& a, const RawProfile& b) {
  if (a.order && b.order && *a.order != *b.order) return *a.order < *b.order;
  if (a.order.has_value() != b.order.has_value()) return a.order.has_value();
  return a.id < b.id;
}

// Common base of the rule queries. `where` is pasted into the statement and ends it, which is why
// callers append their ORDER BY to it; values belong in `params`, one for each question mark.
// `tables` must name every table the text reads, including those in subqueries, because the
// Selectable knows its sources only from this set.
Selectable<RawRule> RulesDao::rulesWhere(QString where, std::vector<SqlValue> params, QSet<QString> tables) {
  Database* db = &db_;
  return Selectable<RawRule>(db_, std::move(tables), [db, where, params]() -> QCoro::Task<std::vector<RawRule>> {
    auto job = [where, params](Session& s) {
      return s.readRows<RawRule>("rules", schema::rules().selectAll() + " WHERE " + where, params, RawRule::read);
    };
    co_return co_await db->run(std::move(job));
  });
}

// A rule with a NULL profile_id belongs to no profile and is global.
Selectable<RawRule> RulesDao::queryGlobalRules() {
  return rulesWhere("profile_id IS NULL" + kRuleOrder, {}, {"rules"});
}

Selectable<RawRule> RulesDao::queryProfileRules(std::int64_t profileId) {
  return rulesWhere("profile_id = ?" + kRuleOrder, {profileId}, {"rules"});
}

// The rules in effect for a profile: its own and the global ones, less those it has disabled.
// `profile_id IS NULL` evaluates to 0 for an own rule and 1 for a global one, so own rules come
// first whatever their order keys are. The profile is bound twice, once for each question mark,
// and disabled_rules is listed as a source because switching a rule on or off changes this result.
Selectable<RawRule> RulesDao::queryAddedRules(std::int64_t profileId) {
  return rulesWhere(
      "(profile_id IS NULL OR profile_id = ?) AND id NOT IN (SELECT rule_id FROM disabled_rules WHERE profile_id = "
      "?) ORDER BY profile_id IS NULL ASC, \"order\" ASC NULLS LAST",
      {profileId, profileId}, {"rules", "disabled_rules"});
}

// A row in disabled_rules is what makes a rule disabled for a profile; the rule itself holds no
// such state.
Selectable<std::int64_t> RulesDao::queryDisabledRuleIds(std::int64_t profileId) {
  Database* db = &db_;
  return Selectable<std::int64_t>(db_, {"disabled_rules"}, [db, profileId]() -> QCoro::Task<std::vector<std::int64_t>> {
    auto job = [profileId](Session& s) {
      std::vector<std::int64_t> ids;
      SQLite::Statement st(s.db, "SELECT rule_id FROM disabled_rules WHERE profile_id = ?");
      st.bind(1, static_cast<std::int64_t>(profileId));
      while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
      return ids;
    };
    auto ids = co_await db->run(std::move(job));
    co_return ids;
  });
}

QCoro::Task<std::int64_t> RulesDao::putRule(RawRule rule, std::optional<std::int64_t> profileId) {
  // The argument decides the owner, even over one already in the rule: nullopt stores a rule that
  // carried a profile as a global rule.
  rule.profileId = profileId;
  auto job = [rule](Session& s) { return s.put(schema::rules(), rule.toColumns()); };
  co_return co_await db_.run(std::move(job));
}

// Moves one rule by replacing its order key, leaving its other columns and its neighbours alone.
// The result is 0 for an unknown id; the table is marked in either case.
QCoro::Task<int> RulesDao::order(QString key, std::int64_t ruleId) {
  auto job = [key, ruleId](Session& s) {
    s.touch("rules");
    return s.exec("UPDATE rules SET \"order\" = ? WHERE id = ?", {key, ruleId});
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> RulesDao::delRules(QSet<std::int64_t> ids) {
  std::vector<std::int64_t> keys(ids.begin(), ids.end());
  Batch batch;
  batch.add([keys](Session& s) {
    // Deleted in chunks because SQLite limits how many parameters one statement may bind.
    s.deleteInChunks(schema::rules(), keys, "id");
    if (!keys.empty()) s.touch("disabled_rules");  // cascades
  });
  co_await db_.execute(std::move(batch));
}

// Disables a rule for one profile by adding the pair; the rule row is untouched, so a global rule
// stays active for other profiles. delDisabled reverses it by removing the pair.
QCoro::Task<std::int64_t> RulesDao::putDisabled(std::int64_t profileId, std::int64_t ruleId) {
  auto job = [profileId, ruleId](Session& s) {
    return s.put(schema::disabledRules(), {{"profile_id", profileId}, {"rule_id", ruleId}});
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<int> RulesDao::delDisabled(std::int64_t profileId, std::int64_t ruleId) {
  auto job = [profileId, ruleId](Session& s) {
    return s.remove(schema::disabledRules(), "profile_id = ? AND rule_id = ?", {profileId, ruleId});
  };
  co_return co_await db_.run(std::move(job));
}

// Makes the profile's stored rules equal to `rules`, in list order, by comparing ids instead of
// clearing the profile first. With rules 1, 2 and 3 stored and the list 3, 4 given, it deletes 1
// and 2 and writes 3 with the first key and 4 with the second. Deleting rule 3 and inserting it
// again would cascade to disabled_rules and lose its disabled mark.
void RulesDao::setProfileRulesWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawRule> rules) {
  const QStringList keys = indexing().generateNKeys(int(rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // The list position decides the order key and the argument decides the owner; whatever the
    // rows carried in these two fields is overwritten.
    rules[i].order = keys[int(i)];
    rules[i].profileId = profileId;
  }
  batch.add([profileId, rules](Session& s) {
    QSet<std::int64_t> kept;
    for (const auto& r : rules) kept.insert(r.id);
    std::vector<std::int64_t> removed;
    // The ids are read when the batch runs, not when it is built, so rules added in the meantime
    // are compared too.
    SQLite::Statement st(s.db, "SELECT id FROM rules WHERE profile_id = ?");
    st.bind(1, static_cast<std::int64_t>(profileId));
    while (st.executeStep())
      if (!kept.contains(st.getColumn(0).getInt64())) removed.push_back(st.getColumn(0).getInt64());
    s.deleteInChunks(schema::rules(), removed, "id");
    if (!removed.empty()) s.touch("disabled_rules");
    // Marked outright, so the table counts as changed even when the list is empty and nothing was
    // removed.
    s.touch("rules");
    for (const auto& r : rules) s.put(schema::rules(), r.toColumns());
  });
}

// Stores rules with their owners as given and renumbers them: the keys run over the whole list,
// across profiles and global rules alike. The rules are written ahead of the disabled pairs
// because a pair refers to a rule that has to exist.
void RulesDao::putAllWithBatch(Batch& batch, std::vector<RawRule> rules, std::vector<RawDisabledRule> disabled) {
  const QStringList keys = indexing().generateNKeys(int(rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i].order = keys[int(i)];
  batch.add([rules = std::move(rules), disabled = std::move(disabled)](Session& s) {
    for (const auto& r : rules) s.put(schema::rules(), r.toColumns());
    for (const auto& d : disabled)
      s.put(schema::disabledRules(), {{"profile_id", d.profileId}, {"rule_id", d.ruleId}});
  });
}

// Works inside a job the caller already runs, so that a rename can cover several tables in that
// one job; the overload without a Session starts its own. Global rules are not touched, since a
// NULL profile_id equals no value. The table is marked only if a row really changed.
int RulesDao::renameRuleTarget(Session& s, std::int64_t profileId, const QString& newName, const QString& oldName) {
  const int changed = s.exec("UPDATE rules SET rule_target = ? WHERE profile_id = ? AND rule_target = ?",
                             {newName, profileId, oldName});
  if (changed > 0) s.touch(schema::rules().name);
  return changed;
}

QCoro::Task<int> RulesDao::renameRuleTarget(std::int64_t profileId, QString newName, QString oldName) {
  auto job = [=](Session& s) { return renameRuleTarget(s, profileId, newName, oldName); };
  const int changed = co_await db_.run(std::move(job));
  co_return changed;
}

// Finds which profiles have rules that point at one of `names`, and at which of them. For the
// names A and B the condition becomes `rule_target IN (?, ?)`, and a profile 1 with rules to A
// alone gives {1: {A}}. The names are bound, not pasted, so quotes in them do no harm to the
// statement. Global rules are left out, having no profile to list them under.
QCoro::Task<std::map<std::int64_t, QSet<QString>>> RulesDao::targetsNaming(QSet<QString> names) {
  auto job = [names](Session& s) {
    std::map<std::int64_t, QSet<QString>> found;
    // No name can match, so the statement is spared.
    if (names.isEmpty()) return found;
    QStringList marks;
    std::vector<SqlValue> params;
    for (const auto& n : names) {
      marks << QStringLiteral("?");
      params.push_back(n);
    }
    SQLite::Statement st(s.db, ("SELECT DISTINCT profile_id, rule_target FROM rules WHERE profile_id IS NOT NULL "
                                "AND rule_target IN (" + marks.join(", ") + ")")
                                   .toStdString());
    bindAll(st, params);
    while (st.executeStep())
      found[st.getColumn(0).getInt64()].insert(QString::fromStdString(st.getColumn(1).getString()));
    return found;
  };
  co_return co_await db_.run(std::move(job));
}


// Compares the whole key with its exact case: "password" is a credential here, "Password" and
// "password2" are not.
bool isCredentialKey(const std::string& key) {
  static const std::set<std::string> keys = {"password", "uuid",  "private-key", "pre-shared-key", "psk",
                                             "auth",     "auth-str", "token",   "obfs-password"};
  return keys.count(key) > 0;
}

namespace {
// Seals (or opens) every credential string in the definition, at any depth.
void transformCredentials(Json& node, const std::function<void(Json&)>& change) {
  // The change callback replaces a value in place, so the key and its position in the tree stay as
  // they are.
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      // Both tests are needed to stop the walk. In {"auth": {"password": "x"}} the name "auth"
      // matches, but its value is an object, so the walk goes on into it and changes "x".
      if (it.value().is_string() && isCredentialKey(it.key())) {
        change(it.value());
      } else {
        transformCredentials(it.value(), change);
      }
    }
  } else if (node.is_array()) {
    for (auto& item : node) transformCredentials(item, change);
  }
}

// Values that do not look sealed are left alone, so a definition may hold clear and sealed
// credentials side by side. `key` has to be the one the values were sealed with.
void openCredentials(Json& definition, const LocalKey& key) {
  transformCredentials(definition, [&](Json& value) {
    QByteArray bytes;
    if (looksSealed(QString::fromStdString(value.get<std::string>()), bytes))
      value = sealing::openLocalConfig(bytes, key).toStdString();
  });
}

// Seals without testing whether a value is sealed already. The definition must therefore be in
// clear, as query() returns it; a second sealing would leave a sealed text after query() has
// opened one layer.
void sealCredentials(Json& definition, const LocalKey& key) {
  transformCredentials(definition, [&](Json& value) {
    value = sealing::sealText(QString::fromStdString(value.get<std::string>()), key).toBase64().toStdString();
  });
}

// Takes a copy because the walk hands out mutable references, although this callback changes
// nothing.
bool hasCredentials(Json definition) {
  bool found = false;
  transformCredentials(definition, [&](Json&) { found = true; });
  return found;
}
}  // namespace

// Reads the rows, then walks the definitions twice at most: first to learn whether anything is
// sealed, then to open it. The key is awaited between the walks, as the walk's callback cannot
// await.
Selectable<RawCustomProxy> CustomProxiesDao::query() {
  Database* db = &db_;
  return Selectable<RawCustomProxy>(db_, {"custom_proxies"}, [db]() -> QCoro::Task<std::vector<RawCustomProxy>> {
    auto job = [](Session& s) {
      return s.readRows<RawCustomProxy>("custom_proxies", schema::customProxies().selectAll() + kRuleOrder, {},
                                        [&](SQLite::Statement& st) { return RawCustomProxy::read(st, s); });
    };
    auto rows = co_await db->run(std::move(job));
    bool sealed = false;
    for (auto& row : rows) {
      transformCredentials(row.definition, [&](Json& value) {
        QByteArray bytes;
        if (looksSealed(QString::fromStdString(value.get<std::string>()), bytes)) sealed = true;
      });
    }
    // A table with no sealed value is returned without asking for the key, so it stays readable
    // when there is none.
    if (sealed) {
      const LocalKey key(co_await sealer(*db).key());
      for (auto& row : rows) openCredentials(row.definition, key);
    }
    co_return rows;
  });
}

// Seals the credentials and queues the rows as one batch step. The key is fetched once for the
// whole list, and only if some definition holds a credential. Since the batch is touched last, a
// missing key throws before anything has been added to it.
QCoro::Task<void> CustomProxiesDao::putAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies) {
  bool needsKey = false;
  for (const auto& p : proxies) needsKey = needsKey || hasCredentials(p.definition);
  std::optional<LocalKey> key;
  if (needsKey) key.emplace(co_await sealer(db_).key());
  for (auto& p : proxies) {
    if (key) sealCredentials(p.definition, *key);
    // An absent list becomes an empty one, so this path stores a list in every row it writes and
    // no NULL.
    if (!p.emptyOptions) p.emptyOptions = QStringList{};
  }
  batch.add([proxies = std::move(proxies)](Session& s) {
    for (const auto& p : proxies) s.put(schema::customProxies(), p.toColumns());
  });
}

Selectable<RawProxyDialer> ProxyDialersDao::query(std::int64_t profileId) {
  Database* db = &db_;
  return Selectable<RawProxyDialer>(db_, {"proxy_dialers"}, [db, profileId]() -> QCoro::Task<std::vector<RawProxyDialer>> {
    auto job = [profileId](Session& s) {
      return s.readRows<RawProxyDialer>(
          "proxy_dialers", schema::proxyDialers().selectAll() + " WHERE profile_id = ?", {profileId},
          [](SQLite::Statement& st) {
            // The braces fill the fields by position. The first two are both integers, so swapping
            // them would still compile and exchange profile and proxy.
            return RawProxyDialer{readInt(st, "profile_id"), readInt(st, "proxy_id"), readText(st, "target")};
          });
    };
    co_return co_await db->run(std::move(job));
  });
}

// Replaces the whole set: the profile's old rows go first, then the given pairs are written, in
// one batch step. An empty list thus clears the profile's dialers.
void ProxyDialersDao::setProfileDialersWithBatch(std::int64_t profileId, Batch& batch,
                                                 std::vector<std::pair<std::int64_t, QString>> dialers) {
  batch.add([profileId, dialers = std::move(dialers)](Session& s) {
    s.remove(schema::proxyDialers(), "profile_id = ?", {profileId});
    for (const auto& [proxy, target] : dialers)
      s.put(schema::proxyDialers(), {{"profile_id", profileId}, {"proxy_id", proxy}, {"target", target}});
  });
}

QCoro::Task<void> ProxyDialersDao::set(std::int64_t profileId, std::int64_t proxyId, std::optional<QString> target) {
  auto job = [=](Session& s) {
    // Only an absent target deletes the row; an empty string is a value and is stored.
    if (!target) {
      s.remove(schema::proxyDialers(), "profile_id = ? AND proxy_id = ?", {profileId, proxyId});
    } else {
      s.put(schema::proxyDialers(), {{"profile_id", profileId}, {"proxy_id", proxyId}, {"target", *target}});
    }
  };
  co_await db_.run(std::move(job));
}

// Gives the same form of result as RulesDao::targetsNaming, here for the dialers: profile id to
// those of `names` it points at. Empty `names` gives an empty map without a statement.
QCoro::Task<std::map<std::int64_t, QSet<QString>>> ProxyDialersDao::targetsNaming(QSet<QString> names) {
  auto job = [names](Session& s) {
    std::map<std::int64_t, QSet<QString>> found;
    if (names.isEmpty()) return found;
    QStringList marks;
    std::vector<SqlValue> params;
    for (const auto& n : names) {
      marks << QStringLiteral("?");
      params.push_back(n);
    }
    SQLite::Statement st(
        s.db, ("SELECT DISTINCT profile_id, target FROM proxy_dialers WHERE target IN (" + marks.join(", ") + ")")
                  .toStdString());
    bindAll(st, params);
    while (st.executeStep())
      found[st.getColumn(0).getInt64()].insert(QString::fromStdString(st.getColumn(1).getString()));
    return found;
  };
  co_return co_await db_.run(std::move(job));
}

// Runs inside the caller's job, like the Session overload of RulesDao::renameRuleTarget, and
// compares the whole name. Dialers of other profiles with the same target keep it.
int ProxyDialersDao::renameTarget(Session& s, std::int64_t profileId, const QString& newName,
                                  const QString& oldName) {
  const int changed = s.exec("UPDATE proxy_dialers SET target = ? WHERE profile_id = ? AND target = ?",
                             {newName, profileId, oldName});
  if (changed > 0) s.touch(schema::proxyDialers().name);
  return changed;
}

QCoro::Task<int> ProxyDialersDao::renameTarget(std::int64_t profileId, QString newName, QString oldName) {
  auto job = [=](Session& s) { return renameTarget(s, profileId, newName, oldName); };
  const int changed = co_await db_.run(std::move(job));
  co_return changed;
}


Selectable<RawProxyGroup> ProxyGroupsDao::query(std::int64_t profileId) {
  Database* db = &db_;
  return Selectable<RawProxyGroup>(db_, {"proxy_groups"}, [db, profileId]() -> QCoro::Task<std::vector<RawProxyGroup>> {
    auto job = [profileId](Session& s) {
      return s.readRows<RawProxyGroup>("proxy_groups",
                                       schema::proxyGroups().selectAll() + " WHERE profile_id = ?" + kRuleOrder,
                                       {profileId}, [&](SQLite::Statement& st) { return RawProxyGroup::read(st, s); });
    };
    co_return co_await db->run(std::move(job));
  });
}

// The count comes as a list because a Selectable yields rows. COUNT(*) returns a row even when
// nothing matches, so a profile without groups gives the list {0}, not an empty one.
Selectable<std::int64_t> ProxyGroupsDao::profileGroupsCount(std::int64_t profileId) {
  Database* db = &db_;
  return Selectable<std::int64_t>(db_, {"proxy_groups"}, [db, profileId]() -> QCoro::Task<std::vector<std::int64_t>> {
    auto job = [profileId](Session& s) {
      SQLite::Statement st(s.db, "SELECT COUNT(*) FROM proxy_groups WHERE profile_id = ?");
      st.bind(1, static_cast<std::int64_t>(profileId));
      return std::vector<std::int64_t>{st.executeStep() ? std::int64_t(st.getColumn(0).getInt64()) : 0};
    };
    auto count = co_await db->run(std::move(job));
    co_return count;
  });
}

// Group names in use, optionally leaving out one profile. A name that the excepted profile shares
// with another profile is still in the result, because the other profile's row supplies it.
QCoro::Task<QSet<QString>> ProxyGroupsDao::names(std::optional<std::int64_t> except) {
  auto job = [except](Session& s) {
    QSet<QString> found;
    SQLite::Statement st(s.db, except ? "SELECT DISTINCT name FROM proxy_groups WHERE NOT (profile_id = ?)"
                                      : "SELECT DISTINCT name FROM proxy_groups");
    // The statement without an exception has no parameter, and binding to one that does not exist
    // is an error.
    if (except) st.bind(1, *except);
    while (st.executeStep()) found.insert(QString::fromStdString(st.getColumn(0).getString()));
    return found;
  };
  co_return co_await db_.run(std::move(job));
}

// Renumbers the groups by their position in the list, over any key they had, and leaves their
// owners as given. setProfileGroupsWithBatch does the opposite: it sets the owner and keeps the
// order keys.
void ProxyGroupsDao::putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) {
  const QStringList keys = indexing().generateNKeys(int(groups.size()));
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i].order = keys[int(i)];
  batch.add([groups = std::move(groups)](Session& s) {
    for (const auto& g : groups) s.put(schema::proxyGroups(), g.toColumns());
  });
}

// Deletes all of the profile's groups and writes the given ones in the same step, so an empty list
// removes them all. The order keys must be set by the caller, as none are generated here.
void ProxyGroupsDao::setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawProxyGroup> groups) {
  for (auto& g : groups) g.profileId = profileId;
  batch.add([profileId, groups = std::move(groups)](Session& s) {
    s.remove(schema::proxyGroups(), "profile_id = ?", {profileId});
    for (const auto& g : groups) s.put(schema::proxyGroups(), g.toColumns());
  });
}

QCoro::Task<void> ProxyGroupsDao::delAll(QSet<std::int64_t> ids) {
  std::vector<std::int64_t> keys(ids.begin(), ids.end());
  Batch batch;
  batch.add([keys](Session& s) { s.deleteInChunks(schema::proxyGroups(), keys, "id"); });
  co_await db_.execute(std::move(batch));
}


namespace {
// "?, ?, ?" for n parameters.
QString marks(std::size_t n) {
  QStringList m;
  for (std::size_t i = 0; i < n; ++i) m << QStringLiteral("?");
  return m.join(", ");
}

// The rule types whose payload nests rules, as stored.
const QString kNestingActions = QStringLiteral("rule_action IN ('AND', 'OR', 'NOT', 'SUB_RULE')");

// Keeps an absent list apart from an empty one: nullopt becomes JSON null, an empty list becomes
// [].
Json jsonList(const std::optional<QStringList>& list) {
  if (!list) return Json();
  Json j = Json::array();
  for (const auto& v : *list) j.push_back(v.toStdString());
  return j;
}

// The group properties that have a column of their own. Both conversions strip them from the
// options, so a property that moves into a column must be added here, to the column values in
// toProxyGroup and to the row in toCompanion.
const std::array<const char*, 7> kGroupColumnKeys = {"profileId", "id", "name", "type", "proxies", "use", "order"};
}  // namespace

// Rebuilds a group from two sources: the columns and the JSON text with the remaining options.
// Options that do not parse are replaced by an empty object, and single unusable ones are left to
// decodeSalvaging, which calls `read` with the options it keeps. Damage in the text thus costs
// options and not the group's name, type or members.
ProxyGroup toProxyGroup(const RawProxyGroup& row) {
  Json options = decodeOrRestoreDefault(
      QStringLiteral("proxy group options"),
      [&] {
        Json j = Json::parse(row.definition.toStdString());
        // Text such as [1] is valid JSON and would parse, but the steps below work on keys; the
        // throw selects the empty default instead.
        if (!j.is_object()) throw DatabaseException("expected a JSON object");
        return j;
      },
      [] { return Json::object(); });
  Json columns = Json::object();
  columns["profileId"] = row.profileId;
  columns["id"] = row.id;
  columns["name"] = row.name.toStdString();
  columns["type"] = row.type.toStdString();
  columns["proxies"] = jsonList(row.proxies);
  columns["use"] = jsonList(row.use);
  columns["order"] = row.order ? Json(row.order->toStdString()) : Json();
  // Copies of column properties inside the stored text are dropped first, so that the salvaging
  // deals with real options alone.
  for (const char* key : kGroupColumnKeys) options.erase(key);
  // Only the options are salvaged; the columns always take part and win.
  const auto read = [&columns](const Json& kept) {
    Json map = kept;
    for (auto it = columns.begin(); it != columns.end(); ++it) map[it.key()] = it.value();
    return ProxyGroup::fromJson(map);
  };
  return decodeSalvaging(QStringLiteral("proxy group options"), options, read);
}

RawProxyGroup toCompanion(const ProxyGroup& group, std::optional<std::int64_t> profileId,
                          std::optional<QString> orderKey) {
  // The group's own profile wins over the argument, which serves only as a fallback: a group of
  // profile 3 converted with 8 stays with 3. With neither, the conversion throws, because a stored
  // group needs an owner.
  std::optional<std::int64_t> owner = profileId;
  if (group.profileId) owner = *group.profileId;
  if (!owner) throw DatabaseException("The proxy group " + group.name + " belongs to no profile and cannot be stored");
  RawProxyGroup row;
  row.id = group.id;
  row.profileId = *owner;
  row.name = group.name;
  row.type = wireNameQ(group.type);
  row.proxies = group.proxies;
  row.use = group.use;
  row.order = orderKey ? orderKey : group.order;
  Json options = group.toJson();
  for (const char* key : kGroupColumnKeys) options.erase(key);
  // Unset options come out of toJson as null and are left out, so the stored text lists only what
  // is set.
  Json definition = Json::object();
  for (auto it = options.begin(); it != options.end(); ++it)
    if (!it.value().is_null()) definition[it.key()] = it.value();
  row.definition = QString::fromStdString(definition.dump());
  return row;
}

// Copies field by field. The rename and lookup methods below judge rows through this form, so a
// new rule column has to be carried here and in toCompanion or it is lost on the way.
Rule toRule(const RawRule& row) {
  Rule r;
  r.id = row.id;
  r.profileId = row.profileId;
  r.ruleAction = row.ruleAction;
  r.content = row.content;
  r.ruleTarget = row.ruleTarget;
  r.ruleProvider = row.ruleProvider;
  r.subRule = row.subRule;
  r.noResolve = row.noResolve;
  r.src = row.src;
  r.order = row.order;
  return r;
}

// Here the argument wins over the rule's own profile, the reverse of the group conversion: a rule
// of profile 3 converted with 8 belongs to 8. Passing nullopt keeps the rule's owner and does not
// make it global; putRule is the method that does.
RawRule toCompanion(const Rule& rule, std::optional<std::int64_t> profileId) {
  RawRule row;
  row.id = rule.id;
  row.profileId = rule.profileId;
  if (profileId) row.profileId = *profileId;
  row.ruleAction = rule.ruleAction;
  row.content = rule.content;
  row.ruleTarget = rule.ruleTarget;
  row.ruleProvider = rule.ruleProvider;
  row.subRule = rule.subRule;
  row.noResolve = rule.noResolve;
  row.src = rule.src;
  row.order = rule.order;
  return row;
}

// Writes the complete group with the new key, not the key alone. The other columns take their
// values from `group`, so it should be the current state and not an older copy.
QCoro::Task<std::int64_t> ProxyGroupsDao::order(std::int64_t profileId, QString orderKey, ProxyGroup group) {
  const RawProxyGroup row = toCompanion(group, profileId, orderKey);
  auto job = [row](Session& s) { return s.put(schema::proxyGroups(), row.toColumns()); };
  const std::int64_t rowId = co_await db_.run(std::move(job));
  co_return rowId;
}

// Applies `change` to groups the caller has loaded and writes back those that differ. No profile
// is passed to toCompanion, so a changed group must carry its own or the conversion throws. An
// UPDATE by id is used, so a group deleted since it was loaded matches no row and is not created
// again.
void ProxyGroupsDao::rewrite(Session& s, const std::vector<ProxyGroup>& groups, const GroupChange& change) {
  for (const auto& group : groups) {
    const ProxyGroup changed = change(group);
    if (changed == group) continue;
    const Columns columns = toCompanion(changed).toColumns();
    QStringList sets;
    std::vector<SqlValue> params;
    // The SET list and the parameters grow in step, and the id for the WHERE comes last. Names are
    // quoted because a column such as "order" is an SQL keyword.
    for (const auto& [name, value] : columns) {
      sets << quoteName(name) + " = ?";
      params.push_back(value);
    }
    // The id from before the change finds the row.
    params.push_back(std::int64_t(group.id));
    s.exec("UPDATE proxy_groups SET " + sets.join(", ") + " WHERE id = ?", params);
    s.touch(schema::proxyGroups().name);
  }
}

QCoro::Task<void> ProxyGroupsDao::rewrite(std::vector<ProxyGroup> groups, GroupChange change) {
  auto job = [groups = std::move(groups), change = std::move(change)](Session& s) { rewrite(s, groups, change); };
  co_await db_.run(std::move(job));
}

// Renames a name in the `use` lists of the given profiles' groups, and in their use-position
// option. With use [a, b] and positions {a: 2}, renaming a to c gives [c, b] and {c: 2}. Only the
// affected columns are written.
void ProxyGroupsDao::renameUse(Session& s, const std::vector<std::int64_t>& profileIds, const QString& newName,
                               const QString& oldName) {
  for (const auto& chunk : chunkKeys(profileIds)) {
    const std::vector<SqlValue> params(chunk.begin(), chunk.end());
    const auto rows = s.readRows<RawProxyGroup>(
        "proxy_groups",
        schema::proxyGroups().selectAll() + " WHERE profile_id IN (" + marks(chunk.size()) + ") AND use IS NOT NULL",
        params, [&](SQLite::Statement& st) { return RawProxyGroup::read(st, s); });
    for (const auto& row : rows) {
      // The list is stored as JSON text, so the SQL narrows the rows only by profile and NULL;
      // whether the name is a member is decided on the decoded list.
      if (!row.use || !row.use->contains(oldName)) continue;
      const ProxyGroup group = toProxyGroup(row);
      QStringList use = *row.use;
      for (auto& name : use)
        if (name == oldName) name = newName;
      std::optional<QString> definition;
      if (group.usePosition && group.usePosition->value(oldName)) {
        // Works on the stored text instead of encoding the group anew, so the other options stay
        // as they were stored, even those the group type did not take over.
        Json options = Json::parse(row.definition.toStdString());
        Json positions = Json::object();
        for (const auto& [name, position] : group.usePosition->entries)
          positions[(name == oldName ? newName : name).toStdString()] = position;
        options["use-position"] = positions;
        definition = QString::fromStdString(options.dump());
      }
      // Without a position for the old name the definition is not part of the UPDATE, and its text
      // stays byte for byte the same.
      if (definition) {
        s.exec("UPDATE proxy_groups SET use = ?, definition = ? WHERE id = ?", {writeStringList(use), *definition, row.id});
      } else {
        s.exec("UPDATE proxy_groups SET use = ? WHERE id = ?", {writeStringList(use), row.id});
      }
      s.touch(schema::proxyGroups().name);
    }
  }
}

QCoro::Task<void> ProxyGroupsDao::renameUse(std::vector<std::int64_t> profileIds, QString newName, QString oldName) {
  auto job = [profileIds = std::move(profileIds), newName, oldName](Session& s) {
    renameUse(s, profileIds, newName, oldName);
  };
  co_await db_.run(std::move(job));
}

// Decodes each list and looks for the whole name: a search for "a" does not find a group that uses
// "ab", as a text search would.
QCoro::Task<QSet<std::int64_t>> ProxyGroupsDao::profileIdsUsing(QString name) {
  auto job = [name](Session& s) {
    QSet<std::int64_t> ids;
    SQLite::Statement st(s.db, "SELECT profile_id, use FROM proxy_groups WHERE use IS NOT NULL");
    while (st.executeStep()) {
      const QString use = QString::fromStdString(st.getColumn(1).getString());
      if (readStringList(s, use).contains(name)) ids.insert(st.getColumn(0).getInt64());
    }
    return ids;
  };
  auto ids = co_await db_.run(std::move(job));
  co_return ids;
}

// A rule set is named in two places: in rule_provider of a RULE_SET rule, which one UPDATE per
// chunk renames, and inside the content of nesting rules, which have to be read, rewritten and
// stored one by one. The result adds up both kinds.
int RulesDao::renameRuleProvider(Session& s, const std::vector<std::int64_t>& profileIds, const QString& newName,
                                 const QString& oldName) {
  int changed = 0;
  const Renames renames{{oldName, newName}};
  for (const auto& chunk : chunkKeys(profileIds)) {
    const QString owners = "profile_id IN (" + marks(chunk.size()) + ")";
    // The order follows the question marks: for the profiles 4 and 9 the parameters are new name,
    // 4, 9, old name.
    std::vector<SqlValue> params{newName};
    params.insert(params.end(), chunk.begin(), chunk.end());
    params.push_back(oldName);
    changed += s.exec("UPDATE rules SET rule_provider = ? WHERE " + owners +
                          " AND rule_action = 'RULE_SET' AND rule_provider = ?",
                      params);
    std::vector<SqlValue> candidates(chunk.begin(), chunk.end());
    // LIKE only narrows the candidates. It ignores ASCII case, treats % and _ in the name as
    // wildcards and also finds the name within a longer one; ruleSetsOf below makes the exact
    // decision.
    candidates.push_back("%" + oldName + "%");
    const auto rows = s.readRows<RawRule>(
        "rules", schema::rules().selectAll() + " WHERE " + owners + " AND " + kNestingActions + " AND content LIKE ?",
        candidates, RawRule::read);
    for (const auto& row : rows) {
      const Rule rule = toRule(row);
      if (!ruleSetsOf(rule).contains(oldName)) continue;
      const Rule renamed = renamedRuleSets(rule, renames);
      // Only the content is written, so the row's other columns keep their stored values.
      s.exec("UPDATE rules SET content = ? WHERE id = ?", {sqlText(renamed.content), row.id});
      ++changed;
    }
  }
  if (changed > 0) s.touch(schema::rules().name);
  return changed;
}

QCoro::Task<int> RulesDao::renameRuleProvider(std::vector<std::int64_t> profileIds, QString newName, QString oldName) {
  auto job = [profileIds = std::move(profileIds), newName, oldName](Session& s) {
    return renameRuleProvider(s, profileIds, newName, oldName);
  };
  const int changed = co_await db_.run(std::move(job));
  co_return changed;
}

// Lists the custom profiles whose rules refer to the rule set, directly or nested. The inner join
// drops global rules along with profiles of other types. As in renameRuleProvider, LIKE selects
// candidates and ruleSetsOf confirms them.
QCoro::Task<QSet<std::int64_t>> RulesDao::profileIdsUsingRuleProvider(QString name) {
  auto job = [name](Session& s) {
    QSet<std::int64_t> ids;
    SQLite::Statement st(s.db, ("SELECT DISTINCT rules.profile_id, rule_action, content, rule_provider FROM rules "
                                "INNER JOIN profiles ON profiles.id = rules.profile_id WHERE profiles.type = 'custom' "
                                "AND ((rule_action = 'RULE_SET' AND rule_provider = ?) OR (" +
                                kNestingActions + " AND content LIKE ?))")
                                   .toStdString());
    // The first parameter must equal the provider column exactly; the second is the pattern for
    // nested content.
    bindAll(st, {name, "%" + name + "%"});
    while (st.executeStep()) {
      Rule rule;
      const auto action = enumFromName<RuleAction>(QString::fromStdString(st.getColumn(1).getString()));
      // A rule whose stored action is unknown is passed over, so one such row does not fail the
      // search.
      if (!action) continue;
      rule.ruleAction = *action;
      rule.content = readTextOrNull(st, "content");
      rule.ruleProvider = readTextOrNull(st, "rule_provider");
      // DISTINCT covers all four columns, so a profile can appear in several rows; the set reduces
      // them to one id.
      if (ruleSetsOf(rule).contains(name)) ids.insert(st.getColumn(0).getInt64());
    }
    return ids;
  };
  auto ids = co_await db_.run(std::move(job));
  co_return ids;
}


// Expects a row whose identity is already opened, since the key text is copied as it stands. NULL
// columns become the model's defaults or stay unset.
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
    // Damaged overrides fall back to the defaults, so the profile itself still loads.
    p.overrides = decodeOrRestoreDefault(
        QStringLiteral("profile overrides"),
        [&] {
          const Json j = Json::parse(row.overrides->toStdString());
          if (!j.is_object()) throw DatabaseException("expected a JSON object");
          return ProfileOverrides::safeFromJson(j);
        },
        [] { return ProfileOverrides{}; });
  }
  return p;
}

// Builds the row with the identity in clear; ProfilesDao seals it when the row is put. The update
// time loses its fraction of a second: 12999 ms is stored as 12 and reads back as 12000 ms, so a
// profile may differ from its copy after a round trip.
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
  // The argument wins; without it the profile keeps its own order, which may be absent.
  if (order) row.order = *order;
  // Default overrides are left NULL, and toProfile reads NULL as the same defaults.
  if (!(profile.overrides == ProfileOverrides{}))
    row.overrides = QString::fromStdString(profile.overrides.toJson().dump());
  return row;
}


// A name that occurs twice is kept once, at its first position. The definition is copied as it is,
// so the row must come from query() with its credentials opened.
CustomProxy toCustomProxy(const RawCustomProxy& row) {
  CustomProxy proxy;
  proxy.id = row.id;
  proxy.definition = row.definition;
  proxy.order = row.order;
  for (const auto& name : row.emptyOptions.value_or(QStringList{}))
    if (const auto field = enumFromName<ProxyField>(name); field && !proxy.emptyOptions.contains(*field))
      proxy.emptyOptions << *field;
  return proxy;
}

// Copies the definition in clear; putAllWithBatch does the sealing.
RawCustomProxy toCompanion(const CustomProxy& proxy, std::optional<QString> order) {
  RawCustomProxy row;
  row.id = proxy.id;
  row.definition = proxy.definition;
  row.order = order ? order : proxy.order;
  QStringList names;
  for (const ProxyField field : proxy.emptyOptions) names << enumNameQ(field);
  row.emptyOptions = names;
  return row;
}

ProxyDialer toProxyDialer(const RawProxyDialer& row) { return ProxyDialer{row.profileId, row.proxyId, row.target}; }

RawProxyDialer toCompanion(const ProxyDialer& dialer) {
  return RawProxyDialer{dialer.profileId, dialer.proxyId, dialer.target};
}

}  // namespace veldra
