#pragma once
// Temporary database files and a raw SQLite handle for arranging and inspecting them; a
// fixed local key and a stored profile row for the tests that need one.

#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "base/local_config_encryption.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "support/test_support.h"

namespace veldra::test {

class DbFile {
 public:
  QString path() const { return dir_.filePath("database.sqlite"); }

  // Runs raw SQL on the file, outside the database object.
  void raw(const QStringList& statements) const {
    SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const auto& sql : statements) db.exec(sql.toStdString());
  }
  QStringList column(const QString& sql) const {
    SQLite::Database db(path().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, sql.toStdString());
    QStringList out;
    while (st.executeStep()) out << (st.getColumn(0).isNull() ? QStringLiteral("NULL")
                                                                : QString::fromStdString(st.getColumn(0).getString()));
    return out;
  }
  QString one(const QString& sql) const {
    const auto all = column(sql);
    return all.isEmpty() ? QString() : all.first();
  }
  QByteArray bytes() const {
    QFile f(path());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

 private:
  QTemporaryDir dir_;
};

class FixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x07'); }
};

// A custom profile with one selected proxy and one unfolded group.
inline RawProfile profileRow(std::int64_t id, std::optional<std::int64_t> order = std::nullopt) {
  RawProfile p;
  p.id = id;
  p.type = ProfileType::custom;
  p.label = QStringLiteral("p%1").arg(id);
  p.order = order;
  p.selectedMap = {{"G", "a"}};
  p.unfoldSet = {"G"};
  return p;
}

}  // namespace veldra::test
