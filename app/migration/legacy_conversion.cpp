/*
 * Converts a config document with text ids into MigrationData with numeric ids. Scripts come
 * first, then rules, then profiles, all through one IdMap, because later parts refer to ids handed
 * out earlier. Script and profile files are written under their new ids along the way, so a
 * JsonError can come after some files already exist. convertLegacyData() runs the whole conversion
 * in a worker and returns the ids used; passing them in again yields the same ids and file names.
 */
#include "migration/legacy_conversion.h"

#include <QDir>
#include <QHash>

#include "base/async.h"
#include "base/clock.h"
#include "base/file_utils.h"
#include "base/ids.h"

namespace veldra {

namespace {

// One new id per old text id, shared by scripts, rules and profiles.
class IdMap {
 public:
  explicit IdMap(LegacyIds known = {}) : known_(std::move(known)) {}
  // Looks among the ids of this run, then among the known ones, and only then makes a new one.
  // With "a" known as 7, get("a") gives 7, while get("b") makes an id that later calls for "b"
  // repeat.
  qint64 get(const QString& old) {
    const auto it = ids_.constFind(old);
    if (it != ids_.constEnd()) return *it;
    const auto recorded = known_.constFind(old);
    const qint64 id = recorded != known_.constEnd() ? *recorded : snowflake().id();
    ids_.insert(old, id);
    return id;
  }
  // Creates nothing and ignores known_: a reference resolves only if get() has been asked for that
  // id in this run.
  std::optional<qint64> find(const QString& old) const {
    const auto it = ids_.constFind(old);
    return it == ids_.constEnd() ? std::nullopt : std::optional<qint64>(*it);
  }

  // Known ids that this run never asked for are left out.
  LegacyIds used() const {
    LegacyIds out;
    for (auto it = ids_.constBegin(); it != ids_.constEnd(); ++it) out.insert(it.key(), it.value());
    return out;
  }

 private:
  LegacyIds known_;
  QHash<QString, qint64> ids_;
};

// A missing key and an explicit null are treated alike.
bool isAbsent(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() || it->is_null();
}

// The value under `key`, or null.
Json valueOf(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() ? Json() : *it;
}

// A text or none; anything else is a damaged entry.
std::optional<QString> optText(const Json& j, const char* key, const QString& where) {
  if (isAbsent(j, key)) return std::nullopt;
  const Json& v = j.at(key);
  if (!v.is_string()) throw JsonError(where + "." + key, "expected a string, found " + jsonTypeName(v));
  return fromStd(v.get<std::string>());
}

// For entries that cannot be used without the text: where optText() returns none, this throws with
// the path, such as "rules[2].id".
QString reqText(const Json& j, const char* key, const QString& where) {
  auto text = optText(j, key, where);
  if (!text) throw JsonError(where + "." + key, QStringLiteral("missing string"));
  return *text;
}

// The list under `key`, or nullptr when missing or null.
Json* listAt(Json& j, const char* key, const QString& where) {
  // The result points into `j`, so callers edit the document through it. It must not be kept once
  // keys are added to the mapping that holds it.
  if (isAbsent(j, key)) return nullptr;
  Json& v = j[key];
  if (!v.is_array()) throw JsonError(where.isEmpty() ? QString(key) : where + "." + key, "expected a list, found " + jsonTypeName(v));
  return &v;
}

// A missing list counts as empty, so loops need no null check of their own.
std::size_t sizeOf(const Json* list) { return list ? list->size() : 0; }

// The mapping under `key`, or nullptr when missing or null.
Json* mapAt(Json& j, const char* key, const QString& where) {
  if (isAbsent(j, key)) return nullptr;
  Json& v = j[key];
  if (!v.is_object()) throw JsonError(where.isEmpty() ? QString(key) : where + "." + key, "expected a mapping, found " + jsonTypeName(v));
  return &v;
}

// A missing value becomes an empty text; one of another type still throws.
QString valueText(const Json& entry, const QString& where) { return optText(entry, "value", where).value_or(QString()); }

}  // namespace

// `ids` may be null. Otherwise it supplies the known ids and receives the used ones at the end, so
// an exception leaves the caller's map unchanged.
MigrationData migrateLegacyConfig(Json configMap, const QString& sourcePath, const QString& targetPath,
                                  LegacyIds* ids) {
  if (!configMap.is_object()) throw JsonError({}, "expected a mapping, found " + jsonTypeName(configMap));
  Json& doc = configMap;
  IdMap idMap(ids ? *ids : LegacyIds());
  MigrationData data;

  if (Json* accessControl = mapAt(doc, "accessControl", {})) {
    (*accessControl)["enable"] = valueOf(doc, "isAccessControl");
    // Has to come before the next step, which copies this entry on. A top-level "isAccessControl"
    // of true thus ends up as vpnProps.accessControlProps.enable.
    if (Json* vpn = mapAt(doc, "vpnProps", {})) (*vpn)["accessControl"] = *accessControl;
  }
  // Without a top-level "accessControl", whatever "vpnProps" already held is used, or null.
  if (Json* vpn = mapAt(doc, "vpnProps", {})) (*vpn)["accessControlProps"] = valueOf(*vpn, "accessControl");
  doc["davProps"] = valueOf(doc, "dav");
  // A missing mapping starts out empty, so "appSettingProps" is always a mapping. The old keys
  // stay in the document beside the new ones.
  Json appSetting = isAbsent(doc, "appSetting") ? Json::object() : *mapAt(doc, "appSetting", {});
  appSetting["restoreStrategy"] = valueOf(appSetting, "recoveryStrategy");
  doc["appSettingProps"] = std::move(appSetting);
  doc["proxiesStyleProps"] = valueOf(doc, "proxiesStyle");

  // Scripts: the top-level list, else the one inside "scriptProps".
  Json* scripts = listAt(doc, "scripts", {});
  QString scriptsWhere = QStringLiteral("scripts");
  // An empty top-level list counts as missing, so the nested one gets its chance.
  if (sizeOf(scripts) == 0) {
    if (Json* scriptProps = mapAt(doc, "scriptProps", {})) {
      scripts = listAt(*scriptProps, "scripts", QStringLiteral("scriptProps"));
      scriptsWhere = QStringLiteral("scriptProps.scripts");
    }
  }
  const QString scriptsDir = QDir(targetPath).filePath(QStringLiteral("scripts"));
  for (std::size_t i = 0; i < sizeOf(scripts); ++i) {
    const Json& entry = (*scripts)[i];
    const QString where = QStringLiteral("%1[%2]").arg(scriptsWhere).arg(i);
    if (!entry.is_object()) throw JsonError(where, "expected a mapping, found " + jsonTypeName(entry));
    const auto id = optText(entry, "id", where);
    const auto content = optText(entry, "content", where);
    const auto label = optText(entry, "label", where);
    // An incomplete script is skipped before it gets an id, so a profile that refers to it later
    // finds none. A field of the wrong type has already thrown.
    if (!id || !content || !label) continue;
    Script script;
    script.id = idMap.get(*id);
    blocking::safeWriteAsString(AppPath::scriptPathIn(scriptsDir, QString::number(script.id)), *content);
    script.label = *label;
    script.lastUpdateTime = appClock().now().toLocalTime();
    data.scripts.push_back(std::move(script));
  }

  Json* rules = listAt(doc, "rules", {});
  for (std::size_t i = 0; i < sizeOf(rules); ++i) {
    Json& entry = (*rules)[i];
    const QString where = QStringLiteral("rules[%1]").arg(i);
    if (!entry.is_object()) throw JsonError(where, "expected a mapping, found " + jsonTypeName(entry));
    // Unlike scripts and profiles, a rule without an id stops the conversion.
    const qint64 id = idMap.get(reqText(entry, "id", where));
    const QString value = valueText(entry, where);
    entry["id"] = id;
    data.rules.push_back(Rule::parse(value, id));
  }

  const QString sourceProfiles = QDir(sourcePath).filePath(QStringLiteral("profiles"));
  const QString targetProfiles = QDir(targetPath).filePath(QStringLiteral("profiles"));
  Json* profiles = listAt(doc, "profiles", {});
  for (std::size_t i = 0; i < sizeOf(profiles); ++i) {
    Json& entry = (*profiles)[i];
    const QString where = QStringLiteral("profiles[%1]").arg(i);
    if (!entry.is_object()) throw JsonError(where, "expected a mapping, found " + jsonTypeName(entry));
    const auto oldId = optText(entry, "id", where);
    // A profile without an id is skipped whole: no file is copied and its rules are not read.
    if (!oldId) continue;
    const qint64 id = idMap.get(*oldId);
    entry["id"] = id;
    if (Json* overwrite = mapAt(entry, "overwrite", where)) {
      const QString owWhere = where + ".overwrite";
      if (Json* standard = mapAt(*overwrite, "standardOverwrite", owWhere)) {
        const QString stWhere = owWhere + ".standardOverwrite";
        const Json* added = listAt(*standard, "addedRules", stWhere);
        for (std::size_t k = 0; k < sizeOf(added); ++k) {
          const Json& rule = (*added)[k];
          const QString ruleWhere = QStringLiteral("%1.addedRules[%2]").arg(stWhere).arg(k);
          if (!rule.is_object()) throw JsonError(ruleWhere, "expected a mapping, found " + jsonTypeName(rule));
          Rule parsed = Rule::parse(valueText(rule, ruleWhere), idMap.get(reqText(rule, "id", ruleWhere)));
          // Ties the rule to this profile; rules from the top-level list get no profile here.
          parsed.profileId = id;
          data.rules.push_back(std::move(parsed));
        }
        const Json* disabled = listAt(*standard, "disabledRuleIds", stWhere);
        for (std::size_t k = 0; k < sizeOf(disabled); ++k) {
          const Json& old = (*disabled)[k];
          if (!old.is_string()) {
            throw JsonError(QStringLiteral("%1.disabledRuleIds[%2]").arg(stWhere).arg(k),
                            "expected a string, found " + jsonTypeName(old));
          }
          // Top-level rules and this profile's added rules already have their ids by now. An id
          // not met so far, such as that of a rule added by a later profile, is dropped.
          if (const auto ruleId = idMap.find(fromStd(old.get<std::string>()))) {
            data.disabledRules.push_back(DisabledRule{id, *ruleId});
          }
        }
      }
      // Three cases: unset means there was no "scriptOverwrite" and the key is left alone, null
      // means no converted script matches, and a number is the script's new id.
      std::optional<Json> scriptId;
      if (Json* scriptOverwrite = mapAt(*overwrite, "scriptOverwrite", owWhere)) {
        const auto oldScript = optText(*scriptOverwrite, "scriptId", owWhere + ".scriptOverwrite");
        const auto newId = oldScript ? idMap.find(*oldScript) : std::nullopt;
        scriptId = newId ? Json(*newId) : Json();
      }
      const Json type = valueOf(*overwrite, "type");
      // Adding keys to the entry may move its values: `overwrite` is not used after this.
      if (scriptId) entry["scriptId"] = *scriptId;
      // Any type other than "script" becomes "standard". A profile without "overwrite" does not
      // get this key.
      entry["extendType"] = type.is_string() && type.get<std::string>() == "script" ? "script" : "standard";
    }
    const Json url = valueOf(entry, "url");
    // Decided by the address alone: a non-empty text makes it "url", while a missing, null or
    // empty one makes it "file".
    entry["type"] = url.is_string() && !url.get<std::string>().empty() ? "url" : "file";
    // The old text id names the source and the new id the target, which is why `oldId` is kept
    // after entry["id"] was replaced.
    blocking::safeCopy(QDir(sourceProfiles).filePath(*oldId + ".yaml"),
                       QDir(targetProfiles).filePath(QString::number(id) + ".yaml"));
    try {
      data.profiles.push_back(Profile::fromJson(entry));
    } catch (const JsonError& e) {
      // Puts the entry's place, such as "profiles[3]", into the error, since Profile::fromJson()
      // sees only the entry.
      throw e.within(where);
    }
  }

  const Json current = valueOf(doc, "currentProfileId");
  // Looked up after the profiles, when their ids exist. A selection that matches no converted
  // entry becomes null.
  const auto currentId = current.is_string() ? idMap.find(fromStd(current.get<std::string>())) : std::nullopt;
  doc["currentProfileId"] = currentId ? Json(*currentId) : Json();

  // `doc` refers to configMap, so this move takes all the edits along and has to follow the last
  // of them.
  data.configMap = std::move(configMap);
  if (ids) *ids = idMap.used();
  return data;
}

// Starts with no known ids and drops the ones used, so running it twice gives the same entries
// different ids.
QCoro::Task<MigrationData> oldToNowTask(Json configMap, AppPath& paths) {
  LegacyConversion converted = co_await convertLegacyData(std::move(configMap), LegacyIds(), paths);
  MigrationData data = std::move(converted.data);
  co_return data;
}

QCoro::Task<LegacyConversion> convertLegacyData(Json configMap, LegacyIds knownIds, AppPath& paths) {
  // The directory is fetched before the worker starts; the job then owns copies of all it needs
  // and does not touch `paths`.
  const QString home = co_await paths.homeDirPath();
  auto job = [configMap = std::move(configMap), knownIds = std::move(knownIds), home]() mutable {
    LegacyConversion out;
    out.ids = std::move(knownIds);
    // The home directory is both source and target, so converted files land in the same folders as
    // the old ones. out.ids goes in as the known ids and comes back as the used ones.
    out.data = migrateLegacyConfig(std::move(configMap), home, home, &out.ids);
    return out;
  };
  co_return co_await runInWorker(std::move(job));
}

}  // namespace veldra
