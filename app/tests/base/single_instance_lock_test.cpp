/*
 * Checks the single instance lock between processes and within one, and the neutral answers of the
 * boot guard. The lock tests point a lock object at a file in a temporary folder and let a child
 * program compete for the same file. The child reports its result on its first output line, which
 * is the signal the tests wait for before going on. Refusals are checked twice, by the false
 * answer and by the warning in the log.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "system/boot_guard.h"
#include "base/exceptions.h"
#include "system/single_instance_lock.h"
#include "support/test_support.h"

namespace veldra {
namespace {

const QString kChild = QStringLiteral(VELDRA_OUT_DIR "/veldra_test_child");

class SingleInstance : public ::testing::Test {
 protected:
  // Each call makes a separate lock object; without an argument they all compete for the same
  // file.
  std::unique_ptr<SingleInstanceLock> makeLock(QString path = {}) {
    if (path.isEmpty()) path = lockPath;
    auto lock = std::make_unique<SingleInstanceLock>();
    lock->resolvePath = [path]() -> QCoro::Task<QString> { co_return QString(path); };  // a copy: co_return moves captures
    return lock;
  }
  // Starts a child that tries the lock; answers its first line ("acquired" or "refused").
  QString startChild(QProcess& child) {
    child.start(kChild, {"hold-lock", lockPath});
    // Without a started child or a first line within ten seconds the answer matches neither
    // expected word, so the caller's comparison fails instead of hanging.
    if (!child.waitForStarted() || !child.waitForReadyRead(10000)) return "no answer";
    return QString::fromUtf8(child.readLine()).trimmed();
  }
  QTemporaryDir dir;
  // Must stay below dir: members are initialised in the order of their declaration, and this one
  // reads dir.
  QString lockPath = dir.filePath("Corvane.lock");
};

TEST_F(SingleInstance, SecondProcessIsToldTheLockIsHeld) {
  auto lock = makeLock();
  EXPECT_TRUE(test::runSync(lock->acquire()));
  EXPECT_TRUE(lock->held());

  QProcess second;
  EXPECT_EQ(startChild(second), "refused");
  // The refused child ends by itself; its exit code means something only once it has finished.
  ASSERT_TRUE(second.waitForFinished());
  EXPECT_EQ(second.exitCode(), 3);

  // Capturing starts after the first lock was taken, so the one warning expected can only come
  // from the attempt below.
  test::LogCapture log;
  EXPECT_FALSE(test::runSync(makeLock()->acquire()));  // another open of the file in this process
  ASSERT_EQ(log.lines(LogLevel::warning).size(), 1);
  EXPECT_TRUE(log.lines(LogLevel::warning)[0].startsWith("[APP] single instance lock acquire failed "));
  EXPECT_TRUE(lock->held());  // the owner keeps it
}

TEST_F(SingleInstance, LockOfAKilledOwnerIsFreeAtOnceThoughTheFileRemains) {
  QProcess owner;
  ASSERT_EQ(startChild(owner), "acquired");
  // Shows that the child really holds the lock; otherwise the success after the kill would prove
  // nothing.
  EXPECT_FALSE(test::runSync(makeLock()->acquire()));
  owner.kill();
  // kill() only sends the request; the lock is free for certain once the process has ended.
  ASSERT_TRUE(owner.waitForFinished());
  EXPECT_TRUE(QFile::exists(lockPath));
  EXPECT_TRUE(test::runSync(makeLock()->acquire()));
}

TEST_F(SingleInstance, MissingFolderOrFailedPathAnswersFalseWithTheWarning) {
  test::LogCapture log;
  EXPECT_FALSE(test::runSync(makeLock(dir.filePath("missing/Corvane.lock"))->acquire()));
  auto failing = std::make_unique<SingleInstanceLock>();
  // The co_return after the throw is never reached but makes the lambda a coroutine, so the
  // exception comes out when the task is awaited and not from the call itself.
  failing->resolvePath = []() -> QCoro::Task<QString> {
    throw AppException("no data folder");
    co_return QString();
  };
  EXPECT_FALSE(test::runSync(failing->acquire()));
  const auto lines = log.lines(LogLevel::warning);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("[APP] single instance lock acquire failed cannot open "));
  EXPECT_EQ(lines[1], "[APP] single instance lock acquire failed no data folder");
}

TEST(BootGuard, IsOffAndAnswersTheNeutralDecisionForAnyProfile) {
  EXPECT_FALSE(BootGuard::instance().enabled());
  for (const std::optional<qint64> profile : {std::optional<qint64>(), std::optional<qint64>(42)}) {
    const BootDecision decision = test::runSync(BootGuard::instance().evaluate(profile));
    EXPECT_EQ(decision, BootDecision{});
    // The text shows a null profile even when 42 was asked for.
    EXPECT_EQ(decision.toString(), "BootDecision(none, failures: 0, profile: null, confirmed: false, exit: -)");
  }
}

}  // namespace
}  // namespace veldra
