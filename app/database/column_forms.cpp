/*
 * Reads SQLite values without letting SQLite convert between types, stores string maps and lists
 * as JSON text, and builds small statements shared by tables that belong to profiles. Column
 * readers exist in two forms, one over the wrapper library's statement and one over RawStatement,
 * which calls the C interface directly; both check for NULL and type before fetching the value.
 * The JSON readers hand their decoding and an empty fallback to the session.
 */
#include "database/column_forms.h"

#include <sqlite3.h>

#include <cstring>

namespace veldra {

// The project's reader: the library's tree, read through simdjson where it can be.
Json parseJsonText(const QString& text) { return parseJson(text); }

namespace {
// One look-up of the value's type: the NULL and kind checks share it.
int presentType(const SQLite::Column& c, bool nullable) {
  const int type = c.getType();
  // With `nullable` set, the NULL type is returned for the caller to test; otherwise it is an
  // error that names the column.
  if (type == SQLite::Null && !nullable) {
    throw RowException(QStringLiteral("%1: unexpected NULL").arg(QString::fromUtf8(c.getName())));
  }
  return type;
}

// SQLite types belong to values, not columns, and its getters convert silently. Without this check
// an integer 5 would be read as the text "5", and the text "abc" as the integer 0.
void expect(const SQLite::Column& c, int type, int wanted, const char* kind) {
  if (type != wanted) throw RowException(QStringLiteral("%1: expected %2").arg(QString::fromUtf8(c.getName()), kind));
}

// Takes the type found earlier, because SQLite leaves a value's type undefined once a getter has
// converted it. The explicit byte count keeps text with embedded zero bytes whole.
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

// Copies nothing: the view points into SQLite's own memory and holds only until the statement is
// stepped, reset or destroyed. Copy the bytes if they must live past the current row.
std::string_view readTextBytesAt(SQLite::Statement& st, int index) {
  const SQLite::Column c = st.getColumn(index);
  expect(c, presentType(c, false), SQLite::TEXT, "text");
  const char* text = c.getText();
  return std::string_view(text, std::size_t(c.getBytes()));
}

RawStatement::RawStatement(SQLite::Database& db, const QString& sql, const std::vector<SqlValue>& params)
    : db_(db.getHandle()) {
  const QByteArray text = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &handle_, nullptr);
  if (rc != SQLITE_OK) throw SQLite::Exception(db_, rc);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite counts parameters from 1, so params[0] goes to parameter 1.
    const int at = int(i) + 1;
    const SqlValue& value = params[i];
    int bound = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
      bound = sqlite3_bind_null(handle_, at);
    } else if (auto n = std::get_if<std::int64_t>(&value)) {
      bound = sqlite3_bind_int64(handle_, at, *n);
    } else if (auto d = std::get_if<double>(&value)) {
      bound = sqlite3_bind_double(handle_, at, *d);
    } else {
      const QByteArray utf8 = std::get<QString>(value).toUtf8();
      // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because `utf8` dies at
      // the end of this block, before the first step. An empty string is bound as empty text, not
      // as NULL.
      bound = sqlite3_bind_text(handle_, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    if (bound != SQLITE_OK) {
      // A constructor that throws gets no destructor call, so the handle has to be released here.
      sqlite3_finalize(handle_);
      throw SQLite::Exception(db_, bound);
    }
  }
}

RawStatement::~RawStatement() { sqlite3_finalize(handle_); }

// True means a row is ready to read, false that the statement has finished; any other result, a
// busy database included, throws.
bool RawStatement::step() {
  const int rc = sqlite3_step(handle_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SQLite::Exception(db_, rc);
}

// Walks the columns and compares names with case; the first of two equal names wins. Callers
// reading many rows can look the index up once and reuse it.
int RawStatement::index(const char* column) const {
  const int n = sqlite3_column_count(handle_);
  for (int i = 0; i < n; ++i) {
    if (std::strcmp(sqlite3_column_name(handle_, i), column) == 0) return i;
  }
  throw SQLite::Exception(std::string("Unknown column name: ") + column);
}

int RawStatement::typeOf(int index, bool nullable) const {
  // Has to run before the value is fetched, since fetching may convert it and make the type
  // meaningless.
  const int type = sqlite3_column_type(handle_, index);
  if (type == SQLITE_NULL && !nullable) {
    throw RowException(QStringLiteral("%1: unexpected NULL").arg(QString::fromUtf8(sqlite3_column_name(handle_, index))));
  }
  return type;
}

void RawStatement::wrongKind(int index, const char* kind) const {
  throw RowException(QStringLiteral("%1: expected %2").arg(QString::fromUtf8(sqlite3_column_name(handle_, index)), kind));
}

std::string_view RawStatement::textBytes(int index) const {
  if (typeOf(index, false) != SQLITE_TEXT) wrongKind(index, "text");
  // The text first, then its length: the length is that of the form the text call made.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, index));
  const int size = sqlite3_column_bytes(handle_, index);
  // SQLite can return a null pointer here when memory runs out; it becomes an empty view. As with
  // any SQLite text pointer, the view ends with the next step or with this object.
  return text ? std::string_view(text, std::size_t(size)) : std::string_view();
}

std::optional<QString> RawStatement::textOrNull(int index) const {
  const int type = typeOf(index, true);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_TEXT) wrongKind(index, "text");
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, index));
  const int size = sqlite3_column_bytes(handle_, index);
  return QString::fromUtf8(text, size);
}

std::int64_t RawStatement::integer(int index) const {
  // A real number is refused even when it is whole: 3.0 does not pass as 3.
  if (typeOf(index, false) != SQLITE_INTEGER) wrongKind(index, "an integer");
  return sqlite3_column_int64(handle_, index);
}

std::optional<std::int64_t> RawStatement::integerOrNull(int index) const {
  const int type = typeOf(index, true);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_INTEGER) wrongKind(index, "an integer");
  return sqlite3_column_int64(handle_, index);
}

QString writeStringMap(const std::vector<std::pair<QString, QString>>& map) {
  Json j = Json::object();
  // A repeated key keeps its last value: a=1 followed by a=2 is written as {"a":"2"}. An empty
  // input gives {}.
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
          // One value of another type rejects the whole map. The entries gathered so far are local
          // to this function and are dropped with it.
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
  // Most stored lists are empty; they need no parser.
  if (text == QLatin1StringView("[]")) return {};
  // Reached by anything but the exact text "[]"; "[ ]" is parsed and gives the same empty list.
  // The subject is passed along to name what was being decoded.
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
  // Keeps the first occurrence and the order: b, a, b becomes b, a.
  list.removeDuplicates();
  return list;
}

SqlValue sqlList(const std::optional<QStringList>& list) {
  // No list and an empty list stay distinct in the database: the first becomes NULL, the second
  // the text "[]".
  if (!list) return std::monostate{};
  return writeStringList(*list);
}

// Three gives "?, ?, ?" and zero gives an empty string.
QString sqlMarks(std::size_t n) {
  QStringList m;
  for (std::size_t i = 0; i < n; ++i) m << QStringLiteral("?");
  return m.join(", ");
}

int renameInProfile(Session& s, const TableDef& table, const QString& column, std::int64_t profileId,
                    const QString& newName, const QString& oldName) {
  // Table and column names cannot be bound as parameters, so they are quoted into the text; the
  // values are bound in the order the marks appear: new name, profile, old name. Other profiles
  // that use the same old name keep it.
  const QString name = quoteName(table.column(column).name);
  const int changed = s.exec("UPDATE " + quoteName(table.name) + " SET " + name + " = ? WHERE profile_id = ? AND " +
                                 name + " = ?",
                             {newName, profileId, oldName});
  // The table is touched only when a row changed, so a rename that matches nothing does not mark
  // it.
  if (changed > 0) s.touch(table.name);
  return changed;
}

// Maps each profile to those of the given names that its rows use; a profile without a match has
// no entry. Asked for A and B, with profile 1 using A twice and profile 2 using only C, the result
// is 1 with A alone.
std::map<std::int64_t, QSet<QString>> profilesNaming(Session& s, const TableDef& table, const QString& column,
                                                     const QSet<QString>& names) {
  std::map<std::int64_t, QSet<QString>> found;
  if (names.isEmpty()) return found;
  std::vector<SqlValue> params;
  for (const auto& n : names) params.push_back(n);
  const QString name = quoteName(table.column(column).name);
  // Rows without a profile are left out because getInt64() would read their NULL as 0 and file
  // them under a profile 0. Each name takes one parameter, so SQLite's parameter limit also bounds
  // the set.
  SQLite::Statement st(s.db, ("SELECT DISTINCT profile_id, " + name + " FROM " + quoteName(table.name) +
                              " WHERE profile_id IS NOT NULL AND " + name + " IN (" + sqlMarks(params.size()) + ")")
                                 .toStdString());
  bindAll(st, params);
  while (st.executeStep()) found[st.getColumn(0).getInt64()].insert(QString::fromStdString(st.getColumn(1).getString()));
  return found;
}

}  // namespace veldra
