#include "database/column_forms.h"

namespace veldra {

Json parseJsonText(const QString& text) { return Json::parse(text.toStdString()); }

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

SqlValue sqlList(const std::optional<QStringList>& list) {
  if (!list) return std::monostate{};
  return writeStringList(*list);
}

QString sqlMarks(std::size_t n) {
  QStringList m;
  for (std::size_t i = 0; i < n; ++i) m << QStringLiteral("?");
  return m.join(", ");
}

int renameInProfile(Session& s, const TableDef& table, const QString& column, std::int64_t profileId,
                    const QString& newName, const QString& oldName) {
  const QString name = quoteName(table.column(column).name);
  const int changed = s.exec("UPDATE " + quoteName(table.name) + " SET " + name + " = ? WHERE profile_id = ? AND " +
                                 name + " = ?",
                             {newName, profileId, oldName});
  if (changed > 0) s.touch(table.name);
  return changed;
}

std::map<std::int64_t, QSet<QString>> profilesNaming(Session& s, const TableDef& table, const QString& column,
                                                     const QSet<QString>& names) {
  std::map<std::int64_t, QSet<QString>> found;
  if (names.isEmpty()) return found;
  std::vector<SqlValue> params;
  for (const auto& n : names) params.push_back(n);
  const QString name = quoteName(table.column(column).name);
  SQLite::Statement st(s.db, ("SELECT DISTINCT profile_id, " + name + " FROM " + quoteName(table.name) +
                              " WHERE profile_id IS NOT NULL AND " + name + " IN (" + sqlMarks(params.size()) + ")")
                                 .toStdString());
  bindAll(st, params);
  while (st.executeStep()) found[st.getColumn(0).getInt64()].insert(QString::fromStdString(st.getColumn(1).getString()));
  return found;
}

}  // namespace veldra
