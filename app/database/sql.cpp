/*
 * Builds SQL text from table definitions and runs it with bound values. Names are quoted into the
 * text, while values travel as parameters through bindValue, with an empty optional becoming NULL.
 * Session::put and Session::remove touch the table they write, and put keeps both the upsert text
 * and the prepared statement for reuse. Conditions and column definitions are inserted as they
 * stand, so they must already be valid SQL.
 */
#include "database/sql.h"

#include "base/common_print.h"
#include "database/column_forms.h"

namespace veldra {

SqlValue sqlText(const std::optional<QString>& text) {
  if (!text) return std::monostate{};
  return *text;
}

SqlValue sqlInt(const std::optional<std::int64_t>& value) {
  if (!value) return std::monostate{};
  return *value;
}

void bindValue(SQLite::Statement& statement, int index, const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    // Binding an index without a value binds NULL.
    statement.bind(index);
  } else if (auto i = std::get_if<std::int64_t>(&value)) {
    statement.bind(index, static_cast<std::int64_t>(*i));
  } else if (auto d = std::get_if<double>(&value)) {
    statement.bind(index, *d);
  } else {
    statement.bind(index, std::get<QString>(value).toStdString());
  }
}

void bindAll(SQLite::Statement& statement, const std::vector<SqlValue>& values) {
  // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
  for (std::size_t i = 0; i < values.size(); ++i) bindValue(statement, int(i) + 1, values[i]);
}

QString readText(SQLite::Statement& s, const char* column) { return readTextAt(s, s.getColumnIndex(column)); }

std::optional<QString> readTextOrNull(SQLite::Statement& s, const char* column) {
  return readTextOrNullAt(s, s.getColumnIndex(column));
}

std::int64_t readInt(SQLite::Statement& s, const char* column) { return readIntAt(s, s.getColumnIndex(column)); }

std::optional<std::int64_t> readIntOrNull(SQLite::Statement& s, const char* column) {
  return readIntOrNullAt(s, s.getColumnIndex(column));
}

bool readFlag(SQLite::Statement& s, const char* column) { return readInt(s, column) != 0; }

// Doubles inner quotes, so a"b becomes "a""b". Quoting is also what lets a column be called
// `order`, an SQL keyword.
QString quoteName(const QString& name) {
  QString q = name;
  q.replace('"', "\"\"");
  return '"' + q + '"';
}

QString TableDef::createSql() const { return createSqlNamed(name); }

// Takes the name separately, so the same columns can be created under another table name. The key
// is written as a table constraint because it may span columns, as in PRIMARY KEY ("profile_id",
// "rule_id").
QString TableDef::createSqlNamed(const QString& sqlName) const {
  QStringList parts;
  for (const auto& c : columns) parts << quoteName(c.name) + ' ' + c.definition;
  QStringList keys;
  for (const auto& k : primaryKey) keys << quoteName(k);
  parts << "PRIMARY KEY (" + keys.join(", ") + ")";
  return "CREATE TABLE IF NOT EXISTS " + quoteName(sqlName) + " (" + parts.join(", ") + ")";
}

// The reference points into this TableDef and is valid only as long as it is. An unknown name
// throws.
const ColumnDef& TableDef::column(const QString& columnName) const {
  for (const auto& c : columns)
    if (c.name == columnName) return c;
  throw DatabaseException("No column " + columnName + " in " + name);
}

QStringList TableDef::columnNames() const {
  QStringList names;
  for (const auto& c : columns) names << c.name;
  return names;
}

QString TableDef::selectAll() const {
  QStringList cols;
  for (const auto& c : columns) cols << quoteName(c.name);
  return "SELECT " + cols.join(", ") + " FROM " + quoteName(name);
}

// For id and label in scripts the text ends in ON CONFLICT ("id") DO UPDATE SET "id" =
// excluded."id", "label" = excluded."label". A conflicting row is updated in place, so columns
// absent from `row` keep their values and no delete cascade fires, as a REPLACE could cause.
QString TableDef::upsertSql(const Columns& row) const {
  QStringList cols, marks, sets;
  for (const auto& [column, value] : row) {
    (void)value;
    cols << quoteName(column);
    marks << QStringLiteral("?");
    sets << quoteName(column) + " = excluded." + quoteName(column);
  }
  QStringList keys;
  for (const auto& k : primaryKey) keys << quoteName(k);
  return "INSERT INTO " + quoteName(name) + " (" + cols.join(", ") + ") VALUES (" + marks.join(", ") +
         ") ON CONFLICT (" + keys.join(", ") + ") DO UPDATE SET " + sets.join(", ");
}

int Session::exec(const QString& sql, const std::vector<SqlValue>& params) {
  SQLite::Statement statement(db, sql.toStdString());
  bindAll(statement, params);
  return statement.exec();
}

// Keeps one statement per SQL text. A reused one must be reset before new values can be bound, and
// clearing stops old values from carrying over. If preparing throws, the slot stays null and the
// next call tries again. A further call with the same text resets the statement returned earlier.
SQLite::Statement& Session::prepared(const QString& sql) {
  auto& slot = statements_[sql];
  if (!slot) {
    slot = std::make_unique<SQLite::Statement>(db, sql.toStdString());
  } else {
    slot->reset();
    slot->clearBindings();
  }
  return *slot;
}

std::int64_t Session::put(const TableDef& table, const Columns& row) {
  const UpsertShape* shape = nullptr;
  for (const auto& known : upserts_) {
    // A shape matches on the table's address and the same columns in the same order. Order counts
    // because values are bound by position: id, label and label, id need separate statements.
    if (known.table != &table || known.columns.size() != qsizetype(row.size())) continue;
    bool same = true;
    for (std::size_t i = 0; i < row.size() && same; ++i) same = known.columns[qsizetype(i)] == row[i].first;
    if (same) {
      shape = &known;
      break;
    }
  }
  if (!shape) {
    QStringList names;
    for (const auto& c : row) names << c.first;
    upserts_.push_back({&table, names, table.upsertSql(row)});
    // Taken after the push, since adding an element may move the earlier ones.
    shape = &upserts_.back();
  }
  SQLite::Statement& statement = prepared(shape->sql);
  for (std::size_t i = 0; i < row.size(); ++i) bindValue(statement, int(i) + 1, row[i].second);
  statement.exec();
  touch(table.name);
  return db.getLastInsertRowid();
}

int Session::remove(const TableDef& table, const QString& where, const std::vector<SqlValue>& params) {
  const int n = exec("DELETE FROM " + quoteName(table.name) + " WHERE " + where, params);
  // Touched even when no row matched.
  touch(table.name);
  return n;
}

// Splits the keys because SQLite limits the parameters of one statement. With a chunk size of 3,
// seven keys would give chunks of 3, 3 and 1; no keys give no chunks.
std::vector<std::vector<std::int64_t>> chunkKeys(const std::vector<std::int64_t>& keys) {
  std::vector<std::vector<std::int64_t>> chunks;
  for (std::size_t start = 0; start < keys.size(); start += kDeleteChunkSize)
    chunks.emplace_back(keys.begin() + start, keys.begin() + std::min(keys.size(), start + kDeleteChunkSize));
  return chunks;
}

// Runs one DELETE per chunk, so all-or-nothing deletion depends on the caller's transaction. With
// no keys it neither deletes nor touches anything.
void Session::deleteInChunks(const TableDef& table, const std::vector<std::int64_t>& keys,
                             const QString& keyColumn) {
  for (const auto& chunk : chunkKeys(keys)) {
    std::vector<SqlValue> params(chunk.begin(), chunk.end());
    QStringList marks;
    for (std::size_t i = 0; i < chunk.size(); ++i) marks << QStringLiteral("?");
    remove(table, quoteName(keyColumn) + " IN (" + marks.join(", ") + ")", params);
  }
}

std::int64_t Session::count(const TableDef& table) {
  SQLite::Statement s(db, ("SELECT COUNT(*) FROM " + quoteName(table.name)).toStdString());
  return s.executeStep() ? s.getColumn(0).getInt64() : 0;
}

void Session::skipRow(const QString& tableName, const std::exception& e) {
  warn("Skipped unreadable " + tableName + " row: " + compactText(e));
}

QString Session::compactText(const std::exception& e) { return compactError(e); }

}  // namespace veldra
