#include "database/rows.h"

#include "base/enum_table.h"

namespace veldra {

namespace {
template <typename E>
E readEnum(SQLite::Statement& st, const char* column) {
  const QString name = readText(st, column);
  if (auto v = enumFromName<E>(name)) return *v;
  throw RowException(QStringLiteral("%1: `%2` is not a known name").arg(column, name));
}

Json parseJsonText(const QString& text) { return Json::parse(text.toStdString()); }
}  // namespace

QString writeStringMap(const std::vector<std::pair<QString, QString>>& map) {
  Json j = Json::object();
  for (const auto& [k, v] : map) j[k.toStdString()] = v.toStdString();
  return QString::fromStdString(j.dump());
}

std::vector<std::pair<QString, QString>> readStringMap(Session& s, const QString& text) {
  return s.decodeOr(
      "string map",
      [&] {
        const Json j = parseJsonText(text);
        if (!j.is_object()) throw RowException("expected a JSON object");
        std::vector<std::pair<QString, QString>> map;
        for (const auto& [k, v] : j.items()) {
          if (!v.is_string()) throw RowException(QString::fromStdString(k) + ": expected a string");
          map.emplace_back(QString::fromStdString(k), QString::fromStdString(v.get<std::string>()));
        }
        return map;
      },
      [] { return std::vector<std::pair<QString, QString>>{}; });
}

QString writeStringList(const QStringList& list) {
  Json j = Json::array();
  for (const auto& v : list) j.push_back(v.toStdString());
  return QString::fromStdString(j.dump());
}

QStringList readStringList(Session& s, const QString& text, const QString& subject) {
  return s.decodeOr(
      subject,
      [&] {
        const Json j = parseJsonText(text);
        if (!j.is_array()) throw RowException("expected a JSON array");
        QStringList list;
        for (const auto& v : j) {
          if (!v.is_string()) throw RowException("expected an array of strings");
          list << QString::fromStdString(v.get<std::string>());
        }
        return list;
      },
      [] { return QStringList{}; });
}

QStringList readStringSet(Session& s, const QString& text) {
  QStringList list = readStringList(s, text, QStringLiteral("string set"));
  list.removeDuplicates();
  return list;
}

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

Columns RawRule::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("profile_id"), sqlInt(profileId)},
          {QStringLiteral("rule_action"), enumNameQ(ruleAction)},
          {QStringLiteral("content"), sqlText(content)},
          {QStringLiteral("rule_target"), sqlText(ruleTarget)},
          {QStringLiteral("rule_provider"), sqlText(ruleProvider)},
          {QStringLiteral("sub_rule"), sqlText(subRule)},
          {QStringLiteral("no_resolve"), sqlFlag(noResolve)},
          {QStringLiteral("src"), sqlFlag(src)},
          {QStringLiteral("order"), sqlText(order)}};
}

RawRule RawRule::read(SQLite::Statement& st) {
  RawRule r;
  r.id = readInt(st, "id");
  r.profileId = readIntOrNull(st, "profile_id");
  r.ruleAction = readEnum<RuleAction>(st, "rule_action");
  r.content = readTextOrNull(st, "content");
  r.ruleTarget = readTextOrNull(st, "rule_target");
  r.ruleProvider = readTextOrNull(st, "rule_provider");
  r.subRule = readTextOrNull(st, "sub_rule");
  r.noResolve = readFlag(st, "no_resolve");
  r.src = readFlag(st, "src");
  r.order = readTextOrNull(st, "order");
  return r;
}

namespace {
SqlValue sqlList(const std::optional<QStringList>& list) {
  if (!list) return std::monostate{};
  return writeStringList(*list);
}
}  // namespace

Columns RawProxyGroup::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("profile_id"), profileId},
          {QStringLiteral("name"), name},
          {QStringLiteral("type"), type},
          {QStringLiteral("proxies"), sqlList(proxies)},
          {QStringLiteral("use"), sqlList(use)},
          {QStringLiteral("definition"), definition},
          {QStringLiteral("order"), sqlText(order)}};
}

RawProxyGroup RawProxyGroup::read(SQLite::Statement& st, Session& s) {
  RawProxyGroup g;
  g.id = readInt(st, "id");
  g.profileId = readInt(st, "profile_id");
  g.name = readText(st, "name");
  g.type = readText(st, "type");
  if (auto proxies = readTextOrNull(st, "proxies")) g.proxies = readStringList(s, *proxies);
  if (auto use = readTextOrNull(st, "use")) g.use = readStringList(s, *use);
  const QString definition = readText(st, "definition");
  g.definition = s.decodeOr(
      "proxy group options",
      [&] {
        if (!parseJsonText(definition).is_object()) throw RowException("expected a JSON object");
        return definition;
      },
      [] { return QStringLiteral("{}"); });
  g.order = readTextOrNull(st, "order");
  return g;
}

Columns RawScript::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("label"), label},
          {QStringLiteral("last_update_time"), lastUpdateTime},
          {QStringLiteral("url"), sqlText(url)},
          {QStringLiteral("order"), sqlInt(order)}};
}

Columns RawClashProvider::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("kind"), kind},
          {QStringLiteral("label"), label},
          {QStringLiteral("url"), url},
          {QStringLiteral("behavior"), sqlText(behavior)},
          {QStringLiteral("format"), sqlText(format)},
          {QStringLiteral("order"), sqlInt(order)}};
}

Columns RawCustomProxy::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("definition"), QString::fromStdString(definition.dump())},
          {QStringLiteral("order"), sqlText(order)},
          {QStringLiteral("empty_options"), sqlList(emptyOptions)}};
}

RawCustomProxy RawCustomProxy::read(SQLite::Statement& st, Session& s) {
  RawCustomProxy p;
  p.id = readInt(st, "id");
  const QString text = readText(st, "definition");
  try {
    p.definition = parseJsonText(text);
  } catch (const std::exception& e) {
    throw RowException(QStringLiteral("definition: ") + QString::fromUtf8(e.what()));
  }
  if (!p.definition.is_object()) throw RowException("definition: expected a JSON object");
  p.order = readTextOrNull(st, "order");
  if (auto options = readTextOrNull(st, "empty_options")) p.emptyOptions = readStringSet(s, *options);
  return p;
}

}  // namespace veldra
