#pragma once
// Our thin mapper over SQLiteCpp: SQL values, table descriptions that write their own
// CREATE and upsert statements, and the session a job gets on the database's connection.

#include <QSet>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/exceptions.h"

namespace veldra {

class DatabaseException : public AppException {
 public:
  using AppException::AppException;
};

// A row could not be converted into its row record; the reader skips it.
class RowException : public AppException {
 public:
  using AppException::AppException;
};

using SqlValue = std::variant<std::monostate, std::int64_t, double, QString>;
// The present columns of a partial row (a companion), in column order.
using Columns = std::vector<std::pair<QString, SqlValue>>;

SqlValue sqlText(const std::optional<QString>& text);
SqlValue sqlInt(const std::optional<std::int64_t>& value);
inline SqlValue sqlFlag(bool value) { return std::int64_t(value ? 1 : 0); }
// Stored times are whole seconds, rounded down (also before 1970).
inline std::int64_t floorSeconds(qint64 ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

void bindValue(SQLite::Statement& statement, int index, const SqlValue& value);
void bindAll(SQLite::Statement& statement, const std::vector<SqlValue>& values);

// Column readers; the NOT NULL ones throw RowException on NULL or a wrong kind.
QString readText(SQLite::Statement& s, const char* column);
std::optional<QString> readTextOrNull(SQLite::Statement& s, const char* column);
std::int64_t readInt(SQLite::Statement& s, const char* column);
std::optional<std::int64_t> readIntOrNull(SQLite::Statement& s, const char* column);
bool readFlag(SQLite::Statement& s, const char* column);

QString quoteName(const QString& name);

struct ColumnDef {
  QString name;
  QString definition;  // type, NULL/NOT NULL, DEFAULT, constraints
};

struct TableDef {
  QString name;
  std::vector<ColumnDef> columns;
  QStringList primaryKey;

  QString createSql() const;
  QString createSqlNamed(const QString& sqlName) const;
  const ColumnDef& column(const QString& name) const;
  QStringList columnNames() const;
  QString selectAll() const;  // SELECT "a", "b" FROM "t"
  QString upsertSql(const Columns& row) const;
};

// What a job sees on the connection: the handle, the tables it wrote, its warnings.
class Session {
 public:
  explicit Session(SQLite::Database& db) : db(db) {}
  SQLite::Database& db;
  QSet<QString> touched;
  QStringList warnings;

  void touch(const QString& table) { touched.insert(table); }
  void warn(const QString& text) { warnings << text; }

  int exec(const QString& sql, const std::vector<SqlValue>& params = {});
  std::int64_t put(const TableDef& table, const Columns& row);
  int remove(const TableDef& table, const QString& where, const std::vector<SqlValue>& params = {});
  void deleteInChunks(const TableDef& table, const std::vector<std::int64_t>& keys, const QString& keyColumn);
  std::int64_t count(const TableDef& table);

  // Runs `sql` and converts every row with `read`; an unreadable row is skipped with a warning.
  template <typename T, typename Read>
  std::vector<T> readRows(const QString& tableName, const QString& sql, const std::vector<SqlValue>& params,
                          Read read) {
    SQLite::Statement statement(db, sql.toStdString());
    bindAll(statement, params);
    std::vector<T> rows;
    while (statement.executeStep()) {
      try {
        rows.push_back(read(statement));
      } catch (const std::exception& e) {
        skipRow(tableName, e);
      }
    }
    return rows;
  }
  void skipRow(const QString& tableName, const std::exception& e);

  // Converter fallback: logged as the shared "Discarded damaged ..." warning.
  template <typename Decode, typename Fallback>
  auto decodeOr(const QString& subject, Decode decode, Fallback fallback) -> decltype(decode()) {
    try {
      return decode();
    } catch (const std::exception& e) {
      warn("Discarded damaged " + subject + " and restored defaults: " + compactText(e));
    }
    return fallback();
  }
  static QString compactText(const std::exception& e);

  // A prepared statement kept for the rest of the job, reset and cleared for reuse.
  SQLite::Statement& prepared(const QString& sql);

 private:
  std::unordered_map<QString, std::unique_ptr<SQLite::Statement>> statements_;
  struct UpsertShape {
    const TableDef* table;
    QStringList columns;
    QString sql;
  };
  std::deque<UpsertShape> upserts_;
};

constexpr int kDeleteChunkSize = 900;
// Consecutive chunks of at most kDeleteChunkSize keys, in iteration order.
std::vector<std::vector<std::int64_t>> chunkKeys(const std::vector<std::int64_t>& keys);

// Statements collected by access objects and run in order in one transaction.
class Batch {
 public:
  void add(std::function<void(Session&)> statement) { statements_.push_back(std::move(statement)); }
  bool empty() const { return statements_.empty(); }
  void runIn(Session& session) const {
    for (const auto& s : statements_) s(session);
  }

 private:
  std::vector<std::function<void(Session&)>> statements_;
};

}  // namespace veldra
