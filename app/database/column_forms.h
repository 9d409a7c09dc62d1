#pragma once
// Column forms shared by several tables: JSON text lists and maps, stored enumeration
// names, and the statement pieces the access objects have in common.

#include <QString>
#include <QStringList>

#include <QSet>

#include <cstddef>
#include <map>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/enum_table.h"
#include "base/json.h"
#include "database/sql.h"

namespace veldra {

// Converters shared by several tables; damaged text falls back with a warning.
QString writeStringMap(const std::vector<std::pair<QString, QString>>& map);
std::vector<std::pair<QString, QString>> readStringMap(Session& s, const QString& text);
QString writeStringList(const QStringList& list);
QStringList readStringList(Session& s, const QString& text, const QString& subject = QStringLiteral("string list"));
QStringList readStringSet(Session& s, const QString& text);
// A list column that may be NULL.
SqlValue sqlList(const std::optional<QStringList>& list);

Json parseJsonText(const QString& text);

// The column readers over a column found by position: a large read looks each name up once
// for all of its rows instead of once per value. They throw as the readers by name.
QString readTextAt(SQLite::Statement& st, int index);
std::optional<QString> readTextOrNullAt(SQLite::Statement& st, int index);
std::int64_t readIntAt(SQLite::Statement& st, int index);
std::optional<std::int64_t> readIntOrNullAt(SQLite::Statement& st, int index);
inline bool readFlagAt(SQLite::Statement& st, int index) { return readIntAt(st, index) != 0; }
// A NOT NULL text column's UTF-8 bytes as the statement holds them, until it steps on.
std::string_view readTextBytesAt(SQLite::Statement& st, int index);

// A statement read straight on SQLite's handle, for reads of many rows: the binding's column
// wrapper costs a shared-pointer copy and several checks per value. Binds as bindAll, and its
// readers throw as the readers above.
class RawStatement {
 public:
  RawStatement(SQLite::Database& db, const QString& sql, const std::vector<SqlValue>& params);
  ~RawStatement();
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;

  bool step();  // false after the last row; an SQLite error throws
  int index(const char* column) const;
  std::optional<QString> textOrNull(int index) const;
  std::int64_t integer(int index) const;
  std::optional<std::int64_t> integerOrNull(int index) const;
  bool flag(int index) const { return integer(index) != 0; }
  std::string_view textBytes(int index) const;  // NOT NULL text, valid until the next step

 private:
  int typeOf(int index, bool nullable) const;
  [[noreturn]] void wrongKind(int index, const char* kind) const;
  struct sqlite3_stmt* handle_ = nullptr;
  struct sqlite3* db_ = nullptr;
};

// An enumeration named by its identifier's bytes; an unknown name makes the row unreadable.
template <typename E>
E enumFromBytes(std::string_view name, const QString& column) {
  for (const auto& [v, ignored] : EnumNames<E>::table) {
    if (enumName(v) == name) return v;
  }
  throw RowException(QStringLiteral("%1: `%2` is not a known name")
                         .arg(column, QString::fromUtf8(name.data(), qsizetype(name.size()))));
}

// An enumeration stored by identifier name; an unknown name makes the row unreadable.
// Compared as bytes: a large read meets the name in every row.
template <typename E>
E readEnumAt(SQLite::Statement& st, int index) {
  return enumFromBytes<E>(readTextBytesAt(st, index), QString::fromUtf8(st.getColumnName(index)));
}

template <typename E>
E readEnum(SQLite::Statement& st, const char* column) {
  return readEnumAt<E>(st, st.getColumnIndex(column));
}

// Order keys ascending; rows without a key last.
inline const QString kOrderKeyOrder = QStringLiteral(" ORDER BY \"order\" ASC NULLS LAST");

// "?, ?, ?" for n parameters.
QString sqlMarks(std::size_t n);

// Renames a name held in `column` of one profile's rows of `table`; the count of rows
// changed. Marks the table only when a row changed. Runs inside the caller's job.
int renameInProfile(Session& s, const TableDef& table, const QString& column, std::int64_t profileId,
                    const QString& newName, const QString& oldName);

// For every profile whose rows of `table` hold one of `names` in `column`: those names.
// Rows of no profile are left out. Runs inside the caller's job.
std::map<std::int64_t, QSet<QString>> profilesNaming(Session& s, const TableDef& table, const QString& column,
                                                     const QSet<QString>& names);

}  // namespace veldra
