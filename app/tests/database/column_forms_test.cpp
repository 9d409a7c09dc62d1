#include "database/column_forms.h"
#include "database/profiles_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::profileRow;
using test::runSync;

// Both tables that hold a group name per profile rename through the one helper.
TEST(ColumnForms, RenameInProfileChangesOneProfilesRowsAndMarksTheTableOnlyWhenChanged) {
  struct Case {
    const TableDef* table;
    QString column;
    int leftNamingA;  // rows still naming "A" after renaming profile 1's
  };
  const std::vector<Case> cases = {
      {&schema::rules(), "rule_target", 2},  // profile 2's rule and the global one
      {&schema::proxyDialers(), "target", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table->name.toStdString());
    DbFile file;
    Database db(file.path());
    for (int id : {1, 2}) runSync(db.profilesDao().put(profileRow(id)));
    file.raw({"INSERT INTO rules (id, profile_id, rule_action, rule_target) VALUES (10, 1, 'MATCH', 'A'), "
              "(11, 1, 'MATCH', 'A'), (12, 2, 'MATCH', 'A'), (13, NULL, 'MATCH', 'A'), (14, 1, 'MATCH', 'AB')",
              "INSERT INTO custom_proxies (id, definition) VALUES (20, '{}'), (21, '{}'), (22, '{}')",
              "INSERT INTO proxy_dialers (profile_id, proxy_id, target) VALUES (1, 20, 'A'), (1, 21, 'A'), "
              "(2, 20, 'A'), (1, 22, 'AB')"});

    auto rename = [c](Session& s) {
      const int changed = renameInProfile(s, *c.table, c.column, 1, "B", "A");
      return std::make_pair(changed, s.touched);
    };
    const auto [changed, touched] = runSync(db.run(rename));
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(touched, QSet<QString>{c.table->name});
    const QString count = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'").arg(c.table->name, c.column);
    EXPECT_EQ(file.one(count.arg("B")), "2");
    EXPECT_EQ(file.one(count.arg("A")), QString::number(c.leftNamingA));
    EXPECT_EQ(file.one(count.arg("AB")), "1");

    auto none = [c](Session& s) {
      const int changed = renameInProfile(s, *c.table, c.column, 1, "C", "missing");
      return std::make_pair(changed, s.touched);
    };
    const auto [unchanged, untouched] = runSync(db.run(none));
    EXPECT_EQ(unchanged, 0);
    EXPECT_TRUE(untouched.isEmpty());
  }
}

TEST(ColumnForms, RenameInProfileRefusesAColumnTheTableDoesNotHave) {
  DbFile file;
  Database db(file.path());
  auto rename = [](Session& s) { return renameInProfile(s, schema::rules(), "target", 1, "B", "A"); };
  EXPECT_THROW(runSync(db.run(rename)), DatabaseException);
}

}  // namespace
}  // namespace veldra
