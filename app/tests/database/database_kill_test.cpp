#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "database/db_fixture.h"

namespace veldra {
namespace {

// A database writer killed at random moments leaves each transaction whole or absent.
TEST(DatabaseKill, KilledWriterLeavesEveryTransactionWholeOrAbsent) {
  const QString child = QStringLiteral(VELDRA_OUT_DIR "/veldra_test_child");
  ASSERT_TRUE(QFile::exists(child));
  test::DbFile file;
  int killsMidTransaction = 0;
  for (int round = 0; round < 100; ++round) {
    QProcess process;
    process.start(child, {"write-db", file.path()});
    ASSERT_TRUE(process.waitForStarted());
    // Wait for its first commit, then kill it somewhere in the following transactions.
    QByteArray said;
    while (!said.contains("committed") && process.waitForReadyRead(20000)) said += process.readAllStandardOutput();
    ASSERT_TRUE(said.contains("committed")) << "round " << round;
    QThread::msleep(QRandomGenerator::global()->bounded(40));
    process.kill();
    ASSERT_TRUE(process.waitForFinished());

    // A journal left behind marks a transaction cut short.
    if (QFileInfo(file.path() + "-journal").size() > 0) ++killsMidTransaction;
    // A read-write connection rolls back what the killed transaction left in its journal.
    file.raw({"SELECT count(*) FROM scripts"});
    ASSERT_EQ(file.one("PRAGMA integrity_check"), "ok") << "round " << round;
    ASSERT_EQ(file.one("SELECT count(*) FROM scripts"), "40") << "round " << round;
    ASSERT_EQ(file.one("SELECT count(DISTINCT last_update_time) FROM scripts"), "1") << "round " << round;
    const QString stamp = file.one("SELECT last_update_time FROM scripts LIMIT 1");
    const QString label = QString(4096, QChar(char16_t('a' + stamp.toLongLong() % 26)));
    EXPECT_EQ(file.one("SELECT count(*) FROM scripts WHERE label = '" + label + "'"), "40") << "round " << round;
  }
  EXPECT_GT(killsMidTransaction, 0) << "no kill landed inside a transaction";
}

}  // namespace
}  // namespace veldra
