#include "database/column_forms.h"

namespace veldra {

Json parseJsonText(const QString& text) { return Json::parse(text.toStdString()); }

namespace {
// One look-up of the value's type: the NULL and kind checks share it.
int presentType(const SQLite::Column& c, bool nullable) {
  const int type = c.getType();
  if (type == SQLite::Null && !nullable) {
    throw RowException(QStringLiteral("%1: unexpected NULL").arg(QString::fromUtf8(c.getName())));
  }
  return type;
}

void expect(const SQLite::Column& c, int type, int wanted, const char* kind) {
  if (type != wanted) throw RowException(QStringLiteral("%1: expected %2").arg(QString::fromUtf8(c.getName()), kind));
}

QString textOf(const SQLite::Column& c, int type) {
  expect(c, type, SQLite::TEXT, "text");
  return QString::fromUtf8(c.getText(), c.getBytes());
}

std::int64_t intOf(const SQLite::Column& c, int type) {
  expect(c, type, SQLite::INTEGER, "an integer");
  return c.getInt64();
}

// A nullable column's value through `of`, nothing for NULL.
template <typename T>
std::optional<T> orNull(SQLite::Statement& st, int index, T (*of)(const SQLite::Column&, int)) {
  const SQLite::Column c = st.getColumn(index);
  const int type = presentType(c, true);
  if (type == SQLite::Null) return std::nullopt;
  return of(c, type);
}
}  // namespace

QString readTextAt(SQLite::Statement& st, int index) {
  const SQLite::Column c = st.getColumn(index);
  return textOf(c, presentType(c, false));
}

std::optional<QString> readTextOrNullAt(SQLite::Statement& st, int index) { return orNull(st, index, textOf); }

std::int64_t readIntAt(SQLite::Statement& st, int index) {
  const SQLite::Column c = st.getColumn(index);
  return intOf(c, presentType(c, false));
}

std::optional<std::int64_t> readIntOrNullAt(SQLite::Statement& st, int index) { return orNull(st, index, intOf); }

std::string_view readTextBytesAt(SQLite::Statement& st, int index) {
  const SQLite::Column c = st.getColumn(index);
  expect(c, presentType(c, false), SQLite::TEXT, "text");
  const char* text = c.getText();
  return std::string_view(text, std::size_t(c.getBytes()));
}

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
